// dmispd's server: the listeners, the event loops that read and answer the clients, the pool for
// requests that may wait, the delivery of indications and the subscription sweep.
//
// A request is answered on the loop thread that read it unless it may wait (Service::mayWait);
// those go to the fair pool. Each connection belongs to one loop; its frames are written from
// whichever thread has them (Connection::send), so no answer waits for a hand-off.
#include "dmispd/server.h"

#include "endpoint.h"
#include "platform/thread.h"
#include "server/connection.h"
#include "server/event_loop.h"
#include "server/fair_pool.h"
#include "server/listeners.h"
#include "service_support.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dmispd {

using dmi::wire::FrameHeader;
using dmi::wire::FrameKind;
namespace net = dmi::net;

namespace {

// The sender address of indications over the local socket.
constexpr const char* kLocalSender = "localhost";

// The RPC type of a subscription's RPC text.
std::string rpcName(const std::string& text) {
    // Only a text that begins with exactly "ONC" or "onc" counts as onc. Anything else is dce,
    // including "Onc" and an empty text.
    return text.rfind("ONC", 0) == 0 || text.rfind("onc", 0) == 0 ? "onc" : "dce";
}

unsigned loopCount(unsigned asked) {
    if (asked != 0) return asked;
    const unsigned cpus = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and the lower bound turns that
    // into one loop. A machine with 64 processors gets 16. A number asked for explicitly is taken
    // as it is, without these bounds.
    return std::clamp(cpus, 1u, 16u);
}

}  // namespace

// The state shared by the loop threads, the pool's workers and the sweeper. clientsMutex guards
// the client map, the next id and the two counts, and is released before frames go to registered
// connections. publishMutex sets the order of deliveries, and sweepMutex guards the sweeper's
// flag.
struct Server::Impl {
    ServerOptions options;
    Service service;
    // The lock on the data folder belongs to this open descriptor, so it must stay open as long as
    // the service uses the folder.
    net::Fd lockFile;
    net::Fd unixListener;
    net::Fd tcpListener;
    std::uint16_t port = 0;
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::size_t nextLoop = 0;  // round robin, touched by the first loop only
    FairPool pool;
    // One counter handed to all connections, so input held by one client counts together with that
    // of the others.
    std::atomic<std::size_t> heldInput{0};

    std::mutex clientsMutex;
    std::map<std::uint64_t, std::shared_ptr<Connection>> clients;
    // Ids only count upwards and are not given out again, so a frame meant for a client that has
    // left cannot reach a newer one.
    std::uint64_t nextClient = 1;
    std::uint32_t localCount = 0;
    std::uint32_t tcpCount = 0;

    std::thread sweeper;
    std::mutex sweepMutex;
    std::condition_variable sweepCv;
    bool sweeping = true;
    std::mutex publishMutex;  // greetings and deliveries of announced indications, one at a time
    // Lets the destructor call stop() again after an explicit stop without any effect.
    bool stopped = false;

    explicit Impl(const ServerOptions& o) : options(o), service(o.dataDir, o.faults, o.limits) {
        if (options.log) service.setLog(options.log);
        service.setListPageSize(o.listPageSize);
    }

    ConnectionBounds bounds() const {
        return ConnectionBounds{options.requestsInFlight, options.outputBytes, options.sendTimeoutMs, options.heldInputBytes};
    }
    void accept(int listener);
    void refuse(net::Fd fd, const std::string& why);
    bool onFrame(Connection& c, const FrameHeader& h, const std::uint8_t* body, std::size_t size);
    bool greet(Connection& c, const FrameHeader& h, const std::uint8_t* body, std::size_t size);
    // Runs one request and queues its answer; false when it did not decode (the client is closed).
    bool answer(Connection& c, std::uint32_t requestId, const std::uint8_t* payload, std::size_t size);
    bool check(Connection& c, Connection::Clock::time_point now, std::string& why);
    void ended(const std::shared_ptr<Connection>& c, const std::string& why);
    std::vector<std::shared_ptr<Connection>> greetedClients();
    bool sendTo(std::uint64_t client, std::vector<std::uint8_t>& frame);
    // Delivers indications, each once to each recipient: every local client unsolicited
    // (handle 0), and each subscriber its own with the subscriber id as handle over its remote
    // link (one reached only over a local link has the unsolicited copy); a subscription notice
    // to its subscriber alone, over a local link when it has no remote one.
    void publish(const std::vector<Indication>& indications);
    // Delivers what the service announced, in the order of its changes.
    void publishAnnounced();
    void sweepLoop();
};

