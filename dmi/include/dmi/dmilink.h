/* dmilink: the DMI 2.0 client library. Every call returns a DMI status (0 success, 1 more data)
 * unless stated. The library talks to the Service Provider dmispd: a local connection reaches
 * the Unix socket named by the environment variable DMISPD_SOCKET (default
 * $XDG_RUNTIME_DIR/dmispd.sock, else /tmp/dmispd-<uid>/dmispd.sock), and only in a folder that no
 * other user may change (else 0x505); a remote one reaches TCP port "host:port" of its target, or
 * the port in DMISPD_PORT (default 7105) when the target names none. A call that gets no answer
 * within DMILINK_TIMEOUT_MS milliseconds (default 30000) fails with 0x500, as every waiting call
 * does at once when the SP goes away. Every call is thread-safe. What the library returns
 * belongs to the caller and is given back with the matching release call; memory contexts are
 * tags that cost nothing; inputs are copied, never kept. */
#ifndef DMI_DMILINK_H
#define DMI_DMILINK_H

#include "dmi/dmitypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The 23 management commands. */
DmiErrorStatus DmiRegister(DmiHandle* handle);
DmiErrorStatus DmiUnregister(DmiHandle handle);
DmiErrorStatus DmiGetVersion(DmiHandle handle, DmiString** dmiSpecLevel, DmiString** description,
                             DmiFileTypeList** fileTypes);
DmiErrorStatus DmiGetConfig(DmiHandle handle, DmiString** language);
DmiErrorStatus DmiSetConfig(DmiHandle handle, DmiString* language);
DmiErrorStatus DmiListComponents(DmiHandle handle, uint32_t requestMode, DmiUnsigned maxCount,
                                 DmiBoolean getPragma, DmiBoolean getDescription, DmiId compId,
                                 DmiComponentList** reply);
DmiErrorStatus DmiListComponentsByClass(DmiHandle handle, uint32_t requestMode,
                                        DmiUnsigned maxCount, DmiBoolean getPragma,
                                        DmiBoolean getDescription, DmiId compId,
                                        DmiString* className, DmiAttributeValues* keyList,
                                        DmiComponentList** reply);
DmiErrorStatus DmiListLanguages(DmiHandle handle, DmiUnsigned maxCount, DmiId compId,
                                DmiStringList** reply);
DmiErrorStatus DmiListClassNames(DmiHandle handle, DmiUnsigned maxCount, DmiId compId,
                                 DmiClassNameList** reply);
DmiErrorStatus DmiListGroups(DmiHandle handle, uint32_t requestMode, DmiUnsigned maxCount,
                             DmiBoolean getPragma, DmiBoolean getDescription, DmiId compId,
                             DmiId groupId, DmiGroupList** reply);
DmiErrorStatus DmiListAttributes(DmiHandle handle, uint32_t requestMode, DmiUnsigned maxCount,
                                 DmiBoolean getPragma, DmiBoolean getDescription, DmiId compId,
                                 DmiId groupId, DmiId attribId, DmiAttributeList** reply);
DmiErrorStatus DmiAddComponent(DmiHandle handle, DmiFileDataList* fileData, DmiId* compId,
                               DmiStringList** errors);
DmiErrorStatus DmiAddLanguage(DmiHandle handle, DmiFileDataList* fileData, DmiId compId,
                              DmiStringList** errors);
DmiErrorStatus DmiAddGroup(DmiHandle handle, DmiFileDataList* fileData, DmiId compId,
                           DmiId* groupId, DmiStringList** errors);
DmiErrorStatus DmiDeleteComponent(DmiHandle handle, DmiId compId);
DmiErrorStatus DmiDeleteLanguage(DmiHandle handle, DmiString* language, DmiId compId);
DmiErrorStatus DmiDeleteGroup(DmiHandle handle, DmiId compId, DmiId groupId);
DmiErrorStatus DmiAddRow(DmiHandle handle, DmiRowData* rowData);
DmiErrorStatus DmiDeleteRow(DmiHandle handle, DmiRowData* rowData);
DmiErrorStatus DmiGetAttribute(DmiHandle handle, DmiId compId, DmiId groupId, DmiId attribId,
                               DmiAttributeValues* keyList, DmiDataUnion** value);
DmiErrorStatus DmiGetMultiple(DmiHandle handle, DmiMultiRowRequest* request,
                              DmiMultiRowData** rowData);
DmiErrorStatus DmiSetAttribute(DmiHandle handle, DmiId compId, DmiId groupId, DmiId attribId,
                               DmiAttributeValues* keyList, uint32_t setMode,
                               DmiDataUnion* value);
DmiErrorStatus DmiSetMultiple(DmiHandle handle, uint32_t setMode, DmiMultiRowData* rowData);

