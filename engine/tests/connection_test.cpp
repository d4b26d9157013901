// The engine's connections: numbering, local and remote rules, failed connects, closing while
// cells and scans hold them, the session registry, and install and uninstall on the SP.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run/command_cell.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "dmispd/server.h"
#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "engine/dte_install.h"
#include "platform/timing.h"
#include "connections/session_registry.h"
#include "startup/startup_steps.h"
#include "tel/tel_command.h"

namespace {

// A Service Provider on a private socket and a free TCP port of 127.0.0.1, one for the suite.
class ConnectionSp {
public:
    // Leaves the server null and a text in error when something fails, since a constructor cannot
    // use the fatal gtest assertions. The fixture's SetUp checks for this before each test.
    ConnectionSp()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "engine-conn-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer with a
        // terminating zero and not the string's constant text.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        folder = buffer.data();
        socket = folder + "/sp.sock";
        dmispd::ServerOptions options;
        options.dataDir = folder + "/data";
        options.socketPath = socket;
        options.tcp = true;
        // Port 0 lets the system pick a free port; remoteTarget() asks the server which one it
        // got.
        options.tcpPort = 0;
        server = dmispd::Server::start(options, error);
    }
    // The server is stopped before its folder goes, because its data and its socket are inside.
    // The error code overload keeps a failed removal from throwing out of the destructor.
    ~ConnectionSp()
    {
        if (server) {
            server->stop();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Needs a running server, as the port is read from it.
    std::string remoteTarget() const { return "127.0.0.1:" + std::to_string(server->tcpPort()); }

    std::string folder;
    std::string socket;
    std::string error;
    std::unique_ptr<dmispd::Server> server;
};

// Shared by all tests of a suite and null between suites.
ConnectionSp* sp = nullptr;

// LocalRules derives from this class, so gtest runs the suite set-up and tear-down for it as well
// and it gets a server of its own.
class Connections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sp = new ConnectionSp; }
    static void TearDownTestSuite()
    {
        delete sp;
        sp = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sp->server != nullptr) << sp->error;
        ::setenv("DMISPD_SOCKET", sp->socket.c_str(), 1);
    }
    void TearDown() override
    {
        // Must happen while the server still runs, since closing a connection unregisters its
        // session there.
        DteCloseAllConnections();
        DteDestroySessions();
    }

    DteConnection* openLocal() { return DteOpenConnection("here", "local", ""); }
    DteConnection* openRemote() { return DteOpenConnection(sp->remoteTarget().c_str(), "dce", "ncacn_ip_tcp"); }
};

// True when the SP still knows the session handle.
bool sessionAlive(DmiHandle handle)
{
    // The language is of no interest; the call serves as a harmless request that needs a valid
    // handle. The reply string still has to be released.
    DmiString* language = nullptr;
    const DmiErrorStatus status = DmiGetConfig(handle, &language);
    ReleaseDmiString(language, 0);
    return status == 0;
}

// A missing string gives 0xFFFFFFFF, so it cannot be mistaken for a string that is there with size
// 0.
std::uint32_t sizeOf(const DmiString* s) { return s != nullptr ? s->size : 0xFFFFFFFFu; }

