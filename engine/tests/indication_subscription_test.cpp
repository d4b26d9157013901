// Remote connections and their indication subscription, over TCP on 127.0.0.1: the rows on
// component 1 at connect and their removal at disconnect, indications that come back with the
// connection's id as handle, the connections an indication acts on, and a disconnect while a
// callback acts on the connection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "browse_fixture_engine.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmispd/model.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "engine/dte_connection.h"
#include "engine/dte_indications.h"
#include "engine/dte_log.h"
#include "indication_fixture_engine.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"

namespace {

using enginetest::SubscriptionRow;

// Starts the engine against an SP that is also reached over TCP, and reads the subscription and
// filter rows from that SP itself. The rows can thus be checked after the engine's connection is
// closed.
class RemoteSubscriptions : public ::testing::Test {
protected:
    // The close's wait for callbacks is as long as the system's unless a test shortens it.
    explicit RemoteSubscriptions(std::uint32_t closeWaitMs = platform::defaultTiming().indicationCloseWaitMs)
        : quick(enginetest::quickIndicationTiming(closeWaitMs))
    {
    }
    // Built before the engine starts, as is the timing override after it, whose value comes from
    // the constructor's argument. The default argument keeps the fixture default-constructible,
    // which TEST_F needs.
    enginetest::LocalSp sp{true};
    platform::TimingOverride quick;
    std::unique_ptr<enginetest::EventMonitorSink> sink;

