// One connection of this process to a Service Provider: its requests, the reading of replies
// handed from caller to caller, the frames sent unasked, and the time-outs.
#include "link.h"

#include "endpoint.h"
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace dmi {

using wire::FrameHeader;
using wire::FrameKind;

namespace {

constexpr std::size_t kReadChunk = 64u << 10;
// How long the link's thread leaves the reading to callers after the last call ends: a caller
// soon after takes its reply without waking it. While calls wait it looks again this often.
constexpr auto kHandover = std::chrono::milliseconds(2);
constexpr auto kBusyLook = std::chrono::milliseconds(10);
// A reading caller wakes this often to see whether its time-out has passed.
constexpr long kReadWakeMs = 1000;

std::uint32_t nextSerial() {
    static std::atomic<std::uint32_t> next{1};
    std::uint32_t n = next.fetch_add(1);
    if (n == 0) n = next.fetch_add(1);
    return n;
}

timeval asTimeval(long ms) { return timeval{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)}; }

// Reads whole frames into a growing buffer: what the socket gives, never what a header announces.
bool recvInto(int fd, std::vector<std::uint8_t>& in, std::size_t& end, int flags, bool& wouldBlock) {
    wouldBlock = false;
    if (in.size() < end + kReadChunk) in.resize(end + kReadChunk);
    for (;;) {
        const ssize_t k = ::recv(fd, in.data() + end, kReadChunk, flags);
        if (k > 0) {
            end += static_cast<std::size_t>(k);
            return true;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wouldBlock = true;
            return true;
        }
        return false;
    }
}

}  // namespace

std::chrono::milliseconds callTimeout() {
    if (const char* s = std::getenv("DMILINK_TIMEOUT_MS"); s != nullptr && *s != '\0') {
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        if (*end == '\0' && v > 0) return std::chrono::milliseconds(v);
    }
    return std::chrono::milliseconds(30000);
}

std::shared_ptr<Link> Link::open(const Endpoint& where, const std::string& subscriber,
                                 UnaskedHandler unasked, DmiErrorStatus& status) {
    net::Fd fd;
    if (where.local) {
        std::string why;
        if (!privateSocketFolder(where.path, why)) {
            std::fprintf(stderr, "dmilink: the local Service Provider's socket is not used: %s\n", why.c_str());
            status = DMIERR_RPC_ACCESS_DENIED;
            return nullptr;
        }
    }
    const net::ConnectResult r =
        where.local ? net::connectUnix(where.path, fd) : net::connectTcp(where.host, where.port, fd);
    if (r != net::ConnectResult::Ok) {
        status = r == net::ConnectResult::BadAddress && !where.local ? DMIERR_RPC_INVALID_ADDRESS
                                                                     : DMIERR_RPC_SERVER_UNAVAILABLE;
        return nullptr;
    }
    // An SP that does not answer the greeting within 10 s is taken as none; a call's send waits
    // no longer than its time-out.
    const long timeoutMs = static_cast<long>(callTimeout().count());
    timeval greeting = asTimeval(10000), sending = asTimeval(timeoutMs);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &greeting, sizeof greeting);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &sending, sizeof sending);
    wire::Writer hello(FrameKind::Hello, 0);
    hello.u32(wire::kProtocolVersion);
    hello.text(subscriber);
    auto& frame = hello.finish();
    std::uint8_t head[wire::kHeaderBytes];
    FrameHeader h;
    if (!net::sendAll(fd.get(), frame.data(), frame.size()) ||
        !net::recvAll(fd.get(), head, sizeof head) || !wire::decodeHeader(head, h) ||
        h.kind != FrameKind::HelloReply || h.length > 64) {
        status = DMIERR_RPC_SERVER_UNAVAILABLE;
        return nullptr;
    }
    std::vector<std::uint8_t> body(h.length - 8);
    if (!net::recvAll(fd.get(), body.data(), body.size())) {
        status = DMIERR_RPC_SERVER_UNAVAILABLE;
        return nullptr;
    }
    timeval reading = asTimeval(std::min(timeoutMs, kReadWakeMs));
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &reading, sizeof reading);
    wire::Reader rd(body.data(), body.size());
    status = rd.u32();
    if (rd.failed()) status = DMIERR_RPC_GENERAL_FAILURE;
    if (status != 0) return nullptr;
    std::shared_ptr<Link> link(new Link(where, std::move(fd), std::move(unasked)));
    if (!link->startThread()) {
        status = DMIERR_RPC_LOW_RESOURCES;
        return nullptr;
    }
    return link;
}

Link::Link(Endpoint where, net::Fd fd, UnaskedHandler unasked)
    : where_(std::move(where)), serial_(nextSerial()), fd_(std::move(fd)), unasked_(std::move(unasked)) {}

Link::~Link() = default;

bool Link::startThread() {
    // The thread keeps its link alive until it has seen the link end; it is detached because a
    // link lives as long as the process uses it and may end on its own thread.
    auto self = shared_from_this();
    auto started = platform::startThread([self] { self->background(); });
    if (!started) return false;
    started->detach();
    return true;
}

