// Thread start with a failure hook for tests.
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace platform {

namespace {
std::atomic<unsigned> startsUntilFailure{0};

bool hookSaysFail()
{
    unsigned left = startsUntilFailure.load();
    while (left != 0) {
        // A failed exchange reloads left and retries, so concurrent starts use up separate counts.
        // With 2 stored, the first start proceeds (2 to 1) and the second fails (1 to 0).
        if (startsUntilFailure.compare_exchange_weak(left, left - 1)) {
            return left == 1;
        }
    }
    return false;
}
}  // namespace

std::optional<std::thread> startThread(std::function<void()> body)
{
    if (hookSaysFail()) {
        return std::nullopt;
    }
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

void failNthThreadStart(unsigned n) { startsUntilFailure.store(n); }

void pause(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
