/* DMI 2.0 data structures, data types, request modes, file types and statuses as the workbench's
 * engine, the adapter agent and the DMI client library share them. Fields are in the standard's
 * order; a list is a count followed by a pointer to that many entries. */
#ifndef DMI_DMITYPES_H
#define DMI_DMITYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Component, group and attribute ids share this type, and handles and counts are the same integer
   underneath, so the compiler accepts swapped arguments. Calls that take all three ids take
   component, group, attribute, in that order. */
typedef uint32_t DmiId;
typedef uint32_t DmiHandle;
typedef uint32_t DmiUnsigned;
/* Four bytes wide, unlike a C++ bool, and sent as a u32 on the wire; changing the width would
   change the layout of each structure that holds one. */
typedef uint32_t DmiBoolean;
typedef uint32_t DmiErrorStatus;
typedef uint32_t MemoryContext;

/* DMI data types. 4, 9 and 10 carry no value that the system interprets. */
enum {
    /* These codes go into DmiDataUnion.type and DmiAttributeInfo.type. In the union they select
       the member that is valid, so a new code also needs a member there and an encoding in the
       wire protocol. */
    DMI_DATATYPE_COUNTER = 1,
    DMI_DATATYPE_COUNTER64 = 2,
    DMI_DATATYPE_GAUGE = 3,
    DMI_DATATYPE_INTEGER = 5,
    DMI_DATATYPE_INTEGER64 = 6,
    DMI_DATATYPE_OCTETSTRING = 7,
    DMI_DATATYPE_DISPLAYSTRING = 8,
    DMI_DATATYPE_DATE = 11
};

/* DmiRequestMode */
enum { DMI_UNIQUE = 0, DMI_FIRST = 1, DMI_NEXT = 2 };
/* DmiSetMode */
enum { DMI_SET = 0, DMI_RESERVE = 1, DMI_RELEASE = 2 };
/* DmiFileType: even codes carry a file name, odd codes the file's whole contents. */
enum {
    /* The lowest bit separates the two forms: 6 & 1 is 0, so fileData holds a name, while 7 & 1 is
       1, so it holds contents. */
    DMI_MIF_FILE_NAME = 2,
    DMI_MIF_FILE_DATA = 3,
    DMI_SNMP_MAPPING_FILE_NAME = 4,
    DMI_SNMP_MAPPING_FILE_DATA = 5,
    DMI_GROUP_FILE_NAME = 6,
    DMI_GROUP_FILE_DATA = 7,
    DMI_VENDOR_FORMAT_FILE_NAME = 8,
    DMI_VENDOR_FORMAT_FILE_DATA = 9
};
/* Attribute access and storage. */
enum { DMI_READ_ONLY = 1, DMI_READ_WRITE = 2, DMI_WRITE_ONLY = 3, DMI_UNSUPPORTED = 4 };
/* Zero is a real value here but not among the access codes above, so a zero-filled
   DmiAttributeInfo reads as common storage with no listed access. */
enum { DMI_COMMON = 0, DMI_SPECIFIC = 1 };

