// Events with timed waits: set, reset, wait and the signalled state.
#include "platform/event.h"

namespace platform {

Event::Event(Reset reset, bool initiallySignalled) : reset_(reset), signalled_(initiallySignalled) {}

void Event::set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    if (reset_ == Reset::Auto) {
        cv_.notify_one();
    } else {
        cv_.notify_all();
    }
}

void Event::reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

WaitResult Event::wait(std::uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    auto ready = [this] { return signalled_; };
    // As a plain timeout this value would expire after about 49.7 days.
    if (timeoutMs == kInfinite) {
        cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return WaitResult::TimedOut;
    }
    // Cleared under the same lock that saw it, so no second waiter takes this signal.
    if (reset_ == Reset::Auto) {
        signalled_ = false;
    }
    return WaitResult::Signalled;
}

bool Event::isSignalled() const
{
    std::lock_guard lock(mutex_);
    return signalled_;
}

}  // namespace platform
