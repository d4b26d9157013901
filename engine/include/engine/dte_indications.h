// The engine's indication callbacks: the client library calls them on its own threads when a
// Service Provider reports an event or a change of its database. Each writes a readable account
// of the indication to the Event Monitor, line by line on channel 3; those for added and removed
// components and groups also bring the browse caches up to date and tell the browsers (channel
// 2, database 0). Each returns 0.
//
// The handle is the one the indication carries: for indications that arrive through a remote
// connection's subscription, that connection's id; an indication whose handle names no open
// connection acts on every open local connection. Several callbacks may run at once; each
// serialises itself by a busy flag of its own (pauses from the timing profile, growing per try),
// and a disconnect waits for those that act on its connection.
#pragma once

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

DmiErrorStatus DteOnDeliverEvent(DmiUnsigned handle, DmiNodeAddress* sender, DmiString* language, DmiId componentId,
                                 DmiDate* timeStamp, DmiMultiRowData* rowData);
DmiErrorStatus DteOnComponentAdded(DmiUnsigned handle, DmiNodeAddress* sender, DmiComponentInfo* info);
DmiErrorStatus DteOnComponentDeleted(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId);
DmiErrorStatus DteOnLanguageAdded(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId, DmiString* language);
DmiErrorStatus DteOnLanguageDeleted(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId,
                                    DmiString* language);
DmiErrorStatus DteOnGroupAdded(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId, DmiGroupInfo* info);
DmiErrorStatus DteOnGroupDeleted(DmiUnsigned handle, DmiNodeAddress* sender, DmiId componentId, DmiId groupId);
DmiErrorStatus DteOnSubscriptionNotice(DmiUnsigned handle, DmiNodeAddress* sender, std::uint8_t expired,
                                       DmiRowData* rowData);

// Start-up: hands the eight callbacks to the client library as one table and, when it took them,
// starts delivery; the library's status (0 success).
DteStatus DteRegisterIndications();
// Shut-down: stops delivery; when it returns no callback runs.
void DteUnregisterIndications();
