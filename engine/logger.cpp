// The logger's thread `dteTATP` (slot 1).
#include "platform/timing.h"
#include "thread_pool.h"

void dteTATP(std::uint16_t slot)
{
    DteThreadSlot& self = DteSlot(slot);
    while (self.alive.load() == 1) {
        DteWaitSlot(slot, platform::timing().loggerIdleWaitMs);
    }
    self.busy.store(0);
}
