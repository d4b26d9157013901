// The component-interface entry points that the Service Provider calls through the client
// library, on the library's threads. Each counts itself in flight while it runs.
#pragma once

#include "dmi/dmitypes.h"

namespace agent {

DmiErrorStatus CiGetAttribute(DmiId compId, DmiId groupId, DmiId attribId, DmiString* language,
                              DmiAttributeValues* keyList, DmiAttributeData** data);
DmiErrorStatus CiGetNextAttribute(DmiId compId, DmiId groupId, DmiId attribId, DmiString* language,
                                  DmiAttributeValues* keyList, DmiAttributeData** data);
DmiErrorStatus CiReserveAttribute(DmiId compId, DmiId groupId, DmiId attribId,
                                  DmiAttributeValues* keyList, DmiDataUnion* data);
DmiErrorStatus CiReleaseAttribute(DmiId compId, DmiId groupId, DmiId attribId,
                                  DmiAttributeValues* keyList, DmiDataUnion* data);
DmiErrorStatus CiSetAttribute(DmiId compId, DmiId groupId, DmiId attribId, DmiString* language,
                              DmiAttributeValues* keyList, DmiDataUnion* data);
DmiErrorStatus CiAddRow(DmiRowData* rowData);
DmiErrorStatus CiDeleteRow(DmiRowData* rowData);

// True while a callback runs.
bool IsCallbackBusy();
// Returns once no callback runs.
void WaitForCallbacksToDrain();

}  // namespace agent
