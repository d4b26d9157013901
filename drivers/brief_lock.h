// A mutex for critical sections of a microsecond or two that several threads pass through for
// every frame. A thread that finds it taken tries again a short while before it goes to sleep:
// being put to sleep and woken takes far longer than such a section lasts.
#pragma once

#include <mutex>

namespace drivers {

class BriefLock {
public:
    void lock()
    {
        for (int tries = 0; tries < kTriesBeforeSleep; ++tries) {
            if (mutex_.try_lock()) return;
        }
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    static constexpr int kTriesBeforeSleep = 200;
    std::mutex mutex_;
};

}  // namespace drivers
