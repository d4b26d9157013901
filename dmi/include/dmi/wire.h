// The framed binary protocol between dmilink and dmispd, and its codec.
//
// Frame: u32 length (bytes after this field, 8 to kMaxFrameBody), u32 kind (FrameKind), u32
// request id, then the payload. Every number is little-endian with exactly the width given.
// A malformed or oversized frame ends the connection that sent it.
//
// Field encodings:
//   u8, u32, u64      little-endian, exact width
//   string (DmiString*)  u8 tag: 0 null pointer; 1 string, then u32 size and size bytes;
//                        2 string without body, then u32 size. Null, empty (size 0) and
//                        "size without body" stay distinct.
//   date (DmiDate*)      u8 presence, then all 28 bytes
//   union (DmiDataUnion) u32 type, then by type: 1, 3, 5 u32; 2, 6 u64; 7, 8 string;
//                        11 date; any other type the 8 value bytes as u64
//   optional struct X*   u8 presence (0 null, 1 present), then X
//   list                 u8 presence, u32 count, then count entries
//   attribute values     list of {u32 id, union}
//   attribute ids        list of u32
//   row request          u32 compId, u32 groupId, u32 requestMode, attribute values* keyList,
//                        attribute ids* ids
//   row data             u32 compId, u32 groupId, string className, attribute values*
//                        keyList, attribute values* values
//   component info       u32 id, string name, string pragma, string description, u32 exactMatch
//   group info           u32 id, string name, pragma, className, description, ids* keyList
//   attribute info       u32 id, string name, pragma, description, u32 storage, access, type,
//                        maxSize, list of {string name, u32 value}* enumList
//   class name info      u32 id, string className
//   file data info       u32 fileType, string fileData
//   node address         string address, string rpc, string transport
//
// Payloads by kind:
//   Hello (client -> SP, first frame): u32 protocol version, string subscriber address.
//   HelloReply: u32 status, u32 protocol version.
//   Request: u32 command (Command), u32 SP session handle, then the command's arguments in the
//            order of the dmilink call (requestMode, maxCount, booleans and ids as u32; the
//            structures as above; pointers to structures as optional structs).
//   Reply:   u32 status, then the command's outputs in call order, always present (null when
//            the call produced none).
//   Arguments -> outputs of each command ("ids" are u32; X* is an optional X):
//     Register              -                                   -> u32 handle
//     Unregister            -                                   -> -
//     GetVersion            -                                   -> string spec level, string
//                                                                  description, file types*
//     GetConfig             -                                   -> string language
//     SetConfig             string language                     -> -
//     ListComponents        mode, max, pragma, description, comp -> component list*
//     ListComponentsByClass as ListComponents, string class, attribute values* keys
//                                                               -> component list*
//     ListLanguages         max, comp                           -> string list*
//     ListClassNames        max, comp                           -> class name list*
//     ListGroups            mode, max, pragma, description, comp, group -> group list*
//     ListAttributes        as ListGroups, attribute            -> attribute list*
//     AddComponent          file data list*                     -> u32 comp, string list* errors
//     AddLanguage           file data list*, comp               -> string list* errors
//     AddGroup              file data list*, comp               -> u32 group, string list* errors
//     DeleteComponent       comp                                -> -
//     DeleteLanguage        string language, comp               -> -
//     DeleteGroup           comp, group                         -> -
//     AddRow, DeleteRow     row data*                           -> -
//     GetAttribute          comp, group, attribute, attribute values* keys -> union*
//     GetMultiple           multi row request*                  -> multi row data*
//     SetAttribute          comp, group, attribute, attribute values* keys, u32 set mode,
//                           union*                              -> -
//     SetMultiple           u32 set mode, multi row data*       -> -
//   Indication (SP -> client, request id 0): u32 code, u32 handle, node address of the sender,
//     then by code: 1 event: string language, u32 compId, date timestamp, multi row data*;
//     2 component added: component info*; 3 component deleted: u32 compId; 4 language added,
//     5 language deleted: u32 compId, string language; 6 group added: u32 compId, group info*;
//     7 group deleted: u32 compId, u32 groupId; 8 subscription notice: u8 expired, row data*.
//   RegisterCi            u32 compId, access data list*       -> u32 registration, string
//                                                                  spec level
//   UnregisterCi          u32 registration                    -> -
//   CiCall (SP -> client, request id chosen by the SP): u32 registration, u32 code, then by
//     code: 1 get, 2 get next: u32 comp, group, attribute, string language, attribute values*
//     keys; 3 reserve, 4 release: comp, group, attribute, keys, union*; 5 set: comp, group,
//     attribute, language, keys, union*; 6 add row, 7 delete row: row data*.
//   CiReply (client -> SP, echoing that id): u32 status, then for get and get next union*.
//   The client library hands these to threads of its own; they never run on the thread that
//   reads replies.
#pragma once

#include "dmi/dmitypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dmi::wire {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::uint32_t kHeaderBytes = 12;           // length, kind, request id
inline constexpr std::uint32_t kMaxFrameBody = 8u << 20;    // kind + id + payload

enum class FrameKind : std::uint32_t {
    Hello = 1,
    HelloReply = 2,
    Request = 3,
    Reply = 4,
    Indication = 5,
    CiCall = 6,
    CiReply = 7,
};