    void SetUp() override
    {
        ASSERT_TRUE(sp.running()) << sp.error();
        ASSERT_EQ(DteStartup(nullptr), 1);
        sink = std::make_unique<enginetest::EventMonitorSink>();
        DteLogOptions o;
        o.showVolatile = 1;
        DteSetLogOptions(&o);
    }
    // The sink goes before the engine, as in the reverse of SetUp. A default-constructed options
    // object then takes the place of the one that showed volatile values.
    void TearDown() override
    {
        sink.reset();
        DteShutdown();
        DteLogOptions o;
        DteSetLogOptions(&o);
    }
    // The rpcType and transport go through unchanged, so a test can pass "ONC" in capitals.
    DteConnection* openRemote(const char* rpcType, const char* transport)
    {
        return DteOpenConnection(sp.remoteTarget().c_str(), rpcType, transport);
    }
    // Each call reads the rows anew, so a test can compare the state before and after a
    // disconnect.
    std::vector<SubscriptionRow> subscriptions() { return enginetest::subscriptionRows(sp, dmispd::kSubscriptionClass); }
    std::vector<SubscriptionRow> filters() { return enginetest::subscriptionRows(sp, dmispd::kFilterClass); }
    // A component installed through a session of the SP's own (over TCP, so that no local link
    // of this process gets the SP's copies for local clients).
    DmiId installOverTcp(DmiHandle& session)
    {
        // The session is handed to the caller, who has to unregister it. The connection info is
        // needed only for the registration and is released right after. The result is the new
        // component's id, which the caller checks against 0.
        ConnectionInfo* info = NewConnectionInfo(sp.remoteTarget().c_str(), "dce", "ncacn_ip_tcp", 0, nullptr);
        EXPECT_EQ(RegisterOverConnection(&session, info), 0u);
        ReleaseConnectionInfo(info, 0);
        return enginetest::installMif(session, enginetest::generatedMif("Remote Board", 2, 2));
    }
};

// One spelling of the RPC per place it is seen: the open call may say "ONC", the rows then say
// "ONC RPC" and the sender block says "onc".
struct RpcCase {
    const char* name;
    const char* rpcType;
    const char* transport;
    const char* rpcText;     // the rows' RPC text
    const char* senderRpc;   // the RPC type the indications' sender names
};

// Takes the parameter interface alone, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class RemoteSubscriptionRpc : public RemoteSubscriptions, public ::testing::WithParamInterface<RpcCase> {};

TEST_P(RemoteSubscriptionRpc, RowsAppearAtConnectIndicationsComeBackAndTheRowsGoAtDisconnect)
{
    const RpcCase& rpc = GetParam();
    DteConnection* c = openRemote(rpc.rpcType, rpc.transport);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(enginetest::scanSettled(c));
    // The two flags are kept apart because the two rows can succeed or fail separately; here both
    // were added.
    EXPECT_EQ(c->subscribed.load(), 1);
    EXPECT_EQ(c->filtered.load(), 1);
    // Taken while the connection is open, as the rows and the handle are compared with it.
    const std::uint32_t id = DteConnectionId(c);
    const std::string address = enginetest::subscriberAddress();

    const std::vector<SubscriptionRow> subs = subscriptions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].rpc, rpc.rpcText);
    EXPECT_EQ(subs[0].transport, rpc.transport);
    EXPECT_EQ(subs[0].address, address);
    EXPECT_EQ(subs[0].id, id) << "the subscriber identity is the connection's id";
    // The two dates lie one day apart in the year 2999, in the 25-character form with microseconds
    // and offset.
    EXPECT_EQ(subs[0].date5, "29991230000000.000000+000");
    EXPECT_EQ(subs[0].date6, "29991231000000.000000+000");
    EXPECT_EQ(subs[0].number7, 1000u);
    const std::vector<SubscriptionRow> filter = filters();
    ASSERT_EQ(filter.size(), 1u);
    // The filter row has the same four keys as the subscription row: RPC, transport, address and
    // subscriber id.
    EXPECT_EQ(std::make_tuple(filter[0].rpc, filter[0].transport, filter[0].address, filter[0].id),
              std::make_tuple(std::string(rpc.rpcText), std::string(rpc.transport), address, id));
    EXPECT_EQ(filter[0].number5, 0xFFFFFFFFu) << "every component";
    EXPECT_EQ(filter[0].text6, "||") << "every class";
    EXPECT_EQ(filter[0].number7, 0x3Fu) << "every severity";

    // An event reaches this engine through the subscription, with the connection's id.
    enginetest::SpControl control(sp.folder() + "/sp.sock");
    // 0x10 is one of the six bits set in the filter's 0x3F, so the filter lets this event through.
    ASSERT_EQ(control.injectEvent(1, 0x10, nullptr, nullptr), 0u);
    ASSERT_TRUE(sink->waitForAccounts(1));
    // The account can be there before its lines are; the indexes read below go up to 8.
    ASSERT_TRUE(enginetest::eventually([&] { return sink->accounts()[0].size() >= 14; }));
    const enginetest::Lines account = sink->accounts()[0];
    char handleLine[64];
    std::snprintf(handleLine, sizeof handleLine, "Handle: 0x%X (%u)", id, id);
    // After the three heading lines comes the handle at 3, and the sender's address, RPC and
    // transport are at 6, 7 and 8. An event over a local link would show handle 0 and "localhost"
    // instead.
    EXPECT_EQ(account[3], handleLine);
    EXPECT_EQ(account[6], "  Address: " + sp.remoteTarget());
    EXPECT_EQ(account[7], std::string("  RPC: ") + rpc.senderRpc);
    EXPECT_EQ(account[8], std::string("  Transport: ") + rpc.transport);

    // Both rows are looked for without polling, so they must be gone from the SP by the time the
    // close returns.
    DteCloseConnection(c);
    EXPECT_TRUE(subscriptions().empty());
    EXPECT_TRUE(filters().empty());
}

// The last argument names each case after its first field, so a failure reads as ".../Dce" or
// ".../OncInCapitals" instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Rpc, RemoteSubscriptionRpc,
    ::testing::Values(RpcCase{"Dce", "dce", "ncacn_ip_tcp", "DCE RPC", "dce"},
                      RpcCase{"OncInCapitals", "ONC", "tcp", "ONC RPC", "onc"}),
    [](const ::testing::TestParamInfo<RpcCase>& info) { return info.param.name; });

