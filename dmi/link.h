// One connection of this process to a Service Provider. Any number of threads call at once:
// each request carries a fresh request id and its caller waits for the reply with that id.
//
// Reading: one thread at a time reads the socket. A caller whose reply has not come reads it
// itself when no other thread is reading (so a lone caller takes its reply straight from the
// socket), and hands the reading on to the next waiting caller when its reply is there; the
// link's own thread reads while no call waits, for the frames the SP sends unasked
// (indications and instrumentation calls), which go to a handler that must hand them on to
// another thread. A call that gets no reply within the time-out fails with 0x500, as does every
// waiting call at once when the SP closes the link. Input buffers grow as bytes arrive.
#pragma once

#include "dmi/dmitypes.h"
#include "dmi/socket.h"
#include "dmi/wire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace dmi {

struct Endpoint {
    bool local = true;
    std::string path;  // local socket
    std::string host;  // remote
    std::uint16_t port = 0;
    std::string key() const { return local ? "unix:" + path : host + ":" + std::to_string(port); }
};

class Link;

// Unasked frames: the link they came over, kind, request id, payload.
using UnaskedHandler =
    std::function<void(Link&, wire::FrameKind, std::uint32_t, std::vector<std::uint8_t>)>;

// The time-out of a call: $DMILINK_TIMEOUT_MS (milliseconds, from 1) when the link opens, else
// 30 s.
std::chrono::milliseconds callTimeout();

class Link : public std::enable_shared_from_this<Link> {
public:
    // Connects and greets the SP; status 0x503 when no SP answers, 0x501 for a bad address,
    // 0x505 for a local socket in a folder that another user may change, the SP's status when it
    // refuses the greeting.
    static std::shared_ptr<Link> open(const Endpoint& where, const std::string& subscriber,
                                      UnaskedHandler unasked, DmiErrorStatus& status);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends a request and waits for its reply payload; 0 or a transport status (0x500 when the
    // link drops or the time-out passes, 0x200 when the request is too large).
    DmiErrorStatus call(wire::Command command, std::uint32_t spHandle,
                        const std::function<void(wire::Writer&)>& args,
                        std::vector<std::uint8_t>& reply);
    // Sends a frame without waiting (instrumentation replies).
    bool send(std::vector<std::uint8_t>& frame);
    std::uint32_t nextRequestId();
    // False once the link failed or its SP has closed it (seen at once, even while no thread
    // reads the socket).
    bool alive() const;
    // Ends the link: every waiting call fails and the link's thread lets it go.
    void close() { net::shutdownBoth(fd_.get()); }
    const Endpoint& endpoint() const { return where_; }
    // The link's number: never 0, never shared with another link of the process.
    std::uint32_t serial() const { return serial_; }

private:
    struct Pending {
        std::condition_variable cv;
        bool done = false;
        DmiErrorStatus status = 0;
        std::vector<std::uint8_t> payload;
    };
    using Clock = std::chrono::steady_clock;

    Link(Endpoint where, net::Fd fd, UnaskedHandler unasked);
    bool startThread();
    void background();
    // Reads and hands out frames until `until` is done or the deadline passes (the caller holds
    // the reading); false when the link failed.
    bool readFor(const Pending& until, Clock::time_point deadline);
    // The link's thread's turn: frames until one is a call's reply (callers read the next);
    // false when the link failed.
    bool readInBackground();
    // Hands out the whole frames in the buffer; false on a frame the SP never sends.
    bool takeFrames();
    void deliver(const wire::FrameHeader& h, std::vector<std::uint8_t> payload);
    void failAll();
    void passReading();  // with mutex_ held

    Endpoint where_;
    const std::uint32_t serial_;
    const std::chrono::milliseconds timeout_ = callTimeout();
    net::Fd fd_;
    UnaskedHandler unasked_;
    std::mutex writeMutex_;
    std::mutex mutex_;
    std::condition_variable idle_;  // the link's thread waits here (woken when the link fails)
    std::unordered_map<std::uint32_t, Pending*> pending_;
    bool reading_ = false;            // a thread reads the socket
    bool repliedInTurn_ = false;      // the link's thread handed a caller its reply
    Clock::time_point lastCall_{};    // when the last call ended
    std::atomic<std::uint32_t> nextId_{1};
    std::atomic<bool> alive_{true};
    // The input, touched only by the thread that reads.
    std::vector<std::uint8_t> in_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

}  // namespace dmi
