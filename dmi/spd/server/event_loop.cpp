// One of the SP's event loops: its epoll set, the connections handed to it, and the tick that
// checks their time limits.
#include "event_loop.h"

#include "platform/thread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dmispd {

namespace {

constexpr int kTickMs = 250;
constexpr int kEvents = 64;

}  // namespace

EventLoop::~EventLoop() {
    stop();
    if (wake_ >= 0) ::close(wake_);
    if (epoll_ >= 0) ::close(epoll_);
}

bool EventLoop::start(Handlers handlers, std::string& error) {
    handlers_ = std::move(handlers);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up
    if (epoll_ < 0 || wake_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0) {
        error = std::string("cannot make an event loop: ") + std::strerror(errno);
        return false;
    }
    auto t = platform::startThread([this] { run(); });
    if (!t) {
        error = "cannot start an event loop thread";
        return false;
    }
    thread_ = std::move(*t);
    return true;
}

bool EventLoop::listen(int fd) {
    listeners_.push_back(std::make_unique<int>(fd));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = listeners_.back().get();  // told from connections by this address
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0;
}

void EventLoop::adopt(std::shared_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        adopted_.push_back(std::move(c));
    }
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // the loop also takes adopted connections at its next tick
    }
}

void EventLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
        // the tick ends the loop too
    }
    if (thread_.joinable()) thread_.join();
}

void EventLoop::takeAdopted() {
    std::vector<std::shared_ptr<Connection>> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(adopted_);
    }
    for (auto& c : taken) {
        Connection* raw = c.get();
        connections_[raw] = std::move(c);
        if (!raw->watch()) end(raw, "it cannot be watched");
    }
}

void EventLoop::end(Connection* c, const std::string& why) {
    auto it = connections_.find(c);
    if (it == connections_.end()) return;
    std::shared_ptr<Connection> keep = std::move(it->second);
    connections_.erase(it);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, keep->fd(), nullptr);
    const std::string reason = why.empty() ? keep->closeReason() : why;
    keep->close(reason);
    handlers_.ended(keep, reason);
}

void EventLoop::run() {
    epoll_event events[kEvents];
    auto nextTick = Connection::Clock::now() + std::chrono::milliseconds(kTickMs);
    for (;;) {
        const int n = ::epoll_wait(epoll_, events, kEvents, kTickMs);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        for (int i = 0; i < n; ++i) {
            const epoll_event& e = events[i];
            if (e.data.ptr == nullptr) {
                std::uint64_t count = 0;
                if (::read(wake_, &count, sizeof count) < 0) {
                    // nothing to take
                }
                continue;
            }
            auto listener = std::find_if(listeners_.begin(), listeners_.end(),
                                         [&e](const std::unique_ptr<int>& l) { return l.get() == e.data.ptr; });
            if (listener != listeners_.end()) {
                handlers_.accept(**listener);
                continue;
            }
            auto* c = static_cast<Connection*>(e.data.ptr);
            if (connections_.find(c) == connections_.end()) continue;
            std::string why;
            bool alive = true;
            if ((e.events & EPOLLOUT) != 0) alive = c->flush();
            if (alive && (e.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0)
                alive = c->readAvailable(handlers_.frame, why) && !c->closing();
            if (!alive) end(c, why);
        }
        takeAdopted();
        const auto now = Connection::Clock::now();
        if (now < nextTick) continue;
        nextTick = now + std::chrono::milliseconds(kTickMs);
        std::vector<std::pair<Connection*, std::string>> expired;
        for (auto& [raw, c] : connections_) {
            std::string why;
            if (c->closing() || !handlers_.check(*c, now, why)) expired.emplace_back(raw, why);
        }
        for (auto& [raw, why] : expired) end(raw, why);
    }
    std::vector<Connection*> all;
    for (auto& [raw, c] : connections_) all.push_back(raw);
    for (Connection* c : all) end(c, "the Service Provider stops");
    takeAdopted();
    all.clear();
    for (auto& [raw, c] : connections_) all.push_back(raw);
    for (Connection* c : all) end(c, "the Service Provider stops");
}

}  // namespace dmispd