/* Component instrumentation (direct interface). DmiRegisterCi registers the entry points of
 * the registration info for the groups and attributes of its access list (attribute 0: the
 * whole group) on the SP that DmiRegister would use; the SP then calls them on threads of the
 * library's own, one call at a time per registration. The handle is the library's own; the
 * spec level (may be NULL) is the SP's. After DmiUnregisterCi returns no entry point of that
 * registration runs again. */
DmiErrorStatus DmiRegisterCi(DmiRegisterInfo* regInfo, DmiHandle* handle, DmiString** dmiSpecLevel);
DmiErrorStatus DmiUnregisterCi(DmiHandle handle);

/* Connections. RegisterOverConnection opens a management session on the SP that the
 * connection names. OpenConnection makes that SP the one later DmiRegister calls use (without
 * one, DmiRegister uses the local SP) and gives back a connection number; OpenConnection(info,
 * NULL) closes the connection of that SP again. */
DmiErrorStatus RegisterOverConnection(DmiHandle* handle, ConnectionInfo* connection);
DmiErrorStatus OpenConnection(ConnectionInfo* connection, uint32_t* opened);

/* Indications: the eight callbacks (a table) and 0; delivery runs on the library's own thread,
 * one callback at a time, in the order the SP sent them. After StopIndicationDelivery returns
 * no callback runs until delivery starts again. */
DmiErrorStatus SetIndicationCallbacks(const DmiIndicationCallbacks* callbacks, uint32_t reserved);
DmiErrorStatus StartIndicationDelivery(void);
DmiErrorStatus StopIndicationDelivery(void);
/* Who sent an indication. During an indication callback, on the thread that runs it,
 * GetIndicationLink gives the number of the connection to a Service Provider that the indication
 * came over (0 anywhere else: a callback that the library's delivery did not call);
 * GetSessionLink gives that number for a session handle (0 for a handle the library does not
 * know). Equal non-zero numbers: the indication came from that session's Service Provider, over
 * that session's own connection. Numbers are never reused while the process runs. */
uint32_t GetIndicationLink(void);
uint32_t GetSessionLink(DmiHandle handle);

/* Lists for a connection dialog; non-zero fails. */
DmiErrorStatus GetRpcTypeList(DmiStringList** rpcTypes);
DmiErrorStatus GetTransportList(DmiString* rpcType, DmiStringList** transports);
/* The address at which SPs deliver this process's subscribed indications. */
DmiErrorStatus GetSubscriberAddress(DmiString* rpcType, DmiString* transport,
                                    DmiString** address);

/* Memory. */
MemoryContext GetMemoryContext(uint32_t reserved);
MemoryContext GetDefaultMemoryContext(DmiErrorStatus* status);
void* AllocLibraryMemory(uint32_t size, MemoryContext context, DmiErrorStatus* status);
DmiErrorStatus ReleaseLibraryMemory(void* block, MemoryContext context);

/* Constructors; status may be NULL. Texts become strings that count their terminating NUL. */
DmiString* NewDmiStringFromText(const char* text, MemoryContext context, DmiErrorStatus* status);
DmiString* NewDmiString(uint32_t length, const char* characters, MemoryContext context,
                        DmiErrorStatus* status);
DmiAttributeData* NewDmiAttributeData(MemoryContext context, DmiErrorStatus* status);
DmiFileDataList* NewDmiFileDataList(uint32_t count, MemoryContext context,
                                    DmiErrorStatus* status);
DmiMultiRowRequest* NewDmiMultiRowRequest(uint32_t count, MemoryContext context,
                                          DmiErrorStatus* status);
ConnectionInfo* NewConnectionInfo(const char* target, const char* rpcType, const char* transport,
                                  MemoryContext context, DmiErrorStatus* status);

/* Releases: each frees the structure and everything it points to; NULL is allowed. */
DmiErrorStatus ReleaseDmiString(DmiString* s, MemoryContext context);
DmiErrorStatus ReleaseDmiDataUnion(DmiDataUnion* u, MemoryContext context);
DmiErrorStatus ReleaseDmiAttributeList(DmiAttributeList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiGroupList(DmiGroupList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiComponentList(DmiComponentList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiFileDataList(DmiFileDataList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiClassNameList(DmiClassNameList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiStringList(DmiStringList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiFileTypeList(DmiFileTypeList* l, MemoryContext context);
DmiErrorStatus ReleaseDmiMultiRowRequest(DmiMultiRowRequest* r, MemoryContext context);
DmiErrorStatus ReleaseDmiMultiRowData(DmiMultiRowData* d, MemoryContext context);
DmiErrorStatus ReleaseConnectionInfo(ConnectionInfo* c, MemoryContext context);
/* Also released by the library: attribute data that a component instrumentation returns. */
DmiErrorStatus ReleaseDmiAttributeData(DmiAttributeData* d, MemoryContext context);

#ifdef __cplusplus
}
#endif

#endif
