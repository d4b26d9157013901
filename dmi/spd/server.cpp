#include "dmispd/server.h"

#include "platform/thread.h"
#include "dmi/socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dmispd {

using dmi::wire::FrameHeader;
using dmi::wire::FrameKind;
namespace net = dmi::net;

namespace {

constexpr std::size_t kMaxClients = 256;

// Runs queued requests on a fixed set of threads.
class WorkerPool {
public:
    bool start(unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            auto t = platform::startThread([this] { run(); });
            if (!t) return false;
            threads_.push_back(std::move(*t));
        }
        return true;
    }
    // The worker is signalled after the lock is released, so it does not wake into it.
    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        cv_.notify_one();
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cv_.notify_all();
        }
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

struct Client {
    net::Fd fd;
    ClientInfo info;
    std::mutex writeMutex;
    std::atomic<bool> greeted{false};  // indications reach a client only after its greeting
    std::atomic<bool> finished{false};

    bool send(std::vector<std::uint8_t>& frame) {
        std::lock_guard lock(writeMutex);
        return net::sendAll(fd.get(), frame.data(), frame.size());
    }
};

std::string nowAsDmiDate() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.000000+000", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The RPC type of a subscription's RPC text.
std::string rpcName(const std::string& text) {
    return text.rfind("ONC", 0) == 0 || text.rfind("onc", 0) == 0 ? "onc" : "dce";
}

struct ClientEntry {
    std::shared_ptr<Client> client;
    std::thread reader;
};

bool readFrame(int fd, FrameHeader& h, std::vector<std::uint8_t>& body) {
    std::uint8_t head[dmi::wire::kHeaderBytes];
    if (!net::recvAll(fd, head, sizeof head) || !dmi::wire::decodeHeader(head, h)) return false;
    body.resize(h.length - 8);
    return net::recvAll(fd, body.data(), body.size());
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    Service service;
    net::Fd lockFile;
    net::Fd unixListener;
    net::Fd tcpListener;
    std::uint16_t port = 0;
    int wake[2] = {-1, -1};
    std::thread acceptor;
    std::thread sweeper;
    std::mutex sweepMutex;
    std::condition_variable sweepCv;
    bool sweeping = true;
    std::mutex publishMutex;  // deliveries of announced indications, one batch at a time
    WorkerPool pool;
    std::mutex clientsMutex;
    std::map<std::uint64_t, ClientEntry> clients;
    std::uint64_t nextClient = 1;
    bool stopped = false;

    explicit Impl(const ServerOptions& o) : options(o), service(o.dataDir, o.faults)
    {
        service.setListPageSize(o.listPageSize);
    }

    void acceptLoop();
    void accept(int listener, bool local);
    void serve(const std::shared_ptr<Client>& c);
    void reapFinished();
    void sweepLoop();
    std::vector<std::shared_ptr<Client>> liveClients();
    bool sendTo(std::uint64_t client, std::vector<std::uint8_t>& frame);
    // Delivers indications: every local client unsolicited (handle 0), and each remote
    // subscriber its own with the subscriber id as handle.
    void publish(const std::vector<Indication>& indications);
    // Delivers what the service announced, in the order of its changes.
    void publishAnnounced();
};

std::vector<std::shared_ptr<Client>> Server::Impl::liveClients() {
    std::vector<std::shared_ptr<Client>> out;
    std::lock_guard lock(clientsMutex);
    for (auto& [id, e] : clients)
        if (e.client->greeted.load() && !e.client->finished.load()) out.push_back(e.client);
    return out;
}

bool Server::Impl::sendTo(std::uint64_t client, std::vector<std::uint8_t>& frame) {
    std::shared_ptr<Client> c;
    {
        std::lock_guard lock(clientsMutex);
        auto it = clients.find(client);
        if (it == clients.end()) return false;
        c = it->second.client;
    }
    if (c->send(frame)) return true;
    net::shutdownBoth(c->fd.get());
    return false;
}

void Server::Impl::publish(const std::vector<Indication>& indications) {
    if (indications.empty()) return;
    const auto all = liveClients();
    for (const Indication& ind : indications) {
        auto frameFor = [&ind](std::uint32_t handle, const char* address, const std::string& rpc,
                               const std::string& transport) {
            dmi::wire::Writer w(FrameKind::Indication, 0);
            w.u32(static_cast<std::uint32_t>(ind.code));
            w.u32(handle);
            w.text(address);
            w.text(rpc);
            w.text(transport);
            w.raw(ind.body.data(), ind.body.size());
            return std::move(w.finish());
        };
        std::vector<std::uint8_t> local = frameFor(0, "localhost", "local", "ncalrpc");
        for (const auto& c : all) {
            if (!c->info.local) continue;
            std::vector<std::uint8_t> copy = local;
            if (!c->send(copy)) net::shutdownBoth(c->fd.get());
        }
        const std::string sender = options.tcpAddress + ":" + std::to_string(port);
        for (const Subscriber& s : service.recipients(ind)) {
            // The subscriber's remote link, else any link of that process.
            std::shared_ptr<Client> to;
            for (const auto& c : all) {
                if (c->info.subscriber != s.address || s.address.empty()) continue;
                if (!to || (to->info.local && !c->info.local)) to = c;
            }
            if (!to || (to->info.local && ind.code != IndicationCode::SubscriptionNotice)) {
                service.deliveryFailed(s);
                continue;
            }
            std::vector<std::uint8_t> frame = frameFor(s.id, sender.c_str(), rpcName(s.rpc), s.transport);
            if (to->send(frame)) {
                service.deliverySucceeded(s);
            } else {
                net::shutdownBoth(to->fd.get());
                service.deliveryFailed(s);
            }
        }
    }
}

