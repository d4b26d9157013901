// The sender check of indications: a second Service Provider, reached over TCP, that sends
// indications with the handle of the engine's local connection (its id, or 0) changes nothing of
// that connection: no rescan, no removal from its cache, no browser update, no Event Monitor
// account under its handle. Its own connection still gets what its subscription brings.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "browse_fixture_engine.h"
#include "browse_tree_fixture_engine.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmispd/model.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "engine/dte_connection.h"
#include "engine/dte_log.h"
#include "indication_fixture_engine.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"

namespace {

using enginetest::Lines;

std::string handleLine(std::uint32_t handle)
{
    char line[64];
    std::snprintf(line, sizeof line, "Handle: 0x%X (%u)", handle, handle);
    return line;
}

// Rows on the SP's component 1 that send its indications to this process with the handle given:
// a subscription and a filter that lets everything through.
void forgeSubscription(enginetest::LocalSp& sp, const std::string& address, std::uint32_t handle)
{
    sp.server().service().withDatabase([&](dmispd::Database& db) {
        for (dmispd::Group& g : db.component(1)->groups) {
            const bool filter = g.className == dmispd::kFilterClass;
            if (!filter && g.className != dmispd::kSubscriptionClass) {
                continue;
            }
            dmispd::Row row;
            row.values.resize(g.attributes.size());
            const auto put = [&](std::uint32_t attribute, dmispd::Value v) {
                row.values[static_cast<std::size_t>(dmispd::attributeIndex(g, attribute))] = std::move(v);
            };
            const auto text = [](const std::string& t) {
                return dmispd::Value{DMI_DATATYPE_DISPLAYSTRING, 0, t + '\0', std::nullopt};
            };
            const auto number = [](std::uint64_t n) { return dmispd::Value{DMI_DATATYPE_INTEGER, n, std::nullopt, std::nullopt}; };
            put(1, text("DCE RPC"));
            put(2, text("ncacn_ip_tcp"));
            put(3, text(address));
            put(4, number(handle));
            if (filter) {
                put(5, number(0xFFFFFFFFu));
                put(6, text("||"));
                put(7, number(0x3F));
            }
            g.rows.push_back(std::move(row));
        }
        return true;
    });
}

class IndicationSender : public ::testing::Test {
protected:
    // The second SP first: the local one's socket is the one the local connection reaches.
    enginetest::LocalSp second{true};
    enginetest::LocalSp first;
    platform::TimingOverride quick{enginetest::quickIndicationTiming()};
    std::unique_ptr<enginetest::EventMonitorSink> sink;
    DmiHandle firstSession = 0;
    DmiHandle secondSession = 0;

    void SetUp() override
    {
        ASSERT_TRUE(second.running()) << second.error();
        ASSERT_TRUE(first.running()) << first.error();
        ASSERT_EQ(DteStartup(nullptr), 1);
        sink = std::make_unique<enginetest::EventMonitorSink>();
        DteLogOptions o;
        o.showVolatile = 1;
        DteSetLogOptions(&o);
        ASSERT_EQ(DmiRegister(&firstSession), 0u);
        ConnectionInfo* info = NewConnectionInfo(second.remoteTarget().c_str(), "dce", "ncacn_ip_tcp", 0, nullptr);
        ASSERT_EQ(RegisterOverConnection(&secondSession, info), 0u);
        ReleaseConnectionInfo(info, 0);
    }
    void TearDown() override
    {
        DmiUnregister(firstSession);
        DmiUnregister(secondSession);
        sink.reset();
        DteShutdown();
        DteLogOptions o;
        DteSetLogOptions(&o);
    }
    // Waits until the account of an event that carries the handle has arrived.
    bool eventArrived(std::uint32_t handle)
    {
        return enginetest::eventually([&] {
            for (const Lines& account : sink->accounts()) {
                if (account.size() > 3 && account[1] == "Generic Event Indication Received..." &&
                    account[3] == handleLine(handle)) {
                    return true;
                }
            }
            return false;
        });
    }
};

TEST_F(IndicationSender, ASecondSpSendingTheLocalConnectionsHandleChangesNothingOfIt)
{
    // The local connection holds a component of its SP in its cache.
    DteConnection* local = DteOpenConnection("", "local", "");
    ASSERT_NE(local, nullptr);
    const DmiId kept = enginetest::installMif(firstSession, enginetest::generatedMif("Kept Board", 2, 2));
    ASSERT_NE(kept, 0u);
    ASSERT_TRUE(enginetest::eventually([&] {
        return enginetest::scanSettled(local) && enginetest::cacheTree(local) == enginetest::spTree(firstSession);
    }));
    ASSERT_EQ(enginetest::cacheTree(local).count(kept), 1u);
    const std::uint32_t localId = DteConnectionId(local);

    // The second SP's connection subscribes as usual; the second SP also sends everything to this
    // process with the local connection's id and with handle 0.
    DteConnection* remote = DteOpenConnection(second.remoteTarget().c_str(), "dce", "ncacn_ip_tcp");
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(remote->subscribed.load(), 1);
    ASSERT_TRUE(enginetest::scanSettled(remote));
    const std::uint32_t remoteId = DteConnectionId(remote);
    const std::string address = enginetest::subscriberAddress();
    forgeSubscription(second, address, localId);
    forgeSubscription(second, address, 0);
    sink->clear();
    enginetest::ScanRecorder scans;

    // A component added on the second SP under the same id as the kept one, then deleted, then an
    // event: each arrives three times (the remote connection's own copy first, the forged ones
    // after it, handle 0 last).
    const DmiId added = enginetest::installMif(secondSession, enginetest::generatedMif("Forged Board", 2, 2));
    ASSERT_EQ(added, kept) << "the test needs the same component id on both SPs";
    ASSERT_EQ(DmiDeleteComponent(secondSession, added), 0u);
    enginetest::SpControl control(second.folder() + "/sp.sock");
    ASSERT_EQ(control.injectEvent(1, 0x10, nullptr, nullptr), 0u);
    ASSERT_TRUE(eventArrived(remoteId));
    ASSERT_TRUE(eventArrived(0)) << "the last copy of the last indication";
    ASSERT_TRUE(enginetest::scanSettled(local));
    ASSERT_TRUE(enginetest::scanSettled(remote));

    EXPECT_EQ(scans.take(), std::set<std::uint32_t>{remoteId}) << "only the remote connection rescanned";
    std::set<std::uint16_t> remoteKinds;
    for (const DteBrowserUpdate& u : sink->updates()) {
        EXPECT_NE(u.connectionId, localId) << "a browser update of kind " << u.kind << " for the local connection";
        if (u.connectionId == remoteId) {
            remoteKinds.insert(u.kind);
        }
    }
    EXPECT_EQ(remoteKinds, (std::set<std::uint16_t>{1, 2})) << "the remote connection's own copies still act";
    for (const Lines& account : sink->accounts()) {
        ASSERT_GT(account.size(), 3u);
        EXPECT_NE(account[3], handleLine(localId)) << account[1];
    }
    EXPECT_EQ(enginetest::cacheTree(local), enginetest::spTree(firstSession));
    EXPECT_EQ(enginetest::cacheTree(local).count(kept), 1u) << "the second SP's deletion left the local cache alone";
    EXPECT_EQ(enginetest::cacheTree(remote), enginetest::spTree(secondSession));

    DteCloseConnection(remote);
    DteCloseConnection(local);
}

}  // namespace