// Takes a snapshot under the lock and returns shared pointers. The caller can then send without
// holding clientsMutex, and a connection that ends meanwhile stays alive until the snapshot is
// gone.
std::vector<std::shared_ptr<Connection>> Server::Impl::greetedClients() {
    std::vector<std::shared_ptr<Connection>> out;
    std::lock_guard lock(clientsMutex);
    for (auto& [id, c] : clients)
        if (c->greeted() && !c->closing()) out.push_back(c);
    return out;
}

// Returns false when the client has already left, and the frame is then untouched. The lock covers
// just the lookup, so a slow send does not hold up connects and disconnects.
bool Server::Impl::sendTo(std::uint64_t client, std::vector<std::uint8_t>& frame) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(clientsMutex);
        auto it = clients.find(client);
        if (it == clients.end()) return false;
        c = it->second;
    }
    return c->send(std::move(frame));
}

void Server::Impl::publish(const std::vector<Indication>& indications) {
    if (indications.empty()) return;
    // One snapshot serves the whole batch; a client that greets after this point receives none of
    // these indications.
    const auto all = greetedClients();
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
        // A notice about one subscription is that subscriber's alone; every other indication
        // reaches each local client unsolicited.
        const bool unsolicited = !ind.target;
        if (unsolicited) {
            const std::vector<std::uint8_t> local = frameFor(0, kLocalSender, "local", "ncalrpc");
            for (const auto& c : all)
                if (c->info().local) c->send(local);
        }
        const std::string sender = options.tcpAddress + ":" + std::to_string(port);
        for (const Subscriber& s : service.recipients(ind)) {
            // The subscriber's remote link, else any link of that process.
            std::shared_ptr<Connection> to;
            // The first matching link is kept until a remote one turns up: if a process has a
            // local link and then a TCP link, the TCP link is chosen. Further remote links do not
            // replace the first. An empty address matches no connection.
            for (const auto& c : all) {
                if (c->info().subscriber != s.address || s.address.empty()) continue;
                if (!to || (to->info().local && !c->info().local)) to = c;
            }
            if (!to) {
                // A subscriber without any link counts as a failed delivery, just like a send that
                // fails.
                service.deliveryFailed(s);
                continue;
            }
            if (to->info().local && unsolicited) {
                service.deliverySucceeded(s);  // it came with the local clients' copy
                continue;
            }
            // The sender as the link it goes over names this SP.
            auto frame = to->info().local ? frameFor(s.id, kLocalSender, "local", "ncalrpc")
                                          : frameFor(s.id, sender.c_str(), rpcName(s.rpc), s.transport);
            // Success means that the connection accepted the frame, not that the subscriber has
            // read it.
            if (to->send(std::move(frame)))
                service.deliverySucceeded(s);
            else
                service.deliveryFailed(s);
        }
    }
}

void Server::Impl::publishAnnounced() {
    if (!service.anyAnnounced()) return;
    // The lock is taken before the announced indications are. Taken the other way round, two
    // threads could each hold a batch and send the later changes first. The test above needs no
    // such order and spares the lock when there is nothing to deliver.
    std::lock_guard order(publishMutex);
    publish(service.takeAnnounced());
}

void Server::Impl::sweepLoop() {
    std::unique_lock lock(sweepMutex);
    while (sweeping) {
        // A setting of 0 means one second. The wait can also end early, which just brings the next
        // sweep forward.
        sweepCv.wait_for(lock, std::chrono::milliseconds(options.sweepMs == 0 ? 1000 : options.sweepMs));
        if (!sweeping) break;
        // The sweep and its deliveries run unlocked, so stop() can clear the flag while they are
        // busy. The flag is tested again once the lock is back.
        lock.unlock();
        service.sweepSubscriptions(support::nowAsDmiDate());
        publishAnnounced();
        lock.lock();
    }
}

