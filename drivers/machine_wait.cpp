// A waiting thread's service of the machine: the segment's datagrams and the paced frames.
#include "machine_wait.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace drivers {

class MachineWait::Lent {
public:
    explicit Lent(MachineWait& wait) : wait_(wait)
    {
        for (AdapterChip* chip : wait_.chips_) chip->lendPacing();
        if (wait_.segment_ != nullptr) wait_.segment_->lendReceiving();
    }
    ~Lent()
    {
        if (wait_.segment_ != nullptr) wait_.segment_->returnReceiving();
        for (AdapterChip* chip : wait_.chips_) chip->returnPacing();
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

private:
    MachineWait& wait_;
};

MachineWait::MachineWait(DmaArena& arena, std::vector<AdapterChip*> chips, SegmentWire* segment)
    : arena_(arena), chips_(std::move(chips)), segment_(segment), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wake_ < 0) return;  // without a wake-up the arena's plain sleep serves
    for (AdapterChip* chip : chips_) chip->setPacingWake([this] { pacingQueued(); });
    arena_.setStoreWaits(this);
}

MachineWait::~MachineWait()
{
    arena_.setStoreWaits(nullptr);
    for (AdapterChip* chip : chips_) chip->setPacingWake(nullptr);
    if (wake_ >= 0) ::close(wake_);
}

void MachineWait::waitForStore(std::uint32_t seen, std::chrono::microseconds bound)
{
    // The thread sleeps until paced frames fall due, as the pacer does: with the pacer's timer
    // precision (the kernel's default lets a timer be late by 50 microseconds).
    thread_local const bool precise = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)precise;
    const Clock::time_point deadline = Clock::now() + bound;
    const Lent lent(*this);
    for (;;) {
        const std::uint32_t queued = queued_.load();
        if (arena_.deviceStoreCount() != seen) return;
        Clock::time_point until = deadline;
        for (AdapterChip* chip : chips_) until = std::min(until, chip->sendDuePaced());
        if (arena_.deviceStoreCount() != seen) return;
        // A datagram that is waiting is taken before anything sleeps; its frame may be all the
        // program waits for.
        if (segment_ != nullptr && segment_->receiveOne()) continue;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return;
        if (until <= now) continue;
        // Counted as asleep before the last look, so a store or a queued frame from another
        // thread after it signals the wake-up.
        sleeping_.fetch_add(1);
        if (arena_.deviceStoreCount() == seen && queued_.load() == queued) sleepFor(until - now);
        sleeping_.fetch_sub(1);
    }
}

void MachineWait::deviceStored()
{
    if (sleeping_.load() != 0) signal();
}

void MachineWait::pacingQueued()
{
    queued_.fetch_add(1);
    if (sleeping_.load() != 0) signal();
}

void MachineWait::signal()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void MachineWait::sleepFor(Clock::duration time)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time).count();
    const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd fds[2] = {{wake_, POLLIN, 0}, {segment_ != nullptr ? segment_->socketDescriptor() : -1, POLLIN, 0}};
    if (::ppoll(fds, 2, &timeout, nullptr) <= 0) return;
    if ((fds[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
    }
}

}  // namespace drivers
