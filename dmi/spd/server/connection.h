// One client connection of the SP's event loops. Its event loop alone reads it; any thread may
// queue frames to it. The socket is non-blocking: a frame is written at once when it can be, and
// what cannot is queued and written when the socket takes more.
//
// Bounds (ConnectionBounds): input buffers grow as bytes arrive, never by what a header announces,
// and the bytes of unfinished frames of all connections together are capped; a client with too
// many requests in flight, or too many bytes of answers it does not read, is not read until that
// drains; one whose queued output passes the cap, or stops draining for the send time-out, is
// closed.
#pragma once

#include "dmi/socket.h"
#include "dmi/wire.h"
#include "dmispd/service.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dmispd {

struct ConnectionBounds {
    std::uint32_t requestsInFlight = 64;      // requests read and not yet answered
    std::size_t outputBytes = 16u << 20;      // answers and indications queued, not yet taken
    std::uint32_t sendTimeoutMs = 10000;      // queued output that does not drain for this long
    std::size_t heldInputBytes = 64u << 20;   // unfinished frames of all connections together
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;

    Connection(dmi::net::Fd fd, ClientInfo info, int epollFd, const ConnectionBounds& bounds,
               std::atomic<std::size_t>& heldInput);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ClientInfo& info() const { return info_; }
    ClientInfo& info() { return info_; }
    int fd() const { return fd_.get(); }

    // Registers with the loop's epoll (reading on).
    bool watch();
    // Any thread: writes or queues a whole frame; false when the connection is closing (the
    // frame is dropped) or is closed now for output it does not take.
    bool send(std::vector<std::uint8_t> frame);

    // The loop: reads what has arrived and hands each whole frame to `onFrame` (false from it
    // ends the connection). False when the connection ends; `why` says why when it is a bound.
    using FrameHandler =
        std::function<bool(Connection&, const dmi::wire::FrameHeader&, const std::uint8_t*, std::size_t)>;
    bool readAvailable(const FrameHandler& onFrame, std::string& why);
    // The loop: writes queued output; false when the socket failed.
    bool flush();

    // Any thread: ends the connection (its loop sees the socket shut and drops it).
    void close(const std::string& why);
    bool closing() const { return closing_.load(); }
    std::string closeReason();

    // A request was taken on / was answered (the answer is queued).
    void requestStarted();
    void requestDone();
    std::uint32_t inFlight() const { return inFlight_.load(); }

    bool greeted() const { return greeted_.load(); }
    void setGreeted() { greeted_.store(true); }
    Clock::time_point accepted() const { return accepted_; }
    // When a request was last taken or bytes last arrived.
    Clock::time_point lastActivity() const { return lastActivity_.load(); }
    // Queued output that has made no progress for the send time-out.
    bool stalled(Clock::time_point now);
    bool hasOutput();

private:
    void updateInterest();  // with outMutex_ held
    bool readPaused() const;
    void releaseHeld(std::size_t bytes);

    dmi::net::Fd fd_;
    ClientInfo info_;
    const int epollFd_;
    const ConnectionBounds bounds_;
    std::atomic<std::size_t>& heldInput_;
    const Clock::time_point accepted_ = Clock::now();
    std::atomic<Clock::time_point> lastActivity_{Clock::now()};
    std::atomic<bool> greeted_{false};
    std::atomic<bool> closing_{false};
    std::atomic<std::uint32_t> inFlight_{0};

    // Input, touched by the loop only.
    std::vector<std::uint8_t> in_;
    std::size_t start_ = 0;  // first byte not yet taken
    std::size_t end_ = 0;    // end of what has arrived
    std::size_t held_ = 0;   // bytes counted in heldInput_

    std::mutex outMutex_;
    std::deque<std::vector<std::uint8_t>> out_;
    std::size_t outOffset_ = 0;  // written bytes of out_.front()
    std::size_t outBytes_ = 0;
    Clock::time_point progressAt_{};
    std::uint32_t interest_ = 0;
    std::string why_;
};

}  // namespace dmispd