TEST_F(RemoteSubscriptions, AFilterRowThatFailsLeavesTheSubscriptionAloneAtDisconnect)
{
    // The filter group's severity takes text here, so the filter row's number is refused.
    sp.server().service().withDatabase([](dmispd::Database& db) {
        // Done before the connection is opened, because the rows are added while it opens.
        for (dmispd::Group& g : db.component(1)->groups) {
            if (g.className == dmispd::kFilterClass) {
                g.attributes[static_cast<std::size_t>(dmispd::attributeIndex(g, 7))].type = DMI_DATATYPE_DISPLAYSTRING;
            }
        }
        return true;
    });
    DteConnection* c = openRemote("dce", "ncacn_ip_tcp");
    // A refused filter row does not fail the open: the connection comes up with its subscription
    // row and only the filtered flag stays 0.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->subscribed.load(), 1);
    EXPECT_EQ(c->filtered.load(), 0);
    EXPECT_EQ(subscriptions().size(), 1u);
    EXPECT_TRUE(filters().empty());

    // A filter row that matches the connection's keys, made on the SP directly: the disconnect
    // must not delete it, for the engine never added one.
    const SubscriptionRow sub = subscriptions()[0];
    // The keys are copied from the subscription row, so a delete by the connection's keys would
    // find this row too.
    sp.server().service().withDatabase([&](dmispd::Database& db) {
        for (dmispd::Group& g : db.component(1)->groups) {
            if (g.className != dmispd::kFilterClass) {
                continue;
            }
            dmispd::Row row;
            // A row holds one value per attribute of the group, in the group's order. Attribute 7
            // is not set below and keeps its default value.
            row.values.resize(g.attributes.size());
            // Turns an attribute's id into its position in the row, which need not be the id
            // itself.
            const auto put = [&](std::uint32_t attribute, dmispd::Value v) {
                row.values[static_cast<std::size_t>(dmispd::attributeIndex(g, attribute))] = v;
            };
            // Text is stored in the SP with its closing NUL, which the rows read back by the test
            // do not have, so it is added again here. For the same reason "||" is given a length
            // of 3 below.
            put(1, dmispd::Value{DMI_DATATYPE_DISPLAYSTRING, 0, sub.rpc + '\0', std::nullopt});
            put(2, dmispd::Value{DMI_DATATYPE_DISPLAYSTRING, 0, sub.transport + '\0', std::nullopt});
            put(3, dmispd::Value{DMI_DATATYPE_DISPLAYSTRING, 0, sub.address + '\0', std::nullopt});
            put(4, dmispd::Value{DMI_DATATYPE_INTEGER, sub.id, std::nullopt, std::nullopt});
            put(5, dmispd::Value{DMI_DATATYPE_INTEGER, 0xFFFFFFFFu, std::nullopt, std::nullopt});
            put(6, dmispd::Value{DMI_DATATYPE_DISPLAYSTRING, 0, std::string("||", 3), std::nullopt});
            g.rows.push_back(row);
        }
        return true;
    });
    // Shows that the row was really put in; otherwise the count after the close would prove
    // nothing.
    ASSERT_EQ(filters().size(), 1u);
    DteCloseConnection(c);
    EXPECT_TRUE(subscriptions().empty());
    EXPECT_EQ(filters().size(), 1u) << "only the subscription row is deleted";
}

// Calls the callback directly instead of causing a change on the SP, so the test chooses the
// handle. Both connections lead to the same SP, and the recorder tells which of them was scanned.
TEST_F(RemoteSubscriptions, AnIndicationActsOnTheConnectionItsHandleNamesElseOnEveryLocalOne)
{
    DteConnection* local = DteOpenConnection("", "local", "");
    DteConnection* remote = openRemote("dce", "ncacn_ip_tcp");
    ASSERT_NE(local, nullptr);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(enginetest::scanSettled(local));
    ASSERT_TRUE(enginetest::scanSettled(remote));
    // Made after both first scans have settled, so that they are not recorded.
    enginetest::ScanRecorder scans;

    DmiComponentInfo info{1, nullptr, nullptr, nullptr, 0};
    DteOnComponentAdded(DteConnectionId(remote), nullptr, &info);
    ASSERT_TRUE(enginetest::scanSettled(remote));
    // The set taken here must not show up in the next take, which expects the local connection
    // alone.
    EXPECT_EQ(scans.take(), std::set<std::uint32_t>{DteConnectionId(remote)});

    // Has to stay a value that no open connection has as its id.
    constexpr DmiUnsigned kNoConnection = 0x7FFFFFF0;
    DteOnComponentAdded(kNoConnection, nullptr, &info);
    ASSERT_TRUE(enginetest::scanSettled(local));
    EXPECT_EQ(scans.take(), std::set<std::uint32_t>{DteConnectionId(local)})
        << "a handle that is no open connection rescans every open local connection";

    // One update per call and in call order, each naming the connection that was acted on, not the
    // handle passed in.
    const std::vector<DteBrowserUpdate> updates = sink->updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].connectionId, DteConnectionId(remote));
    EXPECT_EQ(updates[1].connectionId, DteConnectionId(local));
    for (const DteBrowserUpdate& u : updates) {
        EXPECT_EQ(std::make_tuple(u.database, u.kind, u.componentId, u.groupId),
                  std::make_tuple(std::uint16_t{0}, std::uint16_t{1}, DmiId{1}, DmiId{0}));
    }
}

