// One connection of this process to a Service Provider. Any number of threads call at once:
// each request carries a fresh request id and its caller waits for the reply with that id. One
// reader thread per link takes the replies; frames the SP sends unasked (indications and
// instrumentation calls) go to a handler that must hand them to another thread.
#pragma once

#include "dmi/dmitypes.h"
#include "dmi/wire.h"
#include "dmi/socket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// Unasked frames: kind, request id, payload.
using UnaskedHandler =
    std::function<void(wire::FrameKind, std::uint32_t, std::vector<std::uint8_t>)>;

class Link {
public:
    // Connects and greets the SP; status 0x503 when no SP answers, 0x501 for a bad address.
    static std::shared_ptr<Link> open(const Endpoint& where, const std::string& subscriber,
                                      UnaskedHandler unasked, DmiErrorStatus& status);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends a request and waits for its reply payload; 0 or a transport status (0x500 when the
    // link drops, 0x200 when the request is too large).
    DmiErrorStatus call(wire::Command command, std::uint32_t spHandle,
                        const std::function<void(wire::Writer&)>& args,
                        std::vector<std::uint8_t>& reply);
    // Sends a frame without waiting (instrumentation replies).
    bool send(std::vector<std::uint8_t>& frame);
    std::uint32_t nextRequestId();
    bool alive() const { return alive_.load(); }
    // Ends the link: its reader fails every waiting call and lets the link go.
    void close() { net::shutdownBoth(fd_.get()); }
    const Endpoint& endpoint() const { return where_; }

private:
    // One call waiting for its reply. Its own lock keeps a reply hand-off from waking the
    // caller into the link's lock; the reader holds it shared so it can signal after unlocking.
    struct Pending {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        DmiErrorStatus status = 0;
        std::vector<std::uint8_t> payload;
        void complete(DmiErrorStatus result, std::vector<std::uint8_t> body);
    };
    Link(Endpoint where, net::Fd fd, UnaskedHandler unasked);
    void readLoop();
    void failAll();

    Endpoint where_;
    net::Fd fd_;
    UnaskedHandler unasked_;
    std::mutex writeMutex_;
    std::mutex pendingMutex_;
    std::unordered_map<std::uint32_t, std::shared_ptr<Pending>> pending_;
    std::atomic<std::uint32_t> nextId_{1};
    std::atomic<bool> alive_{true};
};

}  // namespace dmi
