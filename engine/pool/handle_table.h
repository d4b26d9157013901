// The engine's handle table: every handle list in creation order.
#pragma once

#include <memory>

#include "engine/dte_handle.h"
#include "pool/keyed_list.h"

// The list behind a handle, kept alive while the caller holds it; null when not a handle.
std::shared_ptr<DteKeyedList> DteLookupHandle(DteHandle handle);
