// Allocations the expectation-file loader tracks, under the engine's critical section.
#include <cstdlib>
#include <forward_list>
#include <mutex>
#include <new>

#include "pool/thread_pool.h"

namespace {
struct Tracked {
    std::forward_list<void*> blocks;  // newest first; order carries no meaning
    std::uint32_t count = 0;
};

Tracked& tracked()
{
    static Tracked instance;
    return instance;
}

struct CriticalSectionGuard {
    CriticalSectionGuard() { DteCriticalSection(1); }
    ~CriticalSectionGuard() { DteCriticalSection(0); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;
};
}  // namespace

void* DteTrackedAlloc(std::uint32_t size)
{
    CriticalSectionGuard guard;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        return nullptr;
    }
    try {
        tracked().blocks.push_front(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    ++tracked().count;
    return block;
}

DteStatus DteTrackedFree(void* block)
{
    CriticalSectionGuard guard;
    Tracked& t = tracked();
    for (auto before = t.blocks.before_begin(), it = t.blocks.begin(); it != t.blocks.end(); before = it++) {
        if (*it == block) {
            t.blocks.erase_after(before);
            --t.count;
            std::free(block);
            return kDteSuccess;
        }
    }
    return dte_status::kMemoryNotFound;
}

std::uint32_t DteTrackedCount()
{
    CriticalSectionGuard guard;
    return tracked().count;
}
