// The scheduler's thread (slot 0).
#include "platform/timing.h"
#include "thread_pool.h"

void DteSchedulerThread(std::uint16_t slot)
{
    DteThreadSlot& self = DteSlot(slot);
    while (self.alive.load() == 1) {
        DteWaitSlot(slot, platform::timing().schedulerIdleWaitMs);
    }
    self.busy.store(0);
}