// Called by accept while it holds clientsMutex, so it must not block: the send is tried once with
// MSG_DONTWAIT, and its failure is accepted. The descriptor is taken over by value, so the
// connection ends with this call.
void Server::Impl::refuse(net::Fd fd, const std::string& why) {
    // The client's first frame says why: its greeting's answer with "RPC Low Resources".
    dmi::wire::Writer w(FrameKind::HelloReply, 0);
    w.u32(DMIERR_RPC_LOW_RESOURCES);
    w.u32(dmi::wire::kProtocolVersion);
    const auto& frame = w.finish();
    if (::send(fd.get(), frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        // the client sees its connection closed
    }
    service.log("a connection was refused: " + why);
}

// Runs on the first loop's thread and takes all waiting connections. It ends when accept4 gives no
// descriptor, which is why the listeners have to be non-blocking.
void Server::Impl::accept(int listener) {
    const bool local = listener == unixListener.get();
    for (;;) {
        net::Fd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.valid()) return;
        ClientInfo info;
        info.local = local;
        if (local) {
            ucred cred{};
            socklen_t len = sizeof cred;
            // The kernel reports which user is at the other end of a local socket. hasPeer is set
            // only when that worked, so uid and gid mean something only together with it.
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
                info.hasPeer = true;
                info.uid = cred.uid;
                info.gid = cred.gid;
            }
        } else {
            // Sends small frames at once, without waiting to join them with later ones.
            int one = 1;
            ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        std::shared_ptr<Connection> c;
        EventLoop* loop = loops[nextLoop++ % loops.size()].get();
        {
            std::lock_guard lock(clientsMutex);
            const std::uint32_t total = localCount + tcpCount;
            // Some places are kept for local clients. With 100 clients allowed and 10 local slots,
            // TCP gets at most 90, while local clients may fill all 100. The comparison avoids a
            // wrap when the slots exceed the total; TCP then has no room.
            const std::uint32_t tcpRoom = options.maxClients > options.localSlots ? options.maxClients - options.localSlots : 0;
            if (total >= options.maxClients || (!local && tcpCount >= tcpRoom)) {
                const std::string why = local ? std::to_string(total) + " clients are connected (at most " +
                                                    std::to_string(options.maxClients) + ")"
                                              : std::to_string(tcpCount) + " TCP clients are connected (at most " +
                                                    std::to_string(tcpRoom) + ", the rest kept for the local socket)";
                refuse(std::move(fd), why);
                continue;
            }
            // The id is set before the connection is built from info. The limit test, the id, the
            // map entry and the count share one lock, so they always agree.
            info.id = nextClient++;
            c = std::make_shared<Connection>(std::move(fd), info, loop->epollFd(), bounds(), heldInput);
            clients[info.id] = c;
            (local ? localCount : tcpCount)++;
        }
        // Handed to the loop only after it is in the map. Otherwise the connection could end
        // before it was registered, and its entry and count would stay behind.
        loop->adopt(std::move(c));
    }
}

// The first frame has to be a Hello that holds a version and the subscriber address and nothing
// after them. Any other frame returns false without an answer.
bool Server::Impl::greet(Connection& c, const FrameHeader& h, const std::uint8_t* body, std::size_t size) {
    if (h.kind != FrameKind::Hello) return false;
    dmi::wire::Reader r(body, size);
    const std::uint32_t version = r.u32();
    c.info().subscriber = r.text();
    if (r.failed() || !r.atEnd()) return false;
    dmi::wire::Writer w(FrameKind::HelloReply, h.requestId);
    // The reply carries this server's protocol version in both cases, so a client with a different
    // version learns which one is spoken here before it is turned away.
    w.u32(version == dmi::wire::kProtocolVersion ? 0 : 0x208);
    w.u32(dmi::wire::kProtocolVersion);
    if (version != dmi::wire::kProtocolVersion) {
        c.send(std::move(w.finish()));
        return false;
    }
    // The greeting's answer is the client's first frame: indications come after it.
    std::lock_guard order(publishMutex);
    // Under publishMutex no delivery can fall between the queued reply and setGreeted. A publisher
    // either took its snapshot before and leaves this client out, or finds it greeted with the
    // reply already queued.
    if (!c.send(std::move(w.finish()))) return false;
    c.setGreeted();
    return true;
}

// Runs on a loop thread or a pool worker. The frame is written in one pass: a status word is
// reserved, the service adds its outputs behind it, and the status is patched in once it is known.
bool Server::Impl::answer(Connection& c, std::uint32_t requestId, const std::uint8_t* payload, std::size_t size) {
    dmi::wire::Reader r(payload, size);
    const auto command = static_cast<dmi::wire::Command>(r.u32());
    const std::uint32_t handle = r.u32();
    dmi::wire::Writer w(FrameKind::Reply, requestId);
    const std::size_t statusAt = w.size();
    w.u32(0);
    const std::size_t outputsAt = w.size();
    const Result result = service.handle(c.info(), command, handle, r, w);
    // Nothing is sent back for a request that does not decode; the half-built reply is dropped and
    // the connection closed.
    if (result.malformed) {
        c.close("it sent a request that does not decode");
        return false;
    }
    // The service may have written part of its outputs before it failed. They are cut off and
    // replaced by the command's null outputs, so a client can decode the reply in the same way
    // whatever the status.
    if (!result.outputs) {
        w.truncate(outputsAt);
        Service::writeNullOutputs(command, w);
    }
    w.patchU32(statusAt, result.status);
    // The result is ignored on purpose here: even if this client is gone, its request may have
    // changed something that others must hear about.
    c.send(std::move(w.finish()));
    // The answer, then the indications of every change made so far.
    publishAnnounced();
    return true;
}

