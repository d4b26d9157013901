// Events with timed waits, as the engine's thread slots and list locks use them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

enum class WaitResult { Signalled, TimedOut };

// Waits "for ever" when given this many milliseconds.
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

// An auto-reset event releases one waiter per signal and resets itself; a manual-reset event
// stays signalled until reset.
class Event {
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset reset = Reset::Auto, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    WaitResult wait(std::uint32_t timeoutMs = kInfinite);
    bool isSignalled() const;

private:
    const Reset reset_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_;
};

}  // namespace platform
