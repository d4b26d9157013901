// Hostile peers, both ways: clients that pipeline without reading, hold connections idle, announce
// huge frames or pile up sessions against the SP; an SP that never answers, hangs up or floods
// indications against dmilink. Each bound is one of the server's settings, small here.
#include "sp_fixture.h"

#include "dmi/dmistruct.h"
#include "dmi/wire.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace dmitest;
using dmi::wire::FrameKind;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes request(dmi::wire::Command command, std::uint32_t handle, std::uint32_t id = 1) {
    dmi::wire::Writer w(FrameKind::Request, id);
    w.u32(static_cast<std::uint32_t>(command));
    w.u32(handle);
    return w.finish();
}

// Sends as much as the peer takes without blocking; false once it has taken nothing for `quietMs`.
bool sendWhileTaken(int fd, const Bytes& bytes, int quietMs) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t k = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            at += static_cast<std::size_t>(k);
            continue;
        }
        if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, quietMs) == 0) return false;
    }
    return true;
}

// The peer shut the connection down (true) within `guardMs`, seen without reading what it sent.
bool hungUpUnread(int fd, int guardMs) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, guardMs) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

// Reads until the peer closes (true) or `guardMs` pass without it.
bool closedByPeer(int fd, int guardMs) {
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, guardMs) == 0) return false;
        const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0) return true;
    }
}

int tcpConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The status of the greeting's answer on a fresh connection (-1: closed without one).
long greetingStatus(int fd) {
    dmi::wire::Writer hello(FrameKind::Hello, 0);
    hello.u32(dmi::wire::kProtocolVersion);
    hello.text("bounds");
    std::uint32_t kind = 0;
    Bytes payload;
    if (!rawSend(fd, hello.finish()) || !rawReadFrame(fd, kind, payload) || payload.size() < 4) return -1;
    return payload[0] | payload[1] << 8 | payload[2] << 16;
}