/* DMI statuses used by the client library and the Service Provider. */
enum {
    DMIERR_NO_ERROR = 0x000,
    DMIERR_NO_ERROR_MORE_DATA = 0x001,
    DMIERR_DEFAULT_LANGUAGE_RETURNED = 0x002,
    DMIERR_ATTRIBUTE_NOT_FOUND = 0x100,
    DMIERR_VALUE_EXCEEDS_MAXSIZE = 0x101,
    DMIERR_COMPONENT_NOT_FOUND = 0x102,
    DMIERR_ENUM_ERROR = 0x103,
    DMIERR_GROUP_NOT_FOUND = 0x104,
    DMIERR_ILLEGAL_KEYS = 0x105,
    DMIERR_ILLEGAL_TO_SET = 0x106,
    DMIERR_ILLEGAL_TO_GET = 0x108,
    DMIERR_ROW_NOT_FOUND = 0x10A,
    DMIERR_DIRECT_INTERFACE_NOT_REGISTERED = 0x10B,
    DMIERR_DATABASE_CORRUPT = 0x10C,
    DMIERR_ATTRIBUTE_NOT_SUPPORTED = 0x10D,
    DMIERR_VALUE_UNKNOWN = 0x10F,
    DMIERR_ILL_FORMED_COMMAND = 0x201,
    DMIERR_ILLEGAL_COMMAND = 0x202,
    DMIERR_ILLEGAL_HANDLE = 0x203,
    DMIERR_OUT_OF_MEMORY = 0x204,
    DMIERR_INSUFFICIENT_PRIVILEGES = 0x20B,
    DMIERR_FILE_ERROR = 0x20D,
    DMIERR_BAD_SCHEMA_DESCRIPTION_FILE = 0x20F,
    DMIERR_INVALID_FILE_TYPE = 0x210,
    DMIERR_CANT_UNINSTALL_SP_COMPONENT = 0x213,
    DMIERR_FILE_TYPE_NOT_SUPPORTED = 0x218,
    DMIERR_CANT_UNINSTALL_COMPONENT_LANGUAGE = 0x219,
    DMIERR_CANT_UNINSTALL_GROUP = 0x21A,
    DMIERR_UNABLE_TO_ADD_ROW = 0x21B,
    DMIERR_UNABLE_TO_DELETE_ROW = 0x21C,
    DMIERR_RPC_COMM_FAILURE = 0x500,
    DMIERR_RPC_INVALID_ADDRESS = 0x501,
    DMIERR_RPC_TRANSPORT_UNAVAILABLE = 0x502,
    DMIERR_RPC_SERVER_UNAVAILABLE = 0x503,
    DMIERR_RPC_LOW_RESOURCES = 0x504,
    DMIERR_RPC_ACCESS_DENIED = 0x505,
    DMIERR_RPC_GENERAL_FAILURE = 0x506
};

/* Counted bytes rather than a C string. A null pointer, a size of 0 and a size with a null body
   are three different values on the wire, so code that copies or compares strings has to keep them
   apart. */
typedef struct DmiString {
    /* Counts the terminating NUL when the string was made from text: "abc" through
       NewDmiStringFromText gives 4, not 3. */
    uint32_t size; /* number of bytes */
    char* body;    /* need not end with a NUL */
} DmiString;

/* The entries are pointers, unlike the other lists here, which store their entries inline. Each
   string is therefore a separate allocation, and freeing the array alone would leak them. */
typedef struct DmiStringList {
    uint32_t count;
    DmiString** list;
} DmiStringList;

/* 25 characters "yyyymmddhhmmss.uuuuuu+ooo" and three further bytes; all 28 count. */
typedef struct DmiDate {
    /* There is no room set aside for a NUL, so print at most 25 characters by explicit length.
       Counting from 0, the dot is at index 14, the sign of the offset at 21 and its three digits
       at 22 to 24. */
    char bytes[28];
} DmiDate;

/* A tagged value: set type and the matching member together, because copying, comparing, freeing
   and encoding all depend on the tag. Numbers are stored inline, but types 7, 8 and 11 point to
   separate memory, so plain assignment makes two unions share one pointer, and releasing both
   would free it twice. */
typedef struct DmiDataUnion {
    uint32_t type;
    union {
        uint32_t counter;      /* 1 */
        uint64_t counter64;    /* 2 */
        uint32_t gauge;        /* 3 */
        int32_t integer;       /* 5 */
        int64_t integer64;     /* 6 */
        DmiString* octetstring; /* 7 */
        DmiString* str;        /* 8 */
        DmiDate* date;         /* 11 */
    } value;
} DmiDataUnion;

typedef struct DmiAttributeData {
    DmiId id;
    DmiDataUnion data;
} DmiAttributeData;

/* Serves both as the key that picks a row and as the values of a row. There is no capacity field,
   so whoever fills the array must know how many entries were allocated. */
typedef struct DmiAttributeValues {
    uint32_t count;
    DmiAttributeData* list;
} DmiAttributeValues;

typedef struct DmiAttributeIds {
    uint32_t count;
    DmiId* list;
} DmiAttributeIds;

/* One row to read: keyList identifies the row and ids names the attributes wanted from it. */
typedef struct DmiRowRequest {
    DmiId compId;
    DmiId groupId;
    /* DMI_UNIQUE, DMI_FIRST or DMI_NEXT, held per row, so one DmiGetMultiple request can mix
       modes. */
    uint32_t requestMode;
    DmiAttributeValues* keyList;
    DmiAttributeIds* ids;
} DmiRowRequest;

