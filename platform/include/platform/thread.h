// Thread start with a failure hook for tests, and the engine's pause.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

namespace platform {

// Starts a thread running the function; nothing when the thread cannot be started (or when the
// test hook says this start fails).
std::optional<std::thread> startThread(std::function<void()> body);

// Test hook: the n-th call of startThread from now on fails (1 = the next one); 0 turns it off.
void failNthThreadStart(unsigned n);

// Sleeps for the given milliseconds on the steady clock.
void pause(std::uint32_t ms);

}  // namespace platform