class Bounds : public SpTest {
protected:
    void SetUp() override {
        tune_ = [this](dmispd::ServerOptions& o) {
            o.requestsInFlight = 8;
            o.outputBytes = 256u << 10;
            o.sendTimeoutMs = 500;
            o.greetingMs = 300;
            o.idleMs = 400;
            o.maxClients = 24;
            o.localSlots = 8;
            o.heldInputBytes = 1u << 20;
            o.limits.sessionsPerClient = 4;
            o.limits.registrationsPerClient = 2;
            o.log = [this](const std::string& m) {
                std::lock_guard lock(logMutex_);
                log_.push_back(m);
            };
            if (more_) more_(o);
        };
        SpTest::SetUp();
    }
    // The log says `words` (waiting a while: a client is closed, then logged).
    bool logged(const std::string& words) {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(logMutex_);
                for (const auto& l : log_)
                    if (l.find(words) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::function<void(dmispd::ServerOptions&)> more_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// Item: a client pipelines requests and never reads their answers.
TEST_F(Bounds, AClientThatNeverReadsIsThrottledThenClosedAndOthersGoOn) {
    const int fd = rawConnect(socket_, true);
    ASSERT_GE(fd, 0);
    Bytes burst;
    for (int i = 0; i < 1 << 16; ++i) {
        const Bytes one = request(dmi::wire::Command::GetVersion, 0, static_cast<std::uint32_t>(i + 1));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    // 64 MB of requests: the SP stops reading long before (bounded answers wait for this client).
    bool tookAll = true;
    for (int round = 0; round < 48 && tookAll; ++round) tookAll = sendWhileTaken(fd, burst, 300);
    EXPECT_FALSE(tookAll);
    // Others are served meanwhile.
    DmiErrorStatus s = 0;
    EXPECT_EQ(rowName(h_, 1, s), "one");
    EXPECT_EQ(s, 0u);
    // Its answers do not drain: it is closed.
    EXPECT_TRUE(hungUpUnread(fd, 20000));
    ::close(fd);
    EXPECT_TRUE(logged("was closed: its answers did not drain") || logged("does not take its answers"));
}

// Item: idle connections hold no slot for ever; TCP cannot take the slots kept for local clients.
TEST_F(Bounds, IdleConnectionsAreClosedAndTcpLeavesTheLocalSlots) {
    std::vector<int> idle;
    for (int i = 0; i < 24; ++i) idle.push_back(rawConnect(socket_, false));
    EXPECT_TRUE(closedByPeer(idle.back(), 20000));  // past the slots: refused at once
    EXPECT_TRUE(closedByPeer(idle.front(), 20000));  // no greeting in time
    for (int fd : idle) ::close(fd);
    EXPECT_TRUE(logged("did not greet"));

    // Greeted but without a session: closed when idle.
    const int quiet = rawConnect(socket_, true);
    EXPECT_TRUE(closedByPeer(quiet, 20000));
    ::close(quiet);

    // TCP fills its share (24 - 8 - the test's own local link), then is refused with a status.
    std::vector<int> remote;
    long refused = 0;
    for (int i = 0; i < 17 && refused == 0; ++i) {
        const int fd = tcpConnect(sp_->tcpPort());
        ASSERT_GE(fd, 0);
        const long status = greetingStatus(fd);
        if (status != 0) refused = status;
        remote.push_back(fd);
    }
    EXPECT_EQ(refused, static_cast<long>(DMIERR_RPC_LOW_RESOURCES));
    EXPECT_EQ(remote.size(), 17u);
    // A local client still gets in.
    const int local = rawConnect(socket_, true);
    EXPECT_GE(local, 0);
    ::close(local);
    DmiHandle h = 0;
    EXPECT_EQ(DmiRegister(&h), 0u);
    DmiUnregister(h);
    for (int fd : remote) ::close(fd);
    EXPECT_TRUE(logged("TCP clients are connected"));
}

// Item: a header that announces 8 MB costs only the bytes that arrive; unfinished frames of all
// clients together are capped.
TEST_F(Bounds, UnfinishedFramesHoldOnlyWhatArrivedUpToOneCapForAll) {
    stopSp();
    more_ = [](dmispd::ServerOptions& o) { o.idleMs = 600000; };
    startSp();
    h_ = openSession();
    auto bigFrame = [](std::size_t bodyBytes) {
        Bytes b;
        dmi::wire::putU32(b, dmi::wire::kMaxFrameBody);
        dmi::wire::putU32(b, static_cast<std::uint32_t>(FrameKind::Request));
        dmi::wire::putU32(b, 1);
        b.resize(b.size() + bodyBytes, 0);
        return b;
    };
    // Twelve clients each a few bytes into an 8 MB frame: nothing near 12 x 8 MB is held.
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) {
        const int fd = rawConnect(socket_, true);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(rawSend(fd, bigFrame(100)));
        slow.push_back(fd);
    }
    DmiErrorStatus s = 0;
    EXPECT_EQ(rowName(h_, 2, s), "two");
    for (int fd : slow) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0);  // still open
    }
    // One client sends more than all may hold: it is closed.
    const int greedy = rawConnect(socket_, true);
    sendWhileTaken(greedy, bigFrame(2u << 20), 1000);
    EXPECT_TRUE(closedByPeer(greedy, 20000));
    ::close(greedy);
    for (int fd : slow) ::close(fd);
    EXPECT_TRUE(logged("unfinished frames"));
    EXPECT_EQ(rowName(h_, 3, s), "three");
}

// Item: sessions and registrations per client; TCP clients cannot grow the database without end.
TEST_F(Bounds, SessionsRegistrationsAndRemoteGrowthAreBounded) {
    std::vector<DmiHandle> handles;
    DmiErrorStatus last = 0;
    for (int i = 0; i < 6 && last == 0; ++i) {
        DmiHandle h = 0;
        last = DmiRegister(&h);
        if (last == 0) handles.push_back(h);
    }
    EXPECT_EQ(last, static_cast<DmiErrorStatus>(DMIERR_OUT_OF_MEMORY));
    EXPECT_EQ(handles.size(), 3u);  // with the fixture's own session: four
    for (DmiHandle h : handles) DmiUnregister(h);
    EXPECT_TRUE(logged("sessions per client"));

    const int fd = rawConnect(socket_, true);
    std::vector<std::uint32_t> statuses;
    for (int i = 0; i < 3; ++i) {
        dmi::wire::Writer w(FrameKind::Request, 1);
        w.u32(static_cast<std::uint32_t>(dmi::wire::Command::RegisterCi));
        w.u32(0);
        w.u32(kTestComp);
        DmiAccessData access{kTable, 0};
        DmiAccessDataList list{1, &access};
        w.accessDataList(&list);
        Bytes reply;
        ASSERT_TRUE(rawSend(fd, w.finish()) && rawReadReply(fd, reply));
        statuses.push_back(reply[0] | reply[1] << 8);
    }
    ::close(fd);
    EXPECT_EQ(statuses, (std::vector<std::uint32_t>{0, 0, DMIERR_OUT_OF_MEMORY}));
}

TEST_F(Bounds, RemoteClientsStopAddingAtTheStoredSizeCap) {
    stopSp();
    more_ = [](dmispd::ServerOptions& o) { o.limits.remoteDatabaseBytes = 1; };
    startSp();
    h_ = openSession();
    ConnectionInfo* info = remoteInfo();
    DmiHandle remote = 0;
    ASSERT_EQ(RegisterOverConnection(&remote, info), 0u);
    ReleaseConnectionInfo(info, 0);
    auto addRow = [](DmiHandle h, std::int32_t key) {
        DmiRowData row{kTestComp, kTable, nullptr, intKey(key), nullptr};
        const DmiErrorStatus s = DmiAddRow(h, &row);
        DteFreeAttributeValues(row.keyList, 1);
        return s;
    };
    EXPECT_EQ(addRow(remote, 8), static_cast<DmiErrorStatus>(DMIERR_OUT_OF_MEMORY));
    EXPECT_EQ(addRow(h_, 9), 0u);  // local clients are the machine's own
    DmiUnregister(remote);
}

// ------------------------------------------------------------------ dmilink against a hostile SP

class HostileSp : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DMISPD_SOCKET", socket_.c_str(), 1);
        ::setenv("DMILINK_TIMEOUT_MS", timeout_, 1);  // read when the link opens
        sp_ = std::make_unique<ScriptedSp>(socket_);
        dmi::wire::Writer w(FrameKind::Reply, 0);
        w.u32(0);
        w.u32(0x10001);
        sp_->answerWith(w.finish());
        ASSERT_EQ(DmiRegister(&h_), 0u);
    }
    void TearDown() override {
        ::unsetenv("DMILINK_TIMEOUT_MS");
        sp_.reset();
    }
    const char* timeout_ = "300";
    TempDir dir_;
    std::string socket_ = dir_.path() + "/hostile.sock";
    std::unique_ptr<ScriptedSp> sp_;
    DmiHandle h_ = 0;
};