void Server::Impl::publishAnnounced() {
    if (!service.anyAnnounced()) return;
    std::lock_guard order(publishMutex);
    publish(service.takeAnnounced());
}

void Server::Impl::sweepLoop() {
    std::unique_lock lock(sweepMutex);
    while (sweeping) {
        sweepCv.wait_for(lock, std::chrono::milliseconds(options.sweepMs == 0 ? 1000 : options.sweepMs));
        if (!sweeping) break;
        lock.unlock();
        service.sweepSubscriptions(nowAsDmiDate());
        publishAnnounced();
        lock.lock();
    }
}

std::string defaultDataDir() {
    if (const char* d = std::getenv("DMISPD_DATA"); d != nullptr && *d != '\0') return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && *x != '\0')
        return std::string(x) + "/velt2/dmispd";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/.local/share/velt2/dmispd";
}

namespace {

bool makeDirs(const std::string& path) {
    std::string at;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            at = path.substr(0, i);
            if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool listenUnix(const std::string& path, net::Fd& out, std::string& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    net::Fd probe;
    if (net::connectUnix(path, probe) == net::ConnectResult::Ok) {
        error = "a Service Provider already answers on " + path;
        return false;
    }
    ::unlink(path.c_str());
    net::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const mode_t old = ::umask(0077);
    const bool bound = fd.valid() && ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd.get(), 64) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        return false;
    }
    out = std::move(fd);
    return true;
}

bool listenTcp(const std::string& address, std::uint16_t port, net::Fd& out, std::uint16_t& bound,
               std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    net::Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int one = 1;
    if (fd.valid()) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.get(), 64) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    bound = ntohs(addr.sin_port);
    out = std::move(fd);
    return true;
}

}  // namespace

