// Indications from a real Service Provider to a started engine with a local connection: each
// kind, caused on the SP (by another client's commands or the SP's control requests), reaches the
// Event Monitor with its exact lines, and the browse cache and the browsers follow the changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "browse_fixture_engine.h"
#include "browse_tree_fixture_engine.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "engine/dte_connection.h"
#include "engine/dte_log.h"
#include "indication_fixture_engine.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"

namespace {

using enginetest::Lines;

// Parentheses matter here: with braces the initializer-list constructor would win and give the two
// characters 'F' (70) and '*' instead of 70 stars.
const std::string kStars(70, '*');

// The texts here fix the sizes expected further down, which count the closing NUL: "Probe Board"
// is 11 + 1 = 12 (0xC) and "Probes the signals" is 18 + 1 = 19 (0x13). A changed text needs
// changed sizes in the expected accounts.
const char* const kProbeMif = R"(Start Component
  Name = "Probe Board"
  Description = "Probes the signals"
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Manufacturer"
      ID = 1
      Access = Read-Only
      Type = String(32)
      Value = "Probe Works"
    End Attribute
  End Group
End Component
)";

// A language and a keyed group for the probe board.
const char* const kProbeExtrasMif = R"(Language = "de|DE|iso8859-1"
Start Component
  Name = "Probe Board"
  Start Group
    Name = "Channels"
    Class = "PROBE|Channels|001"
    ID = 5
    Key = 1
    Start Attribute
      Name = "Channel"
      ID = 1
      Access = Read-Only
      Type = Integer
      Value = 0
    End Attribute
  End Group
End Component
)";

void showVolatile(std::uint16_t on)
{
    DteLogOptions o;
    o.showVolatile = on;
    DteSetLogOptions(&o);
}

// The sender block of an indication from the local SP, volatile values shown.
Lines localSender(DmiUnsigned handle)
{
    // The lambda is called on the spot to get the handle in upper-case hex without leading zeros,
    // so 77 becomes "Handle: 0x4D (77)". The block is seven lines long. After a three-line heading
    // it fills indexes 3 to 9, and the indication's own lines start at 10.
    return {"Handle: 0x" + [](DmiUnsigned h) {
                char t[16];
                std::snprintf(t, sizeof t, "%X", h);
                return std::string(t);
            }(handle) + " (" + std::to_string(handle) + ")",
            " ",
            "Sender Information:",
            "  Address: localhost",
            "  RPC: local",
            "  Transport: ncalrpc",
            " "};
}