// The same with calls that would wait a minute.
class PatientLink : public HostileSp {
protected:
    PatientLink() { timeout_ = "60000"; }
};

TEST_F(HostileSp, ACallThatIsNeverAnsweredTimesOut) {
    DmiString* spec = nullptr;
    EXPECT_EQ(DmiGetVersion(h_, &spec, nullptr, nullptr), static_cast<DmiErrorStatus>(DMIERR_RPC_COMM_FAILURE));
    EXPECT_EQ(spec, nullptr);
}

TEST_F(PatientLink, AHangUpFailsEveryWaitingCallAtOnce) {
    std::vector<std::thread> callers;
    std::atomic<int> failed{0};
    for (int i = 0; i < 5; ++i)
        callers.emplace_back([&] {
            if (DmiGetConfig(h_, nullptr) == DMIERR_RPC_COMM_FAILURE) failed++;
        });
    sp_->waitFor(7);  // greeting, register, five requests
    sp_->hangUp();
    for (auto& t : callers) t.join();
    EXPECT_EQ(failed.load(), 5);
}

TEST_F(HostileSp, AFrameAnnouncingEightMegabytesCostsOnlyWhatArrived) {
    const std::size_t before = mallinfo2().uordblks;
    Bytes partial;
    dmi::wire::putU32(partial, dmi::wire::kMaxFrameBody);
    dmi::wire::putU32(partial, static_cast<std::uint32_t>(FrameKind::Indication));
    dmi::wire::putU32(partial, 0);
    partial.resize(partial.size() + 100, 0);
    sp_->push(partial);
    DmiString* spec = nullptr;
    DmiGetVersion(h_, &spec, nullptr, nullptr);  // reads what came, then times out
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + (1u << 20));
}

