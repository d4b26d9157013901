// The install guard and the auto-alignment switch.
#include "database/install_guard.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/dte_database.h"

namespace {

struct GuardState {
    std::mutex mutex;
    std::condition_variable freed;
    bool set = false;
    std::atomic<std::uint16_t> autoAlignment{0};
};

GuardState& state()
{
    static GuardState instance;
    return instance;
}

}  // namespace

DteInstallGuard::DteInstallGuard(Mode mode)
{
    GuardState& g = state();
    std::unique_lock lock(g.mutex);
    if (mode == Mode::Wait) {
        g.freed.wait(lock, [&g] { return !g.set; });
    }
    if (!g.set) {
        g.set = true;
        held_ = true;
    }
}

DteInstallGuard::~DteInstallGuard()
{
    if (!held_) {
        return;
    }
    GuardState& g = state();
    {
        std::lock_guard lock(g.mutex);
        g.set = false;
    }
    g.freed.notify_all();
}

std::uint16_t DteInstallGuardSet()
{
    GuardState& g = state();
    std::lock_guard lock(g.mutex);
    return g.set ? 1 : 0;
}

void DteWaitForInstallGuard()
{
    GuardState& g = state();
    std::unique_lock lock(g.mutex);
    g.freed.wait(lock, [&g] { return !g.set; });
}

std::uint16_t DteAutoAlignment() { return state().autoAlignment.load(); }

void DteForceAutoAlignment(std::uint16_t on) { state().autoAlignment.store(on != 0 ? 1 : 0); }

void DteSetAutoAlignment(std::uint16_t on)
{
    GuardState& g = state();
    std::lock_guard lock(g.mutex);
    if (!g.set) {
        g.autoAlignment.store(on != 0 ? 1 : 0);
    }
}

std::uint16_t DteGetAutoAlignment() { return DteAutoAlignment(); }