// Runs on the connection's loop thread. Until the greeting has succeeded, each frame goes to
// greet, so no request can run before it.
bool Server::Impl::onFrame(Connection& c, const FrameHeader& h, const std::uint8_t* body, std::size_t size) {
    if (!c.greeted()) return greet(c, h, body, size);
    if (h.kind == FrameKind::CiReply) {
        // An instrumentation's reply is matched by client id and request id. It is passed on
        // directly, without the pool, because a worker there may be the one waiting for it.
        service.instrumentation().onReply(c.info().id, h.requestId, std::vector<std::uint8_t>(body, body + size));
        return true;
    }
    // A request starts with two 32-bit words, the command and the handle. The size test also
    // protects the body + 8 and size - 8 below.
    if (h.kind != FrameKind::Request || size < 8) return false;
    // Counted before the request is run or queued, so that check does not take a client with a
    // waiting request for an idle one. Both paths below must end with requestDone.
    c.requestStarted();
    dmi::wire::Reader head(body, size);
    const auto command = static_cast<dmi::wire::Command>(head.u32());
    if (!service.mayWait(command, body + 8, size - 8)) {
        const bool decoded = answer(c, h.requestId, body, size);
        c.requestDone();
        return decoded;
    }
    // The job may run after this call has returned, so it owns a copy of the body and a shared
    // pointer that keeps the connection alive. The result of answer is not needed there, as answer
    // closes a client whose request does not decode.
    pool.post(c.info().id, [this, conn = c.shared_from_this(), id = h.requestId,
                            payload = std::vector<std::uint8_t>(body, body + size)] {
        answer(*conn, id, payload.data(), payload.size());
        conn->requestDone();
    });
    return true;
}

// Returns false with a reason when the connection should end: no greeting in time, idle too long,
// or answers that do not drain.
bool Server::Impl::check(Connection& c, Connection::Clock::time_point now, std::string& why) {
    using std::chrono::milliseconds;
    if (!c.greeted() && now - c.accepted() > milliseconds(options.greetingMs)) {
        why = "it did not greet within " + std::to_string(options.greetingMs) + " ms";
        return false;
    }
    // Idle time counts only for a client with no request running, no output waiting and no state
    // held in the service. An idleMs of 0 switches this limit off.
    if (c.greeted() && options.idleMs != 0 && c.inFlight() == 0 && now - c.lastActivity() > milliseconds(options.idleMs) &&
        !c.hasOutput() && !service.holdsState(c.info().id)) {
        why = "it was idle for " + std::to_string(options.idleMs) + " ms without a session";
        return false;
    }
    if (c.stalled(now)) {
        why = "its answers did not drain for " + std::to_string(options.sendTimeoutMs) + " ms";
        return false;
    }
    return true;
}

void Server::Impl::ended(const std::shared_ptr<Connection>& c, const std::string& why) {
    {
        std::lock_guard lock(clientsMutex);
        // The count goes down only if the entry was really there, so a second call for the same
        // client cannot lower it twice.
        if (clients.erase(c->info().id) > 0) (c->info().local ? localCount : tcpCount)--;
    }
    // Comes after the entry is removed, so sendTo no longer finds the client while the service
    // lets go of what it held for it. It runs outside clientsMutex.
    service.dropClient(c->info().id);
    if (!why.empty() && why != "the Service Provider stops")
        service.log("client " + std::to_string(c->info().id) + " was closed: " + why);
}

// The first variable that is set and not empty wins. DMISPD_DATA is used as it stands, while the
// others are base folders: an XDG_DATA_HOME of /data gives /data/velt2/dmispd.
std::string defaultDataDir() {
    if (const char* d = std::getenv("DMISPD_DATA"); d != nullptr && *d != '\0') return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && *x != '\0')
        return std::string(x) + "/velt2/dmispd";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/.local/share/velt2/dmispd";
}

