// The compiler's page cache as the engine sets it up at start-up: 16384-byte pages, 3 slots.
#include "mif/mif.h"
#include "startup/startup_steps.h"

namespace {
constexpr std::uint16_t kPageSize = 16384;
constexpr std::uint16_t kCacheSlots = 3;
}  // namespace

bool DteSetUpPageCache()
{
    MifSetPageSize(kPageSize);
    MifSetPageCacheSlots(kCacheSlots);
    return MifAllocPageCache() == 0;
}

void DteFreePageCache() { MifFreePageCache(); }