typedef struct DmiMultiRowRequest {
    uint32_t count;
    DmiRowRequest* list;
} DmiMultiRowRequest;

/* Travels both ways: DmiGetMultiple returns rows in this form, while DmiSetMultiple, DmiAddRow and
   DmiDeleteRow take them. Keys are kept apart from values, so a row can be named without giving
   its contents. */
typedef struct DmiRowData {
    DmiId compId;
    DmiId groupId;
    DmiString* className;
    DmiAttributeValues* keyList;
    DmiAttributeValues* values;
} DmiRowData;

typedef struct DmiMultiRowData {
    uint32_t count;
    DmiRowData* list;
} DmiMultiRowData;

typedef struct DmiFileDataInfo {
    uint32_t fileType;
    /* A name or the file's contents, depending on fileType; use size for the length, since
       contents may include NUL bytes. */
    DmiString* fileData;
} DmiFileDataInfo;

typedef struct DmiFileDataList {
    uint32_t count;
    DmiFileDataInfo* list;
} DmiFileDataList;

typedef struct DmiFileTypeList {
    uint32_t count;
    uint32_t* list;
} DmiFileTypeList;

typedef struct DmiComponentInfo {
    DmiId id;
    DmiString* name;
    DmiString* pragma;
    DmiString* description;
    DmiBoolean exactMatch;
} DmiComponentInfo;

typedef struct DmiComponentList {
    uint32_t count;
    DmiComponentInfo* list;
} DmiComponentList;

typedef struct DmiGroupInfo {
    DmiId id;
    DmiString* name;
    DmiString* pragma;
    DmiString* className;
    DmiString* description;
    /* Only the ids of the key attributes; the key values of a particular row are passed as
       DmiAttributeValues. */
    DmiAttributeIds* keyList;
} DmiGroupInfo;

typedef struct DmiGroupList {
    uint32_t count;
    DmiGroupInfo* list;
} DmiGroupList;

typedef struct DmiEnumInfo {
    DmiString* name;
    uint32_t value;
} DmiEnumInfo;

typedef struct DmiEnumList {
    uint32_t count;
    DmiEnumInfo* list;
} DmiEnumList;

/* Describes an attribute without its current value, which DmiGetAttribute returns separately as a
   DmiDataUnion whose type uses the same codes as the type field here. */
typedef struct DmiAttributeInfo {
    DmiId id;
    DmiString* name;
    DmiString* pragma;
    DmiString* description;
    uint32_t storage;
    uint32_t access;
    uint32_t type;
    uint32_t maxSize;
    DmiEnumList* enumList;
} DmiAttributeInfo;

typedef struct DmiAttributeList {
    uint32_t count;
    DmiAttributeInfo* list;
} DmiAttributeList;

typedef struct DmiClassNameInfo {
    DmiId id;
    DmiString* className;
} DmiClassNameInfo;

typedef struct DmiClassNameList {
    uint32_t count;
    DmiClassNameInfo* list;
} DmiClassNameList;

/* For example, {5, 0} covers group 5 as a whole, while {5, 3} covers just attribute 3 of it. */
typedef struct DmiAccessData {
    uint32_t groupId;
    uint32_t attributeId; /* 0: the whole group */
} DmiAccessData;

typedef struct DmiAccessDataList {
    uint32_t count;
    DmiAccessData* list;
} DmiAccessDataList;

/* Component-interface entry points of a direct-interface instrumentation. */
typedef DmiErrorStatus (*DmiCiGetAttributeFunc)(DmiId compId, DmiId groupId, DmiId attribId,
                                                DmiString* language, DmiAttributeValues* keyList,
                                                DmiAttributeData** data);
/* As with the plain get, the library releases the attribute data returned through the last
   argument, so it must come from the heap, for instance from NewDmiAttributeData, and not from
   static or stack storage. */
typedef DmiErrorStatus (*DmiCiGetNextAttributeFunc)(DmiId compId, DmiId groupId, DmiId attribId,
                                                    DmiString* language,
                                                    DmiAttributeValues* keyList,
                                                    DmiAttributeData** data);
