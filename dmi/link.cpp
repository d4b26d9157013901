/*
 * Opens a connection to a Service Provider, greets it, and then matches replies to the threads
 * waiting for them. A call files a pending entry under its request id, sends the frame and sleeps;
 * the reader thread takes the entry out of the map and completes it with the payload. The map and
 * the alive flag change together under one lock, so a call is either failed when the link ends or
 * refused at the start. Writing has a lock of its own, so a slow send does not hold up the
 * reader's lookups.
 */
#include "link.h"

#include "platform/thread.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace dmi {

using wire::FrameHeader;
using wire::FrameKind;

std::shared_ptr<Link> Link::open(const Endpoint& where, const std::string& subscriber,
                                 UnaskedHandler unasked, DmiErrorStatus& status) {
    net::Fd fd;
    const net::ConnectResult r =
        where.local ? net::connectUnix(where.path, fd) : net::connectTcp(where.host, where.port, fd);
    if (r != net::ConnectResult::Ok) {
        // A bad address is reported as such for remote endpoints; an unusable local path counts as
        // no server.
        status = r == net::ConnectResult::BadAddress && !where.local ? DMIERR_RPC_INVALID_ADDRESS
                                                                     : DMIERR_RPC_SERVER_UNAVAILABLE;
        return nullptr;
    }
    // An SP that does not answer the greeting within 10 s is taken as none.
    timeval limit{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    wire::Writer hello(FrameKind::Hello, 0);
    hello.u32(wire::kProtocolVersion);
    hello.text(subscriber);
    auto& frame = hello.finish();
    std::uint8_t head[wire::kHeaderBytes];
    FrameHeader h;
    if (!net::sendAll(fd.get(), frame.data(), frame.size()) ||
        !net::recvAll(fd.get(), head, sizeof head) || !wire::decodeHeader(head, h) ||
        h.kind != FrameKind::HelloReply) {
        status = DMIERR_RPC_SERVER_UNAVAILABLE;
        return nullptr;
    }
    // The header's length counts 8 bytes besides the body: a length of 20 leaves 12 bytes to read.
    std::vector<std::uint8_t> body(h.length - 8);
    if (!net::recvAll(fd.get(), body.data(), body.size())) {
        status = DMIERR_RPC_SERVER_UNAVAILABLE;
        return nullptr;
    }
    // The limit must be lifted before the reader starts. recvAll treats a timeout as failure, so a
    // link idle for 10 s would otherwise end.
    timeval none{0, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    wire::Reader rd(body.data(), body.size());
    // The SP's own status comes first in its reply; anything but 0 refuses the link and goes to
    // the caller unchanged.
    status = rd.u32();
    if (rd.failed()) status = DMIERR_RPC_GENERAL_FAILURE;
    if (status != 0) return nullptr;
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<Link> link(new Link(where, std::move(fd), std::move(unasked)));
    // The reader keeps its link alive until it has seen the link end; it is detached because a
    // link lives as long as the process uses it and may end on its own reader.
    auto started = platform::startThread([link] { link->readLoop(); });
    if (!started) {
        status = DMIERR_RPC_LOW_RESOURCES;
        return nullptr;
    }
    started->detach();
    return link;
}

Link::Link(Endpoint where, net::Fd fd, UnaskedHandler unasked)
    : where_(std::move(where)), fd_(std::move(fd)), unasked_(std::move(unasked)) {}

Link::~Link() = default;

std::uint32_t Link::nextRequestId() {
    std::uint32_t id = nextId_.fetch_add(1);
    // Skips 0 when the counter wraps, the id that the greeting uses: after 4294967295 the first
    // fetch gives 0 and the second gives 1.
    if (id == 0) id = nextId_.fetch_add(1);
    return id;
}

bool Link::send(std::vector<std::uint8_t>& frame) {
    // One frame may take several send calls, so the lock is held for all of it; otherwise frames
    // from two threads could mix on the stream.
    std::lock_guard lock(writeMutex_);
    return net::sendAll(fd_.get(), frame.data(), frame.size());
}

// Blocks without a time limit until the reply comes or the link ends. It must not run on the
// link's own reader, which would then wait for itself.
DmiErrorStatus Link::call(wire::Command command, std::uint32_t spHandle,
                          const std::function<void(wire::Writer&)>& args,
                          std::vector<std::uint8_t>& reply) {
    const std::uint32_t id = nextRequestId();
    wire::Writer w(FrameKind::Request, id);
    w.u32(static_cast<std::uint32_t>(command));
    w.u32(spHandle);
    if (args) args(w);
    if (w.tooLarge()) return 0x200;  // Buffer Full
    const auto pending = std::make_shared<Pending>();
    {
        // The entry is filed before sending because the reply can arrive before send returns.
        // Checking alive_ under the lock that failAll takes ensures that no entry is added after
        // failAll has emptied the map.
        std::lock_guard lock(pendingMutex_);
        if (!alive_.load()) return DMIERR_RPC_COMM_FAILURE;
        pending_[id] = pending;
    }
    if (!send(w.finish())) {
        std::lock_guard lock(pendingMutex_);
        // Does nothing if the reader has already taken the entry out.
        pending_.erase(id);
        return DMIERR_RPC_COMM_FAILURE;
    }
    std::unique_lock lock(pending->mutex);
    pending->cv.wait(lock, [&pending] { return pending->done; });
    reply = std::move(pending->payload);
    return pending->status;
}

void Link::Pending::complete(DmiErrorStatus result, std::vector<std::uint8_t> body) {
    {
        std::lock_guard lock(mutex);
        payload = std::move(body);
        status = result;
        done = true;
    }
    cv.notify_one();
}

// Runs on the reader as the link ends. The entries are swapped out first so that callers are woken
// without pendingMutex_ held.
void Link::failAll() {
    std::unordered_map<std::uint32_t, std::shared_ptr<Pending>> waiting;
    {
        std::lock_guard lock(pendingMutex_);
        alive_.store(false);
        waiting.swap(pending_);
    }
    for (auto& [id, p] : waiting) p->complete(DMIERR_RPC_COMM_FAILURE, {});
}

void Link::readLoop() {
    for (;;) {
        std::uint8_t head[wire::kHeaderBytes];
        FrameHeader h;
        if (!net::recvAll(fd_.get(), head, sizeof head) || !wire::decodeHeader(head, h)) break;
        std::vector<std::uint8_t> body(h.length - 8);
        if (!net::recvAll(fd_.get(), body.data(), body.size())) break;
        if (h.kind == FrameKind::Reply) {
            std::shared_ptr<Pending> waiting;
            {
                std::lock_guard lock(pendingMutex_);
                auto it = pending_.find(h.requestId);
                if (it != pending_.end()) {
                    waiting = std::move(it->second);
                    pending_.erase(it);
                }
            }
            // A reply whose id is not waiting is dropped. Status 0 says just that a reply arrived;
            // its payload is not examined here.
            if (waiting) waiting->complete(0, std::move(body));
        } else if (h.kind == FrameKind::Indication || h.kind == FrameKind::CiCall) {
            if (unasked_) unasked_(h.kind, h.requestId, std::move(body));
        } else {
            break;  // a frame the SP never sends
        }
    }
    // Shut down but not closed: other threads may still be sending on this descriptor, and its
    // number must not be reused until the last owner lets the link go.
    net::shutdownBoth(fd_.get());
    failAll();
}

}  // namespace dmi
