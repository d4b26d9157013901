// The attribute providers of the adapter's groups 4 (port), 6 (driver) and 12 (port driver).
// Each answers for the current row from the driver, the registry's values and the file system.
// Callers hold agentState().adapterLock with the row selected.
#pragma once

#include "dmi/dmitypes.h"

namespace agent {

inline constexpr DmiId kPortGroup = 4;
inline constexpr DmiId kDriverGroup = 6;
inline constexpr DmiId kPortDriverGroup = 12;

// A new attribute record with the value; an id not served gives 0x100 with a record that carries
// only the id. The record belongs to the caller (ReleaseDmiAttributeData).
DmiErrorStatus GetPortGroupAttribute(DmiId attributeId, DmiAttributeData** data);
DmiErrorStatus GetDriverGroupAttribute(DmiId attributeId, DmiAttributeData** data);
DmiErrorStatus GetPortDriverAttribute(DmiId attributeId, DmiAttributeData** data);

}  // namespace agent