// The order matters: the folder is locked before the service opens its data and before any
// listener is made, and clients are accepted only once the pool and the loops are running. On
// failure it returns null and error says why.
std::unique_ptr<Server> Server::start(const ServerOptions& options, std::string& error) {
    if (options.dataDir.empty() || !makeDirs(options.dataDir)) {
        error = "cannot make the data folder " + options.dataDir;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(options);
    impl->lockFile = net::Fd(::open((options.dataDir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // LOCK_NB makes a second process fail at once instead of waiting. The lock goes with the
    // process, so a lock file left behind does not prevent the next start.
    if (!impl->lockFile.valid() || ::flock(impl->lockFile.get(), LOCK_EX | LOCK_NB) != 0) {
        error = "the data folder " + options.dataDir + " is in use by another Service Provider";
        return nullptr;
    }
    if (!impl->service.open(error)) return nullptr;
    if (!options.socketPath.empty() && !listenUnix(options.socketPath, impl->unixListener, error)) return nullptr;
    if (options.tcp && !listenTcp(options.tcpAddress, options.tcpPort, impl->tcpListener, impl->port, error))
        return nullptr;
    // The callbacks keep this plain pointer. It stays valid when the unique_ptr is moved into the
    // Server, since the Impl itself does not move, but the threads must end before the Impl does.
    Impl* raw = impl.get();
    impl->service.instrumentation().setTimeout(options.ciTimeoutMs);
    impl->service.instrumentation().setSender(
        [raw](std::uint64_t client, std::vector<std::uint8_t>& frame) { return raw->sendTo(client, frame); });
    if (!impl->pool.start(options.workers == 0 ? 1 : options.workers)) {
        error = "cannot start the worker threads";
        return nullptr;
    }
    const EventLoop::Handlers handlers{
        [raw](int listener) { raw->accept(listener); },
        [raw](Connection& c, const FrameHeader& h, const std::uint8_t* b, std::size_t n) { return raw->onFrame(c, h, b, n); },
        [raw](Connection& c, Connection::Clock::time_point now, std::string& why) { return raw->check(c, now, why); },
        [raw](const std::shared_ptr<Connection>& c, const std::string& why) { raw->ended(c, why); }};
    // All loops get the same handlers, so these can run on several threads at once.
    for (unsigned i = 0; i < loopCount(options.ioThreads); ++i) {
        impl->loops.push_back(std::make_unique<EventLoop>());
        if (!impl->loops.back()->start(handlers, error)) return nullptr;
    }
    // Both listeners go to the first loop, so accept runs on one thread only and nextLoop needs no
    // lock. A listener that was not opened is skipped.
    for (const net::Fd* l : {&impl->unixListener, &impl->tcpListener}) {
        if (!l->valid()) continue;
        ::fcntl(l->get(), F_SETFL, ::fcntl(l->get(), F_GETFL) | O_NONBLOCK);
        if (!impl->loops.front()->listen(l->get())) {
            error = std::string("cannot watch a listener: ") + std::strerror(errno);
            return nullptr;
        }
    }
    auto sw = platform::startThread([raw] { raw->sweepLoop(); });
    if (!sw) {
        error = "cannot start the subscription thread";
        return nullptr;
    }
    impl->sweeper = std::move(*sw);
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() { stop(); }

std::uint16_t Server::tcpPort() const { return impl_->port; }
Service& Server::service() { return impl_->service; }

// The sweeper ends first, then the loops, then the pool. After that no thread of the server is
// left to use what is released below.
void Server::stop() {
    Impl& s = *impl_;
    if (s.stopped) return;
    s.stopped = true;
    {
        std::lock_guard lock(s.sweepMutex);
        // Changed under the sweeper's mutex; otherwise the sweeper could test the flag, miss the
        // notification and sleep through a full interval before the join returns.
        s.sweeping = false;
        s.sweepCv.notify_all();
    }
    if (s.sweeper.joinable()) s.sweeper.join();
    // Ending the connections fails the instrumentation calls that wait for them, so the pool's
    // jobs end too.
    for (auto& loop : s.loops) loop->stop();
    s.pool.stop();
    // The loops are destroyed only after the pool has stopped, because connections were given a
    // loop's epoll descriptor and pool jobs may send on them until then.
    s.loops.clear();
    // The socket's path is removed only if this server was listening on it.
    if (!s.options.socketPath.empty() && s.unixListener.valid()) ::unlink(s.options.socketPath.c_str());
    s.unixListener.reset();
    s.tcpListener.reset();
}

}  // namespace dmispd