bool Link::alive() const {
    if (!alive_.load()) return false;
    pollfd p{fd_.get(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
}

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

DmiErrorStatus Link::call(wire::Command command, std::uint32_t spHandle,
                          const std::function<void(wire::Writer&)>& args,
                          std::vector<std::uint8_t>& reply) {
    const std::uint32_t id = nextRequestId();
    wire::Writer w(FrameKind::Request, id);
    w.u32(static_cast<std::uint32_t>(command));
    w.u32(spHandle);
    if (args) args(w);
    if (w.tooLarge()) return 0x200;  // Buffer Full
    Pending p;
    {
        std::lock_guard lock(mutex_);
        if (!alive_.load()) return DMIERR_RPC_COMM_FAILURE;
        pending_[id] = &p;
    }
    const auto deadline = Clock::now() + timeout_;
    if (!send(w.finish())) {
        std::lock_guard lock(mutex_);
        pending_.erase(id);
        return DMIERR_RPC_COMM_FAILURE;
    }
    std::unique_lock lock(mutex_);
    while (!p.done && Clock::now() < deadline) {
        if (!reading_) {
            reading_ = true;
            lock.unlock();
            const bool ok = readFor(p, deadline);
            if (!ok) failAll();
            lock.lock();
            reading_ = false;
            continue;
        }
        // Someone else reads: it hands this call its reply (the link's thread then leaves the
        // reading to the callers).
        p.cv.wait_until(lock, deadline);
    }
    pending_.erase(id);
    lastCall_ = Clock::now();
    passReading();
    if (!p.done) return DMIERR_RPC_COMM_FAILURE;  // no reply in time
    reply = std::move(p.payload);
    return p.status;
}

void Link::passReading() {
    if (reading_) return;
    for (auto& [id, waiting] : pending_) {
        if (!waiting->done) {
            waiting->cv.notify_one();
            return;
        }
    }
}

void Link::deliver(const FrameHeader& h, std::vector<std::uint8_t> payload) {
    if (h.kind == FrameKind::Reply) {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(h.requestId);
        if (it == pending_.end() || it->second->done) return;  // a call that gave up
        it->second->payload = std::move(payload);
        it->second->done = true;
        it->second->cv.notify_one();
        repliedInTurn_ = true;
        return;
    }
    if (unasked_) unasked_(*this, h.kind, h.requestId, std::move(payload));
}

bool Link::takeFrames() {
    while (end_ - start_ >= wire::kHeaderBytes) {
        FrameHeader h;
        if (!wire::decodeHeader(in_.data() + start_, h)) return false;
        if (h.kind != FrameKind::Reply && h.kind != FrameKind::Indication && h.kind != FrameKind::CiCall)
            return false;  // a frame the SP never sends
        const std::size_t whole = 4 + static_cast<std::size_t>(h.length);
        if (end_ - start_ < whole) break;
        const std::uint8_t* body = in_.data() + start_ + wire::kHeaderBytes;
        deliver(h, std::vector<std::uint8_t>(body, body + (whole - wire::kHeaderBytes)));
        start_ += whole;
    }
    if (start_ == end_) {
        start_ = end_ = 0;
        if (in_.size() > 4 * kReadChunk) std::vector<std::uint8_t>().swap(in_);
    } else if (start_ >= in_.size() / 2) {
        std::copy(in_.begin() + static_cast<std::ptrdiff_t>(start_), in_.begin() + static_cast<std::ptrdiff_t>(end_),
                  in_.begin());
        end_ -= start_;
        start_ = 0;
    }
    return true;
}

bool Link::readFor(const Pending& until, Clock::time_point deadline) {
    for (;;) {
        if (!takeFrames()) return false;
        {
            std::lock_guard lock(mutex_);
            if (until.done) return true;
        }
        if (Clock::now() >= deadline) return true;
        bool wouldBlock = false;
        if (!recvInto(fd_.get(), in_, end_, 0, wouldBlock)) return false;
    }
}

bool Link::readInBackground() {
    repliedInTurn_ = false;
    pollfd fd{fd_.get(), POLLIN, 0};
    for (;;) {
        const int n = ::poll(&fd, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bool wouldBlock = false;
        while (!wouldBlock) {
            if (!recvInto(fd_.get(), in_, end_, MSG_DONTWAIT, wouldBlock)) return false;
            if (!takeFrames()) return false;
        }
        // Calls have begun: from the next on, their callers read.
        if (repliedInTurn_) return true;
    }
}

void Link::background() {
    std::unique_lock lock(mutex_);
    while (alive_.load()) {
        // Callers read while calls wait, and those that come soon after the last one take their
        // replies themselves; the link's thread looks again now and then instead of being woken
        // at every call.
        const auto quiet = Clock::now() - lastCall_;
        if (reading_ || !pending_.empty() || quiet < kHandover) {
            idle_.wait_for(lock, reading_ || !pending_.empty() ? kBusyLook : kHandover - quiet);
            continue;
        }
        reading_ = true;
        lock.unlock();
        const bool ok = readInBackground();
        if (!ok) failAll();
        lock.lock();
        reading_ = false;
        passReading();
    }
}

void Link::failAll() {
    net::shutdownBoth(fd_.get());
    std::lock_guard lock(mutex_);
    alive_.store(false);
    for (auto& [id, p] : pending_) {
        if (p->done) continue;
        p->done = true;
        p->status = DMIERR_RPC_COMM_FAILURE;
        p->cv.notify_one();
    }
    idle_.notify_all();
}

}  // namespace dmi