// A component deleted on the SP reaches the remote connection; its callback holds the connection
// while the browser update waits in the sink.
class DisconnectDuringCallback : public RemoteSubscriptions {
protected:
    // Hands the wait on to the base, so a derived fixture can shorten it before the engine starts.
    explicit DisconnectDuringCallback(std::uint32_t closeWaitMs = platform::defaultTiming().indicationCloseWaitMs)
        : RemoteSubscriptions(closeWaitMs)
    {
    }
    DteConnection* c = nullptr;
    DmiHandle session = 0;

    // The order sets the scene. The component is installed before the connection exists, so its
    // installation is not among the connection's indications. The sink is told to hold before the
    // delete, or the callback could be through before the test can catch it. SetUp ends with the
    // callback stopped inside its browser update.
    void SetUp() override
    {
        RemoteSubscriptions::SetUp();
        const DmiId component = installOverTcp(session);
        ASSERT_NE(component, 0u);
        c = openRemote("dce", "ncacn_ip_tcp");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(enginetest::scanSettled(c));
        ASSERT_EQ(subscriptions().size(), 1u);
        sink->holdUpdates();
        ASSERT_EQ(DmiDeleteComponent(session, component), 0u);
        ASSERT_TRUE(sink->waitUntilHeld()) << "the callback posts its browser update";
    }
    // The release comes first, or a test that failed early would leave the callback stopped while
    // the engine shuts down. It is called again after tests that have already released.
    void TearDown() override
    {
        sink->release();
        DmiUnregister(session);
        RemoteSubscriptions::TearDown();
    }
};

TEST_F(DisconnectDuringCallback, TheDisconnectWaitsForTheCallbackAndLeavesNoRows)
{
    // Atomic because the closing thread writes it while the test reads it.
    std::atomic<bool> closed{false};
    // The close blocks until the callback lets go, and the release has to come from this thread,
    // so the close needs a thread of its own.
    std::thread closer([&] {
        DteCloseConnection(c);
        closed.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(closed.load()) << "the close waits while the callback holds the connection";
    // The rows stay on the SP for as long as the close is waiting.
    EXPECT_EQ(subscriptions().size(), 1u);
    sink->release();
    // Joined before the rows are read, so the close has certainly returned.
    closer.join();
    EXPECT_TRUE(subscriptions().empty()) << "gone once the close returns";
    EXPECT_TRUE(filters().empty());
}

class DisconnectAfterItsBound : public DisconnectDuringCallback {
protected:
    // The close gives up waiting after 20 ms, while the callback stays held until the test
    // releases it.
    DisconnectAfterItsBound() : DisconnectDuringCallback(20) {}
};

TEST_F(DisconnectAfterItsBound, LeavesTheConnectionToTheCallback)
{
    // Can run on the test's own thread, since the wait ends by itself although the callback is
    // still held.
    DteCloseConnection(c);
    // The connection can still be asked here because the callback holds it. After the release
    // below it may end at any moment, so it is not used again.
    EXPECT_EQ(DteConnectionNumber(c), 0u) << "closed for the windows";
    EXPECT_EQ(subscriptions().size(), 1u) << "the callback still holds it";
    sink->release();
    // The rows are now removed by the callback's side and not by the close, at a time the test
    // cannot know, so it polls for both lists to be empty.
    EXPECT_TRUE(enginetest::eventually([&] { return subscriptions().empty() && filters().empty(); }))
        << "the callback's let-go ends the connection";
}

}  // namespace
