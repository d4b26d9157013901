// One client connection of the SP's event loops: reading frames within its bounds, writing or
// queuing the frames sent to it, its requests in flight, stalls and closing.
#include "connection.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>

namespace dmispd {

namespace {

constexpr std::size_t kReadChunk = 64u << 10;
// What one wake-up reads from one client before the loop turns to the others.
constexpr std::size_t kReadTurn = 256u << 10;

}  // namespace

Connection::Connection(dmi::net::Fd fd, ClientInfo info, int epollFd, const ConnectionBounds& bounds,
                       std::atomic<std::size_t>& heldInput)
    : fd_(std::move(fd)), info_(std::move(info)), epollFd_(epollFd), bounds_(bounds), heldInput_(heldInput) {}

Connection::~Connection() { releaseHeld(held_); }

bool Connection::watch() {
    std::lock_guard lock(outMutex_);
    epoll_event ev{};
    interest_ = EPOLLIN | EPOLLRDHUP;
    ev.events = interest_;
    ev.data.ptr = this;
    return ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd_.get(), &ev) == 0;
}

void Connection::releaseHeld(std::size_t bytes) {
    if (bytes == 0) return;
    heldInput_.fetch_sub(bytes);
}

bool Connection::readPaused() const {
    return inFlight_.load() >= bounds_.requestsInFlight || outBytes_ >= bounds_.outputBytes / 2;
}

void Connection::updateInterest() {
    if (closing_.load()) return;
    std::uint32_t want = EPOLLRDHUP;
    if (!readPaused()) want |= EPOLLIN;
    if (!out_.empty()) want |= EPOLLOUT;
    if (want == interest_) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.ptr = this;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd_.get(), &ev) == 0) interest_ = want;
}

bool Connection::send(std::vector<std::uint8_t> frame) {
    std::unique_lock lock(outMutex_);
    if (closing_.load()) return false;
    std::size_t from = 0;
    if (out_.empty()) {
        while (from < frame.size()) {
            const ssize_t k = ::send(fd_.get(), frame.data() + from, frame.size() - from, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0) {
                from += static_cast<std::size_t>(k);
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            lock.unlock();
            close("its socket failed");
            return false;
        }
        if (from == frame.size()) return true;
        progressAt_ = Clock::now();
    }
    outBytes_ += frame.size() - from;
    if (outBytes_ > bounds_.outputBytes) {
        lock.unlock();
        close("it does not take its answers (" + std::to_string(bounds_.outputBytes) + " bytes wait)");
        return false;
    }
    if (from > 0) frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(from));
    out_.push_back(std::move(frame));
    updateInterest();
    return true;
}

bool Connection::flush() {
    std::lock_guard lock(outMutex_);
    while (!out_.empty()) {
        auto& front = out_.front();
        const ssize_t k = ::send(fd_.get(), front.data() + outOffset_, front.size() - outOffset_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (k <= 0) return false;
        outOffset_ += static_cast<std::size_t>(k);
        outBytes_ -= static_cast<std::size_t>(k);
        progressAt_ = Clock::now();
        if (outOffset_ == front.size()) {
            out_.pop_front();
            outOffset_ = 0;
        }
    }
    updateInterest();
    return true;
}

bool Connection::stalled(Clock::time_point now) {
    std::lock_guard lock(outMutex_);
    return !out_.empty() && now - progressAt_ > std::chrono::milliseconds(bounds_.sendTimeoutMs);
}

bool Connection::hasOutput() {
    std::lock_guard lock(outMutex_);
    return !out_.empty();
}

void Connection::close(const std::string& why) {
    {
        std::lock_guard lock(outMutex_);
        if (closing_.exchange(true)) return;
        why_ = why;
    }
    dmi::net::shutdownBoth(fd_.get());
}

std::string Connection::closeReason() {
    std::lock_guard lock(outMutex_);
    return why_;
}

void Connection::requestStarted() {
    inFlight_.fetch_add(1);
    lastActivity_.store(Clock::now());
}

void Connection::requestDone() {
    const std::uint32_t before = inFlight_.fetch_sub(1);
    if (before == bounds_.requestsInFlight) {
        std::lock_guard lock(outMutex_);
        updateInterest();  // reading goes on
    }
}

bool Connection::readAvailable(const FrameHandler& onFrame, std::string& why) {
    for (std::size_t turn = 0; turn < kReadTurn;) {
        {
            std::lock_guard lock(outMutex_);
            if (readPaused()) {
                updateInterest();
                return true;
            }
        }
        if (in_.size() < end_ + kReadChunk) in_.resize(end_ + kReadChunk);
        const ssize_t k = ::recv(fd_.get(), in_.data() + end_, kReadChunk, MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (k <= 0) return false;
        end_ += static_cast<std::size_t>(k);
        turn += static_cast<std::size_t>(k);
        lastActivity_.store(Clock::now());
        // Less than a chunk: the socket is most likely empty now, and the loop hears of more.
        if (static_cast<std::size_t>(k) < kReadChunk) turn = kReadTurn;
        // Whole frames go to the handler.
        while (end_ - start_ >= dmi::wire::kHeaderBytes) {
            dmi::wire::FrameHeader h;
            if (!dmi::wire::decodeHeader(in_.data() + start_, h)) {
                why = "it sent a frame header out of bounds";
                return false;
            }
            const std::size_t whole = 4 + static_cast<std::size_t>(h.length);
            if (end_ - start_ < whole) break;
            const std::uint8_t* body = in_.data() + start_ + dmi::wire::kHeaderBytes;
            start_ += whole;
            if (!onFrame(*this, h, body, whole - dmi::wire::kHeaderBytes)) return false;
            std::lock_guard lock(outMutex_);
            if (readPaused()) break;
        }
        if (start_ == end_) {
            start_ = end_ = 0;
            if (in_.size() > 4 * kReadChunk) std::vector<std::uint8_t>().swap(in_);
        } else if (start_ > 0 && start_ >= in_.size() / 2) {
            std::copy(in_.begin() + static_cast<std::ptrdiff_t>(start_), in_.begin() + static_cast<std::ptrdiff_t>(end_), in_.begin());
            end_ -= start_;
            start_ = 0;
        }
        // The bytes of an unfinished frame count against what all clients may hold.
        const std::size_t held = end_ - start_;
        if (held > held_) {
            if (heldInput_.fetch_add(held - held_) + (held - held_) > bounds_.heldInputBytes) {
                held_ = held;
                why = "the unfinished frames of all clients would pass " + std::to_string(bounds_.heldInputBytes) + " bytes";
                return false;
            }
        } else {
            releaseHeld(held_ - held);
        }
        held_ = held;
    }
    return true;
}

}  // namespace dmispd