// Unasked frames wait for their thread; past the cap they are dropped, and the log says so.
std::atomic<bool> holdDelivery{false};
std::atomic<int> delivered{0};
DmiErrorStatus onEvent(DmiUnsigned, DmiNodeAddress*, DmiString*, DmiId, DmiDate*, DmiMultiRowData*) {
    while (holdDelivery.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    delivered++;
    return 0;
}

TEST_F(PatientLink, UnaskedFramesPastTheirByteCapAreDroppedAndLogged) {
    DmiIndicationCallbacks table{};
    table.deliverEvent = onEvent;
    ASSERT_EQ(SetIndicationCallbacks(&table, 0), 0u);
    ASSERT_EQ(StartIndicationDelivery(), 0u);
    holdDelivery = true;
    delivered = 0;
    // A big event indication: code 1, handle 0, sender, language, component, date, rows.
    dmi::wire::Writer w(FrameKind::Indication, 0);
    w.u32(1);
    w.u32(0);
    for (int i = 0; i < 3; ++i) w.text("x");
    w.string(nullptr);
    w.u32(2);
    w.date(nullptr);
    DmiRowData row{};
    DmiAttributeValues values{};
    DmiAttributeData big{};
    big.id = 1;
    std::string filler(1u << 20, 'f');
    big.data.type = DMI_DATATYPE_OCTETSTRING;
    DmiString body{static_cast<std::uint32_t>(filler.size()), filler.data()};
    big.data.value.octetstring = &body;
    values.count = 1;
    values.list = &big;
    row.values = &values;
    DmiMultiRowData rows{1, &row};
    w.multiRowData(&rows);
    const Bytes frame = w.finish();
    // Standard error goes to a file while the frames come.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const std::string logPath = dir_.path() + "/stderr.txt";
    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(logFd, 2);
    for (int i = 0; i < 100; ++i) sp_->push(frame);
    // A call's answer comes after them all: by then every frame was queued or dropped.
    dmi::wire::Writer reply(FrameKind::Reply, 0);
    reply.u32(0);
    reply.u8(0);
    sp_->answerWith(reply.finish());
    EXPECT_EQ(DmiGetConfig(h_, nullptr), 0u);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(logFd);
    holdDelivery = false;
    StopIndicationDelivery();
    SetIndicationCallbacks(nullptr, 0);
    EXPECT_LE(delivered.load(), 65);
    std::FILE* f = std::fopen(logPath.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char text[512] = {};
    std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(text).find("dropped"), std::string::npos) << text;
}

// ------------------------------------------------------------------ who may play the SP

TEST(PrivateSocket, NeitherSideUsesASocketInAFolderOthersMayWrite) {
    TempDir dir;
    const std::string open = dir.path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string socket = open + "/sp.sock";
    dmispd::ServerOptions o;
    o.dataDir = dir.path() + "/data";
    o.socketPath = socket;
    o.tcp = false;
    std::string error;
    EXPECT_EQ(dmispd::Server::start(o, error), nullptr);
    EXPECT_NE(error.find("other users"), std::string::npos) << error;

    // A socket someone else made there is not trusted by the client.
    ScriptedSp impostor(socket);
    ::setenv("DMISPD_SOCKET", socket.c_str(), 1);
    DmiHandle h = 0;
    EXPECT_EQ(DmiRegister(&h), static_cast<DmiErrorStatus>(DMIERR_RPC_ACCESS_DENIED));
    EXPECT_EQ(impostor.received().size(), 0u);
    // dmictl neither.
    std::string said;
    std::FILE* p = ::popen((std::string(DMICTL_PROGRAM) + " --socket " + socket + " list 2>&1; echo \"exit $?\"").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
    ::pclose(p);
    EXPECT_NE(said.find("other users"), std::string::npos) << said;
    EXPECT_NE(said.find("exit 3"), std::string::npos) << said;
    EXPECT_EQ(impostor.received().size(), 0u);
}

}  // namespace