TEST_F(Connections, LocalAndRemoteConnectionsAreNumberedInOrder)
{
    DteConnection* local = openLocal();
    ASSERT_NE(local, nullptr);
    DteConnection* remote = openRemote();
    ASSERT_NE(remote, nullptr) << "over TCP on 127.0.0.1";
    EXPECT_EQ(DteConnectionNumber(local), 1u);
    EXPECT_EQ(DteConnectionNumber(remote), 2u);
    EXPECT_EQ(DteConnectionByNumber(1), local);
    EXPECT_EQ(DteConnectionByNumber(2), remote);
    EXPECT_EQ(DteConnectionByNumber(0), nullptr);
    EXPECT_EQ(DteConnectionByNumber(3), nullptr);
    EXPECT_EQ(DteIsLocalConnection(local), 1);
    EXPECT_EQ(DteIsLocalConnection(remote), 0);
    EXPECT_EQ(DteGetConnectionStatus(local), 0u);
    EXPECT_NE(DteGetConnectionHandle(local), 0u);
    EXPECT_NE(DteGetConnectionHandle(remote), 0u);
    EXPECT_TRUE(sessionAlive(DteGetConnectionHandle(local)));
    EXPECT_TRUE(sessionAlive(DteGetConnectionHandle(remote)));
    EXPECT_EQ(DteGetConnectionTarget(local), "here") << "the names as given";
    EXPECT_EQ(DteGetConnectionRpcType(remote), "dce");
    EXPECT_EQ(DteGetConnectionTransport(remote), "ncacn_ip_tcp");
    EXPECT_EQ(DteNextLocalConnection(nullptr), local);
    EXPECT_EQ(DteNextLocalConnection(local), nullptr);
    EXPECT_EQ(local->scanState.load(), kDteScanDone)
        << "no engine runs the scan: its start settles the state, so no reader waits for it";
    EXPECT_EQ(local->scanBusy.load(), 0u);
}

// One case of the rule that decides whether a connection is local. The three texts go into the
// open call, and the two sizes say what must be left of target and transport in the node address.
struct LocalRule {
    const char* name;
    const char* target;
    const char* rpcType;
    const char* transport;
    std::uint32_t sentTarget;     // sizes of the strings sent
    std::uint32_t sentTransport;
};

class LocalRules : public Connections, public ::testing::WithParamInterface<LocalRule> {};

TEST_P(LocalRules, LocalConnectionsSendNoTarget)
{
    const LocalRule& rule = GetParam();
    DteConnection* c = DteOpenConnection(rule.target, rule.rpcType, rule.transport);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->local, 1);
    EXPECT_EQ(sizeOf(c->nodeAddress.target), rule.sentTarget);
    EXPECT_EQ(sizeOf(c->nodeAddress.transport), rule.sentTransport);
    // The sizes count the terminating zero, so "dce" has size 4 and "NCALRPC" size 8. The names as
    // given remain readable, even when an empty target is sent.
    EXPECT_EQ(sizeOf(c->nodeAddress.rpcType), std::strlen(rule.rpcType) + 1);
    EXPECT_EQ(DteGetConnectionTarget(c), rule.target);
    EXPECT_TRUE(sessionAlive(DteGetConnectionHandle(c)));
}