// Request command codes: the 23 management commands keep the engine's command numbering.
enum class Command : std::uint32_t {
    Register = 0x1001,
    Unregister = 0x1002,
    GetVersion = 0x1003,
    GetConfig = 0x1004,
    SetConfig = 0x1005,
    ListComponents = 0x2001,
    ListComponentsByClass = 0x2002,
    ListLanguages = 0x2003,
    ListClassNames = 0x2004,
    ListGroups = 0x2005,
    ListAttributes = 0x2006,
    GetAttribute = 0x3001,
    SetAttribute = 0x3002,
    GetMultiple = 0x3003,
    SetMultiple = 0x3004,
    AddRow = 0x3005,
    DeleteRow = 0x3006,
    AddComponent = 0x4001,
    AddLanguage = 0x4002,
    AddGroup = 0x4003,
    DeleteComponent = 0x4004,
    DeleteLanguage = 0x4005,
    DeleteGroup = 0x4006,
    RegisterCi = 0x5001,     // component instrumentation (registration info without the
    UnregisterCi = 0x5002,   // entry points)
    // Test fault switch (only when the SP was started with faults enabled): u32 command,
    // u32 status, u32 count, u32 delay in ms. The next `count` calls of the command wait the
    // delay and answer the status (0: they then run normally); count 0 with a delay makes every
    // call slow; all zero clears the switch.
    SetFault = 0x7001,
    // Control (local clients of the SP's own user only; no session handle):
    //   InjectEvent   u32 compId, u32 severity, string language, multi row data* -> -
    //   InjectNotice  u8 expired, row data* (a subscription row)            -> -
    //   Describe      -                                   -> string list* (text lines)
    InjectEvent = 0x7002,
    InjectNotice = 0x7003,
    Describe = 0x7004,
};

struct FrameHeader {
    std::uint32_t length = 0;  // bytes after the length field
    FrameKind kind = FrameKind::Hello;
    std::uint32_t requestId = 0;
};

// Reads the 12 header bytes; false when the length is out of range.
bool decodeHeader(const std::uint8_t* bytes, FrameHeader& header);

class Writer {
public:
    // Starts a frame; finish() fills in the length.
    Writer(FrameKind kind, std::uint32_t requestId);
    void u8(std::uint8_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void raw(const void* bytes, std::size_t n);
    void string(const DmiString* s);
    void text(std::string_view t);  // as a string that counts one NUL
    void date(const DmiDate* d);
    void unionValue(const DmiDataUnion& u);
    void unionPtr(const DmiDataUnion* u);
    void attributeValues(const DmiAttributeValues* l);
    void attributeIds(const DmiAttributeIds* l);
    void rowRequest(const DmiRowRequest& r);
    void multiRowRequest(const DmiMultiRowRequest* l);
    void rowData(const DmiRowData& r);
    void rowDataPtr(const DmiRowData* r);
    void multiRowData(const DmiMultiRowData* l);
    void fileDataList(const DmiFileDataList* l);
    void fileTypeList(const DmiFileTypeList* l);
    void stringList(const DmiStringList* l);
    void componentInfo(const DmiComponentInfo& c);
    void componentInfoPtr(const DmiComponentInfo* c);
    void componentList(const DmiComponentList* l);
    void groupInfo(const DmiGroupInfo& g);
    void groupInfoPtr(const DmiGroupInfo* g);
    void groupList(const DmiGroupList* l);
    void attributeList(const DmiAttributeList* l);
    void classNameList(const DmiClassNameList* l);
    void nodeAddress(const DmiNodeAddress& a);
    void accessDataList(const DmiAccessDataList* l);
    std::size_t size() const { return buf_.size(); }
    void patchU32(std::size_t at, std::uint32_t v);
    void truncate(std::size_t size) { buf_.resize(size); }
    // The whole frame; the Writer should not be used afterwards.
    std::vector<std::uint8_t>& finish();
    bool tooLarge() const { return buf_.size() - 4 > kMaxFrameBody; }

private:
    std::vector<std::uint8_t> buf_;
};

// Reads a payload; every read is bounded by the bytes that remain. The first failure sets
// failed() and every later read returns zero or null. Decoded structures are on the C heap and
// are released with the library's release calls.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : p_(bytes), end_(bytes + size) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return p_ == end_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    void fail() { failed_ = true; }
    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    bool raw(void* out, std::size_t n);
    DmiString* string();
    std::string text();  // a string's bytes without one trailing NUL; "" for null
    DmiDate* date();
    bool unionValue(DmiDataUnion& u);  // on failure u owns nothing
    DmiDataUnion* unionPtr();
    DmiAttributeValues* attributeValues();
    DmiAttributeIds* attributeIds();
    bool rowRequest(DmiRowRequest& r);
    DmiMultiRowRequest* multiRowRequest();
    bool rowData(DmiRowData& r);
    DmiRowData* rowDataPtr();
    DmiMultiRowData* multiRowData();
    DmiFileDataList* fileDataList();
    DmiFileTypeList* fileTypeList();
    DmiStringList* stringList();
    bool componentInfo(DmiComponentInfo& c);
    DmiComponentInfo* componentInfoPtr();
    DmiComponentList* componentList();
    bool groupInfo(DmiGroupInfo& g);
    DmiGroupInfo* groupInfoPtr();
    DmiGroupList* groupList();
    DmiAttributeList* attributeList();
    DmiClassNameList* classNameList();
    bool nodeAddress(DmiNodeAddress& a);
    DmiAccessDataList* accessDataList();

    // Count of a list whose entries take at least minBytes each; fails when they cannot fit.
    bool listHeader(std::uint32_t& count, std::size_t minBytes);
    bool present();  // an optional's presence byte: 0 or 1, anything else fails

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool failed_ = false;
};

// Encoded size of a frame's header fields, for callers that frame by hand in tests.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v);

}  // namespace dmi::wire