Lines joined(std::initializer_list<Lines> parts)
{
    // Keeps the parts in the order given, so an expected account can be written as heading, sender
    // block and body.
    Lines all;
    for (const Lines& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// The members are built before SetUp runs, so the SP is there and the short timings are in force
// before the engine starts. They are destroyed after TearDown, in reverse order, when the engine
// is already shut down.
class SpIndications : public ::testing::Test {
protected:
    enginetest::LocalSp sp;
    platform::TimingOverride quick{enginetest::quickIndicationTiming()};
    DmiHandle other = 0;  // another client of the same SP
    std::unique_ptr<enginetest::EventMonitorSink> sink;

    // The second client registers before the engine starts, and the sink is made after it. A
    // failed ASSERT here skips the test body but TearDown still runs, so it can meet a null sink
    // or a zero handle.
    void SetUp() override
    {
        ASSERT_TRUE(sp.running()) << sp.error();
        ASSERT_EQ(DmiRegister(&other), 0u);
        ASSERT_EQ(DteStartup(nullptr), 1);
        sink = std::make_unique<enginetest::EventMonitorSink>();
        showVolatile(1);
    }
    // Undoes SetUp with the sink first, then the engine, then the other client. The log options
    // are not a member of the fixture, so the volatile values are switched off by hand for the
    // next test.
    void TearDown() override
    {
        sink.reset();
        DteShutdown();
        DmiUnregister(other);
        showVolatile(0);
    }
    // The account of that index, once it has the length (or after the patience).
    Lines nextAccount(std::size_t index, std::size_t length)
    {
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. Indexes start
        // at 0, so account 0 needs one account to have come.
        EXPECT_TRUE(sink->waitForAccounts(index + 1)) << "account " << index << " never came";
        // An account can be present before its last line is, so its length is polled too. The
        // result is not checked: a short account is returned as it is, and the caller's comparison
        // shows which lines are there.
        enginetest::eventually([&] {
            const auto accounts = sink->accounts();
            return accounts.size() > index && accounts[index].size() >= length;
        });
        // A fresh snapshot, with the index checked again, so an account that never came gives an
        // empty list instead of a read past the end.
        const auto accounts = sink->accounts();
        return accounts.size() > index ? accounts[index] : Lines{};
    }
    // The expected text also sets how many lines to wait for, so a caller states the account once.
    void expectAccount(std::size_t index, const Lines& expected)
    {
        EXPECT_EQ(nextAccount(index, expected.size()), expected) << "account " << index;
    }
};

// The sink is not cleared in this test, so the account indexes run on: 0 event, 1 component added,
// 2 language added, 3 group added, 4 group deleted, 5 language deleted, 6 component deleted, 7
// notice. Browser updates are counted apart and reach only 4, as the event and the two language
// changes bring none.
TEST_F(SpIndications, EachKindReachesTheEventMonitorAndTheCacheFollowsTheSp)
{
    DteConnection* c = DteOpenConnection("", "local", "");
    ASSERT_NE(c, nullptr);
    // The first scan must be over, or a later change in the cache could come from it rather than
    // from an indication.
    ASSERT_TRUE(enginetest::scanSettled(c));
    const std::uint32_t id = DteConnectionId(c);
    enginetest::SpControl control(sp.folder() + "/sp.sock");
    ASSERT_TRUE(control.connected());

    // An event of component 1 with one row.
    std::string cls("SP|Heartbeat|001", 17);
    // The size counts the closing NUL: 16 characters and 1 make 17, printed as 0x11 below.
    DmiString className{static_cast<std::uint32_t>(cls.size()), cls.data()};
    DmiAttributeData value{};
    value.id = 3;
    // Type 5 goes with the integer member of the value and is printed as "32 bit integer"; 12 is
    // printed as "0xC (12)".
    value.data.type = 5;
    value.data.value.integer = 12;
    DmiAttributeValues values{1, &value};
    // The structures are linked by pointers to locals, from rows to row to values to value, so
    // they have to stay in scope until the inject call returns. The null key list is what prints
    // "No Key List".
    DmiRowData row{1, 9, &className, nullptr, &values};
    DmiMultiRowData rows{1, &row};
    ASSERT_EQ(control.injectEvent(1, 0x02, nullptr, &rows), 0u);
    // 30 is the whole account: 3 heading lines, 7 sender lines and 20 of the event itself.
    Lines event = nextAccount(0, 30);
    ASSERT_GE(event.size(), 14u);
    // The time differs on each run, so only the 20-character label and the 25-character length of
    // the stamp are checked. Index 13 is the fourth line after the heading and sender block.
    EXPECT_EQ(event[13].substr(0, 20), "  Event occured at: ") << "the SP's time stamp";
    EXPECT_EQ(event[13].size(), 20u + 25u);
    // With a fixed text in place of the stamp, the account can be compared whole.
    event[13] = "  Event occured at: <stamp>";
    EXPECT_EQ(event, joined({{kStars, "Generic Event Indication Received...", " "},
                             localSender(0),
                             {"NULL string pointer", " ", "  Sending Component Id: 0x1 (1)",
                              "  Event occured at: <stamp>", "  Rows in Event data: 0x1 (1)", "Row Data:",
                              "  Component Id: 0x1 (1)", "  Group Id: 0x9 (9)", "  Class Name:",
                              "    Size: 0x11 (17)", "    Body: SP|Heartbeat|001", " ", "  No Key List",
                              "  Value Count: 0x1 (1)", "  Value List:", "    Id: 0x3 (3)",
                              "    Type: 32 bit integer", "    Value:", "      0xC (12)", " "}}));

    // A component added by another client appears in the cache; the browsers are told.
    const DmiId probe = enginetest::installMif(other, kProbeMif);
    ASSERT_NE(probe, 0u);
    // The decimal digits also stand in the hex place, which holds only below 10; the next
    // assertion guards that.
    const std::string probeId = "0x" + std::to_string(probe) + " (" + std::to_string(probe) + ")";
    ASSERT_LT(probe, 10u) << "one digit, the same in hex";
    expectAccount(1, joined({{kStars, "Component added indication received...", " "},
                      localSender(0),
                      {"Component Information:", "  New Component Id: " + probeId, "  Component Name:",
                       "    Size: 0xC (12)", "    Body: Probe Board", " ", "  Component Pragma:", "NULL string pointer",
                       " ", "  Component Description:", "    Size: 0x13 (19)", "    Body: Probes the signals", " ",
                       "  exactMatch is FALSE", " "}}));
    ASSERT_TRUE(sink->waitForUpdates(1));
    // Polled, since the test does not count on the new component being in the cache as soon as the
    // update arrives. The deletions further down are checked without polling.
    EXPECT_TRUE(enginetest::eventually([&] { return enginetest::cacheTree(c).count(probe) == 1; }));
    ASSERT_TRUE(enginetest::scanSettled(c));
    EXPECT_EQ(enginetest::cacheTree(c), enginetest::spTree(other));

    // A language and a group added, the group deleted, the language deleted.
    DmiFileDataList* extras = enginetest::mifFiles(kProbeExtrasMif);
    // The same parsed file serves both calls: its Language line here and its group in DmiAddGroup.
    // It is therefore freed only after the second call.
    ASSERT_EQ(DmiAddLanguage(other, extras, probe, nullptr), 0u);
    DmiId group = 0;
    ASSERT_EQ(DmiAddGroup(other, extras, probe, &group, nullptr), 0u);
    DteFreeFileDataList(extras, 1);
    ASSERT_LT(group, 10u) << "one digit, the same in hex";
    const std::string groupId = "0x" + std::to_string(group) + " (" + std::to_string(group) + ")";
    // The 15 characters and the NUL make 16 (0x10). The added and the deleted language end with
    // these same lines.
    const Lines german{"    Size: 0x10 (16)", "    Body: de|DE|iso8859-1", " "};
    expectAccount(2, joined({{kStars, "Language added indication received...", " "},
                                          localSender(0),
                                          {"Component Information:", "  Language added to Component Id: " + probeId,
                                           "  New Language:"},
                                          german}));
    // The sizes count the NUL again: "Channels" is 8 + 1 = 9 and "PROBE|Channels|001" is 18 + 1 =
    // 19 (0x13). The one key comes from "Key = 1" in the MIF, and the account ends with two blank
    // lines.
    expectAccount(3, joined({{kStars, "Group added indication received...", " "},
                      localSender(0),
                      {"Component Information:", "  Group added to Component Id: " + probeId, "Group Information:",
                       "  Group Id: " + groupId, "  Group Name:", "    Size: 0x9 (9)", "    Body: Channels", " ",
                       "  Group Pragma:", "NULL string pointer", " ", "  Group Class:", "    Size: 0x13 (19)",
                       "    Body: PROBE|Channels|001", " ", "  Group Description:", "NULL string pointer", " ",
                       "  Group Key List:", "    Key Count: 0x1 (1)", "    Key #1 Id: 0x1 (1)", " ", " "}}));
    // The second update, not the third: the language added before the group has none.
    ASSERT_TRUE(sink->waitForUpdates(2));
    EXPECT_TRUE(enginetest::eventually([&] { return enginetest::cacheTree(c)[probe].count(group) == 1; }));

    ASSERT_EQ(DmiDeleteGroup(other, probe, group), 0u);
    expectAccount(4, joined({{kStars, "Group deleted indication received...", " "},
                                          localSender(0),
                                          {"Component Information:",
                                           "  Group Deleted From Component Id: " + probeId,
                                           "  Group Deleted Id: " + groupId, " "}}));
    ASSERT_TRUE(sink->waitForUpdates(3));
    // Read at once, without polling, so the group must leave the cache before its update is
    // posted.
    EXPECT_EQ(enginetest::cacheTree(c)[probe].count(group), 0u) << "gone from the cache once the browsers hear of it";

    // Starts null so that the helper makes the string; it is freed once the delete call has
    // returned.
    DmiString* language = nullptr;
    DteSetDmiStringText(&language, "de|DE|iso8859-1");
    ASSERT_EQ(DmiDeleteLanguage(other, language, probe), 0u);
    DteFreeDmiString(language);
    expectAccount(5, joined({{kStars, "Language deleted indication received...", " "},
                                          localSender(0),
                                          {"Component Information:",
                                           "  Language deleted from Component Id: " + probeId, "  Language:"},
                                          german}));

    // The component deleted leaves the cache.
    ASSERT_EQ(DmiDeleteComponent(other, probe), 0u);
    expectAccount(6, joined({{kStars, "Component deleted indication received...", " "},
                                          localSender(0),
                                          {"Component Information:", "  Deleted Component Id: " + probeId, " "}}));
    ASSERT_TRUE(sink->waitForUpdates(4));
    EXPECT_EQ(enginetest::cacheTree(c).count(probe), 0u);

    const std::vector<DteBrowserUpdate> updates = sink->updates();
    ASSERT_EQ(updates.size(), 4u);
    // Each tuple is connection, database, kind, component and group. The kinds seen are 1
    // component added, 3 group added, 4 group deleted and 2 component deleted; the component
    // changes carry group 0.
    const std::vector<std::tuple<std::uint32_t, std::uint16_t, std::uint16_t, DmiId, DmiId>> expected{
        {id, 0, 1, probe, 0}, {id, 0, 3, probe, group}, {id, 0, 4, probe, group}, {id, 0, 2, probe, 0}};
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const DteBrowserUpdate& u = updates[i];
        EXPECT_EQ(std::make_tuple(u.connectionId, u.database, u.kind, u.componentId, u.groupId), expected[i]) << i;
    }
    ASSERT_TRUE(enginetest::scanSettled(c));
    EXPECT_EQ(enginetest::cacheTree(c), enginetest::spTree(other));

    // A subscription notice for this process's address comes once, with the subscriber id as
    // handle (no copy with handle 0: it is no other local client's).
    DmiString* address = nullptr;
    // The keys below point to this string, so it is released only after the notice has been
    // injected and received.
    ASSERT_EQ(GetSubscriberAddress(nullptr, nullptr, &address), 0u);
    DmiAttributeData keys[4]{};
    // The lengths include the NUL: 7 + 1 = 8 and 12 + 1 = 13.
    std::string rpc("DCE RPC", 8), transport("ncacn_ip_tcp", 13);
    DmiString rpcText{8, rpc.data()}, transportText{13, transport.data()};
    keys[0].id = 1;
    keys[0].data.type = 8;
    keys[0].data.value.str = &rpcText;
    keys[1].id = 2;
    keys[1].data.type = 8;
    keys[1].data.value.str = &transportText;
    keys[2].id = 3;
    keys[2].data.type = 8;
    keys[2].data.value.str = address;
    keys[3].id = 4;
    keys[3].data.type = 5;
    // The subscriber id comes back as the account's handle, 77 printed as "0x4D (77)", where the
    // other accounts here have 0.
    keys[3].data.value.integer = 77;
    DmiAttributeValues keyList{4, keys};
    DmiRowData subscription{1, 2, nullptr, &keyList, nullptr};
    ASSERT_EQ(control.injectNotice(true, subscription), 0u);
    const Lines notice = nextAccount(7, 44);
    ReleaseDmiString(address, 0);
    ASSERT_GE(notice.size(), 11u);
    // This heading has a fourth line, so the seven sender lines start at index 4 and the row data
    // at 11.
    EXPECT_EQ(Lines(notice.begin(), notice.begin() + 5),
              (Lines{kStars, "Subscription Notice indication received...", " ",
                     "The following indication subscription has expired", "Handle: 0x4D (77)"}));
    EXPECT_EQ(Lines(notice.begin() + 11, notice.begin() + 17),
              (Lines{"Row Data:", "  Component Id: 0x1 (1)", "  Group Id: 0x2 (2)", "  No Class Name", "  Key Count: 0x4 (4)",
                     "  Key List:"}));
}

// No connection is opened here: an event reaches the Event Monitor as soon as the engine runs.
TEST_F(SpIndications, StartUpRegistersTheCallbacksAndShutDownStopsThem)
{
    enginetest::SpControl control(sp.folder() + "/sp.sock");
    ASSERT_TRUE(control.connected());
    ASSERT_EQ(control.injectEvent(1, 0, nullptr, nullptr), 0u);
    ASSERT_TRUE(sink->waitForAccounts(1)) << "delivery started with the engine";

    DteShutdown();
    // Cleared after the shutdown, so the account of the first event cannot be taken for a late
    // callback.
    sink->clear();
    ASSERT_EQ(control.injectEvent(1, 0, nullptr, nullptr), 0u);
    // That nothing comes cannot be waited for as a condition, so the test allows a fixed 300 ms
    // before it looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(sink->lines().empty()) << "no callback runs once the engine is shut down";

    // Besides testing the restart, this leaves a running engine for TearDown to shut down.
    ASSERT_EQ(DteStartup(nullptr), 1);
    ASSERT_EQ(control.injectEvent(1, 0, nullptr, nullptr), 0u);
    EXPECT_TRUE(sink->waitForAccounts(1)) << "a new start-up registers them again";
}

}  // namespace