// Either the transport or the RPC type can make a connection local, whatever the case of its
// letters. With the local RPC type the transport is sent empty too, which is why "ncacn_ip_tcp" is
// expected with size 0.
INSTANTIATE_TEST_SUITE_P(Rules, LocalRules,
                         ::testing::Values(LocalRule{"NcalrpcInCapitals", "far-away", "dce", "NCALRPC", 0, 8},
                                           LocalRule{"LocalInCapitals", "far-away", "LOCAL", "ncacn_ip_tcp", 0, 0},
                                           LocalRule{"EmptyTarget", "", "local", "", 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Connections, FailedConnectGivesNoConnection)
{
    // Relies on nothing listening on port 1 of this machine, so that the connect is refused.
    EXPECT_EQ(DteOpenConnection("127.0.0.1:1", "dce", "ncacn_ip_tcp"), nullptr);
    EXPECT_EQ(DteOpenConnection("", "dce", "ncacn_ip_tcp"), nullptr) << "a remote connection needs a target";
    EXPECT_EQ(DteOpenConnection(nullptr, "local", ""), nullptr);
    EXPECT_EQ(DteConnectionByNumber(1), nullptr);

    // Constructing differs from opening: it returns an object even when the connect fails, with
    // the failure kept in its status. It is not in the connection list, so the test has to destroy
    // it itself.
    DteConnection* never = DteConstructConnection(nullptr, "local", "", 0);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(DteGetConnectionStatus(never), kDteNotConnected);
    EXPECT_EQ(DteGetConnectionHandle(never), 0u);
    EXPECT_EQ(DteGetConnectionTarget(never), "");
    DteDestroyConnection(never);
}

TEST_F(Connections, ClosingRenumbersAndCommandsBoundToTheClosedOneFail)
{
    DteConnection* first = openLocal();
    DteConnection* second = openRemote();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::uint32_t firstId = DteConnectionId(first);
    const DmiHandle firstHandle = DteGetConnectionHandle(first);

    DteTelCommand* boundToFirst = DteNewTelCommand();
    boundToFirst->connectionNumber = 1;
    boundToFirst->connectionId = firstId;
    DteTelCommand* byNumberOnly = DteNewTelCommand();
    byNumberOnly->connectionNumber = 1;

    DteCloseConnection(first);
    DteCloseConnection(first);  // no longer open: nothing
    EXPECT_EQ(DteConnectionNumber(second), 1u) << "the former connection 2 is number 1";
    EXPECT_EQ(DteConnectionByNumber(2), nullptr);
    EXPECT_EQ(DteConnectionById(firstId), nullptr);
    EXPECT_FALSE(sessionAlive(firstHandle)) << "closing unregisters the session";

    EXPECT_FALSE(DteResolveCommandConnection(boundToFirst)) << "never sent to the SP now numbered 1";
    EXPECT_FALSE(DteResolveCommandConnection(byNumberOnly)) << "a record bound to no connection goes nowhere";
    DteBindTelRecords(byNumberOnly);
    DteConnectionRef bound = DteResolveCommandConnection(byNumberOnly);
    EXPECT_EQ(bound.get(), second) << "binding takes the connection the number names now";
    DteBindTelRecords(boundToFirst);
    EXPECT_EQ(boundToFirst->connectionId, firstId) << "a bound record keeps its connection";
    DteFreeTelCommands(boundToFirst, 1);
    DteFreeTelCommands(byNumberOnly, 1);
}

TEST_F(Connections, ACellKeepsItsConnectionUntilItIsDeleted)
{
    DteConnection* c = openLocal();
    ASSERT_NE(c, nullptr);
    const DmiHandle handle = DteGetConnectionHandle(c);
    DteTelCommand* records = DteNewTelCommand();
    records->connectionNumber = 1;
    records->connectionId = DteConnectionId(c);
    DteCommandCell* cell = DteCreateCell(nullptr, records);
    // The cell now holds a counted reference. That keeps c valid for the calls after the close,
    // and the session stays registered for as long as it is held.
    cell->connection = DteResolveCommandConnection(records);
    ASSERT_EQ(cell->connection.get(), c);

    DteCloseConnection(c);
    EXPECT_EQ(DteIsConnectionOpen(c), 0);
    EXPECT_EQ(DteConnectionNumber(c), 0u);
    // The command that was running still has its connection, names and session.
    EXPECT_EQ(DteGetConnectionHandle(cell->connection.get()), handle);
    EXPECT_STREQ(DteConnectionTargetText(cell->connection.get()), "here");
    EXPECT_TRUE(sessionAlive(handle));
    // A command issued after the close does not find it.
    EXPECT_FALSE(DteResolveCommandConnection(records));

    // Deleting the cell drops its reference but leaves the records to the test, which frees them
    // below.
    DteResetCell(cell, kDteResetDelete);
    EXPECT_FALSE(sessionAlive(handle)) << "the last reference unregisters the session";
    DteFreeTelCommands(records, 1);
}

TEST_F(Connections, ClosingWaitsForARunningBrowseScanToStop)
{
    platform::TimingProfile quick;
    // Shortens the waits inside the close; the override lasts until the end of the test.
    quick.pollMs = 1;
    quick.disconnectSettleMs = 1;
    platform::TimingOverride faster(quick);
    DteConnection* c = openLocal();
    ASSERT_NE(c, nullptr);
    // Set before the thread starts, so the close cannot find the connection idle and return too
    // early.
    c->scanBusy.store(1);  // a scan runs
    std::atomic<bool> scanSawStop{false};
    std::thread scan([c, &scanSawStop] {
        // The close asks the scan to stop by setting the failed state, and the thread spins until
        // it sees that.
        while (c->scanState.load() != kDteScanFailed) {
            std::this_thread::yield();
        }
        // Recorded before scanBusy is cleared, since the close may return as soon as it reads 0.
        // Clearing it must also be the thread's last use of c, which may be gone after that.
        scanSawStop.store(true);
        c->scanBusy.store(0);
    });
    DteCloseConnection(c);
    // Checked before the join, because after the join the flag would be true however early the
    // close had returned.
    EXPECT_TRUE(scanSawStop.load()) << "the close returned only after the scan stopped";
    scan.join();
}

TEST_F(Connections, NamesReadFromTwoThreadsAreOwnCopies)
{
    // The name is too long for the small-string buffers of the usual standard libraries, so each
    // copy has its own heap memory and a shared buffer would be easier to notice.
    DteConnection* c = DteOpenConnection("a-rather-long-target-name-for-copies", "local", "");
    ASSERT_NE(c, nullptr);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        // The threads only count mismatches; the main thread checks the total after joining them.
        // Each round reads the name twice and also takes and drops a counted reference.
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const std::string first = DteGetConnectionTarget(c);
                const std::string second = DteGetConnectionTarget(c);
                DteConnectionRef held = DteAcquireConnectionByNumber(1);
                if (first != "a-rather-long-target-name-for-copies" || first != second || held.get() != c) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(Connections, SameNodeComparesAllThreeTextsWithoutCase)
{
    DteConnection* c = DteOpenConnection("Node7", "local", "");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(DteSameNode(c, "NODE7", "LOCAL", ""), 1);
    EXPECT_EQ(DteSameNode(c, "node8", "local", ""), 0);
    EXPECT_EQ(DteSameNode(c, "node7", "local", "tcp"), 0);
    // A null text matches nothing, and a null connection is the same node as none.
    EXPECT_EQ(DteSameNode(c, nullptr, "local", ""), 0);
    EXPECT_EQ(DteSameNode(nullptr, "node7", "local", ""), 0);
}

TEST_F(Connections, SessionRegistryFindsAndClosesTheMatchingSession)
{
    // Appended first, so that a search has another session to pass before it reaches the matching
    // one.
    DteConnection* other = DteConstructConnection("elsewhere", "local", "", 0);
    DteConnection* session = DteConstructConnection("Here", "local", "", 0);
    ASSERT_NE(session, nullptr);
    const DmiHandle handle = DteGetConnectionHandle(session);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(DteRegistryAppend(other, kDteSessionRegistering), kDteSuccess);
    ASSERT_EQ(DteRegistryAppend(session, kDteSessionRegistering), kDteSuccess);
    // Both sessions are still being registered here, so even an exact match is not handed out.
    EXPECT_EQ(DteRegistryClaimMatch("here", "local", ""), nullptr) << "sessions being registered are passed";
    DteRegistrySetState(other, kDteSessionRegistered);
    DteRegistrySetState(session, kDteSessionRegistered);
    EXPECT_EQ(DteConnectionNumber(session), 0u) << "sessions are not in the connection list";

    EXPECT_EQ(DteRegistryClaimMatch("nowhere", "local", ""), nullptr);
    EXPECT_EQ(DteRegistryState(other), kDteSessionRegistered);
    // The match comes back in the examined state, which marks it as claimed by this caller. A
    // session that was looked at and did not match returns to registered.
    DteConnection* match = DteRegistryClaimMatch("HERE", "Local", "");
    ASSERT_EQ(match, session);
    EXPECT_EQ(DteRegistryState(session), kDteSessionExamined);
    EXPECT_EQ(DteRegistryState(other), kDteSessionRegistered) << "examined and put back";

    // With 0 as second argument the real handle is unregistered: the status becomes 0 and the
    // stored handle is cleared. The entry stays in the registry until it is removed below.
    DteUnregisterSession(match, 0);
    EXPECT_EQ(DteGetConnectionStatus(match), 0u);
    EXPECT_EQ(DteGetConnectionHandle(match), 0u);
    EXPECT_FALSE(sessionAlive(handle));
    DteRegistryRemove(match);
    EXPECT_EQ(DteSessionCount(), 1u);

    // A session whose connect failed is registered all the same, and shut-down destroys it.
    ASSERT_EQ(DteRegistryAppend(DteConstructConnection("127.0.0.1:1", "dce", "tcp", 0), kDteSessionRegistered),
              kDteSuccess);
    // One session was left after the removal and the failed one was added, which makes two.
    EXPECT_EQ(DteSessionCount(), 2u);
    DteDestroySessions();
    EXPECT_EQ(DteSessionCount(), 0u);
}

TEST_F(Connections, UnregisterWithTheInvalidMarkerKeepsTheHandle)
{
    DteConnection* session = DteConstructConnection("", "local", "", 0);
    const DmiHandle handle = DteGetConnectionHandle(session);
    // With 1 as second argument the Service Provider refuses the call. The status shows the
    // failure, and the stored handle must survive so that the session can still be ended later.
    DteUnregisterSession(session, 1);
    EXPECT_NE(DteGetConnectionStatus(session), 0u);
    EXPECT_EQ(DteGetConnectionHandle(session), handle);
    EXPECT_TRUE(sessionAlive(handle));
    DteDestroyConnection(session);
    EXPECT_FALSE(sessionAlive(handle)) << "destroying it unregisters the real handle";
}

TEST_F(Connections, RpcTypeAndTransportLists)
{
    const DmiStringList* types = DteListRpcTypes();
    ASSERT_NE(types, nullptr);
    ASSERT_GE(types->count, 1u);
    bool hasLocal = false;
    for (std::uint32_t i = 0; i < types->count; ++i) {
        hasLocal = hasLocal || DteDmiStringEqualsText("local", types->list[i], 0) == 1;
    }
    EXPECT_TRUE(hasLocal);
    // The reply of the first list is used as it came, since its entries are the strings the second
    // call expects.
    const DmiStringList* transports = DteListTransports(types->list[0]);
    ASSERT_NE(transports, nullptr);
    EXPECT_GE(transports->count, 1u);
    DmiString* unknown = nullptr;
    DteSetDmiStringText(&unknown, "no-such-rpc");
    EXPECT_EQ(DteListTransports(unknown), nullptr) << "a failing call gives no list";
    DteFreeDmiString(unknown);
    // After this call the pointer in types must not be read any more, because the list behind it
    // has been replaced.
    EXPECT_NE(DteListRpcTypes(), nullptr) << "each call replaces the list it gave before";
    DteReleaseClientLists();  // as shut-down does
}

// Stands in for the database lookup and knows component 5 only, which gives the test one component
// that is found and one that is not.
bool tinyFacts(DteHandle, DmiId componentId, DteComponentFacts& facts)
{
    if (componentId != 5) {
        return false;
    }
    facts.hasPath = true;
    facts.path = "/mifs/tiny.mif";
    facts.hasName = true;
    facts.name = "Tiny";
    facts.groupCount = 3;
    return true;
}

TEST_F(Connections, AddedStepKeepsTheComponentPathOfItsFirstRecord)
{
    DteConnection* c = openLocal();
    ASSERT_NE(c, nullptr);
    // Any handle other than 0 will do. DteLookUpComponentFacts answers false for database 0
    // without calling the lookup, and the facts would then never be filled in.
    c->internalDatabase.store(DteCreateHandle(dte_handle_type::kDatabase));
    DteSetComponentFactsLookup(&tinyFacts);
    const DteHandle tel = DteCreateTel();
    const DteHandle wizard = DteCreateHandle(dte_handle_type::kWizardCommands);
    // One record per component, both bound to the same connection: 5 is known to the lookup and 6
    // is not.
    for (DmiId component : {5u, 6u}) {
        DteTelCommand* r = DteNewTelCommand();
        r->connectionNumber = 1;
        r->connectionId = DteConnectionId(c);
        r->componentId = component;
        r->componentPath = strdup("from-the-wizard");
        DteHandleAppend(wizard, component, r);
    }
    // The 0 is only a starting value for stepKey; the call fills in the key under which the new
    // step is found below.
    DteAddTelStepRecord add{tel, wizard, 0};
    ASSERT_EQ(DteAddTelStep(&add), kDteSuccess);
    auto* step = static_cast<DteTelStep*>(DteHandleFind(tel, add.stepKey));
    ASSERT_NE(step, nullptr);
    // The path from the database has replaced the one the wizard record brought along.
    EXPECT_STREQ(step->commands[0].componentPath, "/mifs/tiny.mif");
    EXPECT_STREQ(step->commands[0].componentName, "Tiny");
    EXPECT_EQ(step->commands[0].groupCount, 3u);
    EXPECT_EQ(step->commands[1].componentName, nullptr) << "component 6 is not in the database";
    // The lookup is a global that outlives the test, so it is taken out again to keep later tests
    // from using it.
    DteSetComponentFactsLookup(nullptr);
    DteFreeCommandList(wizard);
    DteDestroyTel(tel);
}

// A small component description with a single ComponentID group and one attribute, enough for the
// Service Provider to accept the installation.
constexpr const char* kTinyMif = R"(Start Component
  Name = "Tiny Test Component"
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Manufacturer"
      ID = 1
      Access = Read-Only
      Storage = Common
      Type = String(64)
      Value = "Acme"
    End Attribute
  End Group
End Component
)";

TEST_F(Connections, InstallAndUninstallOnTheServiceProvider)
{
    // Starts as 0 so that the check below proves the call wrote a failure into it.
    DmiErrorStatus status = 0;
    EXPECT_EQ(DteSpInstallComponent("x.mif", nullptr, &status, 1), 0u);
    EXPECT_NE(status, 0u) << "no connection is a failure, not success";
    EXPECT_NE(DteSpUninstallComponent(3, nullptr), 0u);

    DteConnection* c = openLocal();
    ASSERT_NE(c, nullptr);
    status = 0;
    EXPECT_EQ(DteSpInstallComponent((sp->folder + "/missing.mif").c_str(), c, &status, 0), 0u);
    EXPECT_EQ(status, 0x20Du) << "an unreadable file is reported";

    const std::string path = sp->folder + "/tiny.mif";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the Service Provider reads it.
    std::ofstream(path) << kTinyMif;
    // Set to a value other than 0, so that a 0 afterwards must have come from the call.
    status = 0xFFFF;
    const std::uint32_t id = DteSpInstallComponent(path.c_str(), c, &status, 0);
    ASSERT_EQ(status, 0u);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(DteSpUninstallComponent(id, c), 0u);
    EXPECT_NE(DteSpUninstallComponent(id, c), 0u) << "it is gone";

    // Installs the same file again with 1 as the last argument, which is possible because the
    // first copy has been uninstalled. This one is left in place; its data goes with the server's
    // folder.
    status = 0xFFFF;
    const std::uint32_t byName = DteSpInstallComponent(path.c_str(), c, &status, 1);
    EXPECT_EQ(status, 0u);
    EXPECT_NE(byName, 0u);
}

TEST_F(Connections, StartedEngineHandsTheScanOverAndShutDownClosesAll)
{
    // Shortens the waits of the scan start, the pool stop and the polling, so that starting and
    // stopping the engine takes little time.
    platform::TimingProfile quick;
    quick.pollMs = 1;
    quick.poolStopPollMs = 1;
    quick.scanStartPauseMs = 1;
    platform::TimingOverride faster(quick);
    ASSERT_EQ(DteStartup(nullptr), 1);
    DteConnection* c = openLocal();
    ASSERT_NE(c, nullptr);
    // Kept apart from the connection, which must not be used once the shut-down has closed it.
    const DmiHandle handle = DteGetConnectionHandle(c);
    DteShutdown();
    EXPECT_EQ(DteConnectionByNumber(1), nullptr);
    // The server keeps running after the engine has shut down, so it can still be asked whether
    // the session was really unregistered.
    EXPECT_FALSE(sessionAlive(handle));
}

}  // namespace
