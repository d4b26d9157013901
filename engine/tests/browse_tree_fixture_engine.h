// What a browse cache or a Service Provider holds, as ids only (component -> group -> attribute
// ids), for the tests that compare a cache with its Service Provider.
#pragma once

#include <map>
#include <vector>

#include "dmi/dmitypes.h"

struct DteConnection;

namespace enginetest {

using Tree = std::map<DmiId, std::map<DmiId, std::vector<DmiId>>>;

// The connection's browse cache, read under its guard.
Tree cacheTree(const DteConnection* c);
// The Service Provider's database through direct list calls on the handle.
Tree spTree(DmiHandle h);

}  // namespace enginetest