std::unique_ptr<Server> Server::start(const ServerOptions& options, std::string& error) {
    if (options.dataDir.empty() || !makeDirs(options.dataDir)) {
        error = "cannot make the data folder " + options.dataDir;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(options);
    impl->lockFile = net::Fd(::open((options.dataDir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!impl->lockFile.valid() || ::flock(impl->lockFile.get(), LOCK_EX | LOCK_NB) != 0) {
        error = "the data folder " + options.dataDir + " is in use by another Service Provider";
        return nullptr;
    }
    if (!impl->service.open(error)) return nullptr;
    if (!options.socketPath.empty() && !listenUnix(options.socketPath, impl->unixListener, error))
        return nullptr;
    if (options.tcp &&
        !listenTcp(options.tcpAddress, options.tcpPort, impl->tcpListener, impl->port, error))
        return nullptr;
    if (::pipe2(impl->wake, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        return nullptr;
    }
    if (!impl->pool.start(options.workers == 0 ? 1 : options.workers)) {
        impl->pool.stop();
        error = "cannot start the worker threads";
        return nullptr;
    }
    Impl* raw = impl.get();
    impl->service.instrumentation().setTimeout(options.ciTimeoutMs);
    impl->service.instrumentation().setSender(
        [raw](std::uint64_t client, std::vector<std::uint8_t>& frame) { return raw->sendTo(client, frame); });
    auto sw = platform::startThread([raw] { raw->sweepLoop(); });
    if (!sw) {
        impl->pool.stop();
        error = "cannot start the subscription thread";
        return nullptr;
    }
    impl->sweeper = std::move(*sw);
    auto t = platform::startThread([raw] { raw->acceptLoop(); });
    if (!t) {
        {
            std::lock_guard lock(impl->sweepMutex);
            impl->sweeping = false;
            impl->sweepCv.notify_all();
        }
        impl->sweeper.join();
        impl->pool.stop();
        error = "cannot start the accepting thread";
        return nullptr;
    }
    impl->acceptor = std::move(*t);
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

std::uint16_t Server::tcpPort() const { return impl_->port; }
Service& Server::service() { return impl_->service; }

void Server::stop() {
    Impl& s = *impl_;
    if (s.stopped) return;
    s.stopped = true;
    const char byte = 1;
    if (::write(s.wake[1], &byte, 1) < 0) {
        // the acceptor also ends when its listeners are shut down
    }
    if (s.acceptor.joinable()) s.acceptor.join();
    {
        std::lock_guard lock(s.sweepMutex);
        s.sweeping = false;
        s.sweepCv.notify_all();
    }
    if (s.sweeper.joinable()) s.sweeper.join();
    std::map<std::uint64_t, ClientEntry> clients;
    {
        std::lock_guard lock(s.clientsMutex);
        clients.swap(s.clients);
    }
    for (auto& [id, e] : clients) net::shutdownBoth(e.client->fd.get());
    for (auto& [id, e] : clients)
        if (e.reader.joinable()) e.reader.join();
    s.pool.stop();
    clients.clear();
    if (!s.options.socketPath.empty() && s.unixListener.valid()) ::unlink(s.options.socketPath.c_str());
    s.unixListener.reset();
    s.tcpListener.reset();
    ::close(s.wake[0]);
    ::close(s.wake[1]);
}

void Server::Impl::acceptLoop() {
    for (;;) {
        pollfd fds[3] = {{wake[0], POLLIN, 0}, {unixListener.get(), POLLIN, 0}, {tcpListener.get(), POLLIN, 0}};
        const int n = ::poll(fds, 3, 1000);
        if (n < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) return;
        if (fds[1].revents & POLLIN) accept(unixListener.get(), true);
        if (fds[2].revents & POLLIN) accept(tcpListener.get(), false);
        reapFinished();
    }
}

void Server::Impl::reapFinished() {
    std::vector<ClientEntry> done;
    {
        std::lock_guard lock(clientsMutex);
        for (auto it = clients.begin(); it != clients.end();) {
            if (it->second.client->finished.load()) {
                done.push_back(std::move(it->second));
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& e : done)
        if (e.reader.joinable()) e.reader.join();
}

void Server::Impl::accept(int listener, bool local) {
    net::Fd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd.valid()) return;
    auto c = std::make_shared<Client>();
    c->info.local = local;
    if (local) {
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
            c->info.hasPeer = true;
            c->info.uid = cred.uid;
            c->info.gid = cred.gid;
        }
    } else {
        int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // A client that stops reading cannot hold a worker for long: its send fails and it is
    // closed.
    timeval limit{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    c->fd = std::move(fd);
    std::lock_guard lock(clientsMutex);
    if (clients.size() >= kMaxClients) return;  // the connection closes at once
    c->info.id = nextClient++;
    auto t = platform::startThread([this, c] { serve(c); });
    if (!t) return;
    clients[c->info.id] = ClientEntry{c, std::move(*t)};
}

void Server::Impl::serve(const std::shared_ptr<Client>& c) {
    FrameHeader h;
    std::vector<std::uint8_t> body;
    bool greeted = false;
    if (readFrame(c->fd.get(), h, body) && h.kind == FrameKind::Hello) {
        dmi::wire::Reader r(body.data(), body.size());
        const std::uint32_t version = r.u32();
        c->info.subscriber = r.text();
        if (!r.failed() && r.atEnd()) {
            dmi::wire::Writer w(FrameKind::HelloReply, h.requestId);
            w.u32(version == dmi::wire::kProtocolVersion ? 0 : 0x208);
            w.u32(dmi::wire::kProtocolVersion);
            // The greeting's answer is the client's first frame: indications come after it.
            std::lock_guard order(publishMutex);
            greeted = c->send(w.finish()) && version == dmi::wire::kProtocolVersion;
            c->greeted.store(greeted);
        }
    }
    while (greeted && readFrame(c->fd.get(), h, body)) {
        if (h.kind != FrameKind::Request) {
            if (h.kind == FrameKind::CiReply) {
                service.instrumentation().onReply(c->info.id, h.requestId, std::move(body));
                body.clear();
                continue;
            }
            break;
        }
        if (body.size() < 8) break;
        pool.post([this, c, id = h.requestId, payload = std::move(body)] {
            dmi::wire::Reader r(payload.data(), payload.size());
            const auto command = static_cast<dmi::wire::Command>(r.u32());
            const std::uint32_t handle = r.u32();
            dmi::wire::Writer w(FrameKind::Reply, id);
            const std::size_t statusAt = w.size();
            w.u32(0);
            const std::size_t outputsAt = w.size();
            const Result result = service.handle(c->info, command, handle, r, w);
            if (result.malformed) {
                net::shutdownBoth(c->fd.get());
                return;
            }
            if (!result.outputs) {
                w.truncate(outputsAt);
                Service::writeNullOutputs(command, w);
            }
            w.patchU32(statusAt, result.status);
            c->send(w.finish());
            // The reply, then the indications of every change made so far.
            publishAnnounced();
        });
        body.clear();
    }
    net::shutdownBoth(c->fd.get());
    service.dropClient(c->info.id);
    c->finished.store(true);
}

}  // namespace dmispd