typedef DmiErrorStatus (*DmiCiReserveAttributeFunc)(DmiId compId, DmiId groupId, DmiId attribId,
                                                    DmiAttributeValues* keyList,
                                                    DmiDataUnion* data);
/* Has the same signature as the reserve function, so exchanging the two in DmiRegisterInfo
   compiles without a warning. */
typedef DmiErrorStatus (*DmiCiReleaseAttributeFunc)(DmiId compId, DmiId groupId, DmiId attribId,
                                                    DmiAttributeValues* keyList,
                                                    DmiDataUnion* data);
typedef DmiErrorStatus (*DmiCiSetAttributeFunc)(DmiId compId, DmiId groupId, DmiId attribId,
                                                DmiString* language, DmiAttributeValues* keyList,
                                                DmiDataUnion* data);
typedef DmiErrorStatus (*DmiCiAddRowFunc)(DmiRowData* rowData);
typedef DmiErrorStatus (*DmiCiDeleteRowFunc)(DmiRowData* rowData);

/* Only compId and accessList are sent to the SP. The function pointers stay in this process, where
   the library calls them when a CiCall frame names the registration. */
typedef struct DmiRegisterInfo {
    DmiId compId;
    DmiCiGetAttributeFunc ciGetAttribute;
    DmiCiGetNextAttributeFunc ciGetNextAttribute;
    DmiCiReserveAttributeFunc ciReserveAttribute;
    DmiCiReleaseAttributeFunc ciReleaseAttribute;
    DmiCiSetAttributeFunc ciSetAttribute;
    DmiCiAddRowFunc ciAddRow;
    DmiCiDeleteRowFunc ciDeleteRow;
    DmiAccessDataList* accessList;
} DmiRegisterInfo;

/* Where a Service Provider is: target system, RPC type, transport. Local: ("", "local", ""). */
typedef struct ConnectionInfo {
    /* Either "host" or "host:port"; without a port the default TCP port applies. */
    DmiString* target;
    DmiString* rpcType;
    DmiString* transport;
} ConnectionInfo;

/* The sender of an indication: address, RPC type, transport. */
typedef struct DmiNodeAddress {
    DmiString* address;
    DmiString* rpc;
    DmiString* transport;
} DmiNodeAddress;

/* Indication callbacks, in the order SetIndicationCallbacks takes them. Each returns 0. */
typedef DmiErrorStatus (*DmiDeliverEventFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                              DmiString* language, DmiId compId,
                                              DmiDate* timestamp, DmiMultiRowData* rowData);
typedef DmiErrorStatus (*DmiComponentAddedFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                                DmiComponentInfo* info);
typedef DmiErrorStatus (*DmiComponentDeletedFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                                  DmiId compId);
typedef DmiErrorStatus (*DmiLanguageAddedFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                               DmiId compId, DmiString* language);
typedef DmiErrorStatus (*DmiLanguageDeletedFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                                 DmiId compId, DmiString* language);
typedef DmiErrorStatus (*DmiGroupAddedFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                            DmiId compId, DmiGroupInfo* info);
typedef DmiErrorStatus (*DmiGroupDeletedFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                              DmiId compId, DmiId groupId);
/* The expired flag is a single byte, not a DmiBoolean, matching the u8 that the indication
   carries. */
typedef DmiErrorStatus (*DmiSubscriptionNoticeFunc)(DmiUnsigned handle, DmiNodeAddress* sender,
                                                    uint8_t expired, DmiRowData* rowData);

/* The members follow the indication codes on the wire, from 1 for deliverEvent to 8 for
   subscriptionNotice, so keep the two orders in step. */
typedef struct DmiIndicationCallbacks {
    DmiDeliverEventFunc deliverEvent;
    DmiComponentAddedFunc componentAdded;
    DmiComponentDeletedFunc componentDeleted;
    DmiLanguageAddedFunc languageAdded;
    DmiLanguageDeletedFunc languageDeleted;
    DmiGroupAddedFunc groupAdded;
    DmiGroupDeletedFunc groupDeleted;
    DmiSubscriptionNoticeFunc subscriptionNotice;
} DmiIndicationCallbacks;

#ifdef __cplusplus
}
#endif

#endif
