// The browse scan: every level listed page by page into an ascending cache, statuses that let it
// go on or stop it, readers that wait for it, rescans, deletions, stops and bounded waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browse/cache_records.h"
#include "browse/scan_control.h"
#include "browse_fixture_engine.h"
#include "browse_tree_fixture_engine.h"
#include "indication_fixture_engine.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "pool/thread_pool.h"
#include "queries/db_walk.h"
#include "sp_fixture_engine.h"

namespace {

using namespace dte_scan_state;
using Transition = std::pair<std::uint32_t, std::uint32_t>;
using Transitions = std::vector<Transition>;

// Every state change of every scan, by connection.
struct ScanLog {
    // Guards the map, since scans report their changes from engine threads while a test reads
    // them.
    std::mutex mutex;
    // The key is the connection's address, which a later test's connection may get again; SetUp
    // therefore empties the map.
    std::map<const DteConnection*, Transitions> changes;
};

// One log for the whole process, because the observer is a plain function and cannot carry a
// test's own state.
ScanLog& scanLog()
{
    static ScanLog log;
    return log;
}

void recordChange(const DteConnection* c, std::uint32_t from, std::uint32_t to)
{
    std::lock_guard lock(scanLog().mutex);
    scanLog().changes[c].emplace_back(from, to);
}

// Returns a copy, so a test can compare it while scans go on adding changes. A connection that has
// reported nothing gives an empty list.
Transitions changesOf(const DteConnection* c)
{
    std::lock_guard lock(scanLog().mutex);
    return scanLog().changes[c];
}

using enginetest::cacheTree;
using enginetest::spTree;
using enginetest::Tree;

// The whole path of a scan without errors: each level is entered once, and kFailed does not occur.
const Transitions kFullScan{{kNotStarted, kStarting}, {kStarting, kComponents}, {kComponents, kGroups},
                            {kGroups, kAttributes},   {kAttributes, kComplete},  {kComplete, kDone}};

// Collects the ids in the order in which the cache walks its records, so that the order itself can
// be compared.
std::vector<DmiId> cacheOrder(const DteConnection* c)
{
    std::vector<DmiId> ids;
    DteDbRead(c->browseCache.load()).forEachComponent([&](const DteComponentRecord& comp) { ids.push_back(comp.id); });
    return ids;
}

// Cuts the pauses to 1 ms to keep the tests quick. The wait limit of 200 ms matters to the last
// test, which measures that two waits end well before a request that hangs for 1500 ms.
platform::TimingProfile quickTiming()
{
    platform::TimingProfile t;
    t.pollMs = 1;
    t.scanStartPauseMs = 1;
    t.disconnectSettleMs = 1;
    t.installPollMs = 1;
    t.poolStopPollMs = 1;
    t.indicationBaseMs = 1;
    t.indicationStepMs = 1;
    t.scanWaitLimitMs = 200;
    return t;
}

// The members are made in this order: the Service Provider is up and the short timing is in force
// before SetUp starts the engine, and both outlast the shutdown in TearDown.
class BrowseScans : public ::testing::Test {
protected:
    enginetest::LocalSp sp;
    platform::TimingOverride quick{quickTiming()};
    // The test's own registration, separate from the engine's connections. It installs components
    // and reads the tree that a cache is compared with.
    DmiHandle direct = 0;

    void SetUp() override
    {
        ASSERT_TRUE(sp.running()) << sp.error();
        ASSERT_EQ(DmiRegister(&direct), 0u);
        {
            std::lock_guard lock(scanLog().mutex);
            scanLog().changes.clear();
        }
        // Set before the engine starts, so that not even the first change of a connection is
        // missed.
        DteSetScanObserver(&recordChange);
        ASSERT_EQ(DteStartup(nullptr), 1);
    }
    void TearDown() override
    {
        // The engine stops first, so that no scan is left to call the observer when it is taken
        // away.
        DteShutdown();
        DteSetScanObserver(nullptr);
        DmiUnregister(direct);
    }
    void install(const std::string& mif)
    {
        std::string messages;
        ASSERT_NE(enginetest::installMif(direct, mif, nullptr, &messages), 0u) << messages;
        // The engine's callback for the SP's indication of it (a rescan of the open connections)
        // has run before the test goes on.
        ASSERT_TRUE(enginetest::awaitIndications(sp.folder() + "/sp.sock"));
    }
    DteConnection* connect() { return DteOpenConnection("", "local", ""); }
    // Waits (at most a guard time) until no scan runs.
    static bool settled(const DteConnection* c)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both words are needed. A scan claims scanBusy before it reports its first change, so
        // kDone alone may be left from the scan before.
        while (c->scanState.load() != kDone || c->scanBusy.load() != 0) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            platform::pause(1);
        }
        return true;
    }
    // Samples the state without sleeping, because a level can pass in less than a millisecond. A
    // state that comes and goes between two reads is missed, and the result is then false after 30
    // seconds; the tests slow a level down before they wait for it here.
    static bool reaches(const DteConnection* c, std::uint32_t state)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (c->scanState.load() != state) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }
    DteRequestBlock blockOf(DteConnection* c, DmiId component = 0, DmiId group = 0, DmiId attribute = 0)
    {
        DteRequestBlock b;
        b.connection = c;
        b.componentId = component;
        b.groupId = group;
        b.attributeId = attribute;
        return b;
    }
};

TEST_F(BrowseScans, ListsEveryLevelPageByPageIntoAnAscendingCache)
{
    install(enginetest::kBrowseMif);
    install(enginetest::generatedMif("Generated A", 3, 3));
    // Read before the page size is lowered, so the paged listing is compared with one made without
    // the small pages.
    const Tree expected = spTree(direct);
    ASSERT_EQ(expected.size(), 3u);
    sp.server().service().setListPageSize(2);  // three components need two pages

    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settled(c));
    EXPECT_EQ(changesOf(c), kFullScan);
    EXPECT_EQ(cacheTree(c), expected);
    EXPECT_EQ(cacheOrder(c), (std::vector<DmiId>{1, 2, 3}));
    {
        // The braces end this read before the browse calls below begin.
        DteDbRead read(c->browseCache.load());
        EXPECT_EQ(read.component(2)->groupCount, 3u) << "the groups the Service Provider listed";
    }

    DteRequestBlock b = blockOf(c);
    const DteComponentInfo* first = DteBrowseFirstComponent(&b);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 1u);
    // The block is its own cursor: each call starts from the position that the call before left in
    // it, so the order of these lines matters.
    EXPECT_EQ(DteBrowseNextComponent(&b)->id, 2u);
    EXPECT_EQ(b.cursorKey, 2u);
    EXPECT_EQ(DteBrowseNextComponent(&b)->id, 3u);
    // An unusual value, so that a status left alone can be told from one that was set to 0.
    b.status = 0x55;
    EXPECT_EQ(DteBrowseNextComponent(&b), nullptr);
    EXPECT_EQ(b.status, 0x55u) << "a missing record leaves the status";

    DteRequestBlock cb = blockOf(c, 2);
    const DteComponentInfo* mine = DteBrowseFindComponent(&cb);
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(mine->name, "Browse Test Component");
    EXPECT_STREQ(mine->description, "A component for the browse tests");
    EXPECT_STREQ(mine->pragma, "SNMP:1.3.6.1.4.1.4242");
    EXPECT_EQ(mine->classCount, 0u);

    DteRequestBlock gb = blockOf(c, 2, 2);
    const DteGroupInfo* ports = DteBrowseFindGroup(&gb);
    ASSERT_NE(ports, nullptr);
    EXPECT_STREQ(ports->className, "Browse|Ports|001");
    ASSERT_EQ(ports->keyCount, 3u);
    EXPECT_EQ(ports->keys[2].attributeId, 5u);
    EXPECT_EQ(ports->keys[2].type, 0u) << "the keys by id only";
    EXPECT_EQ(ports->attributeCount, 0u);
    EXPECT_EQ(ports->rowCount, 0u);
    // The scan does not fetch these facts, and each word has to say so, so that it cannot be taken
    // for a real value.
    for (std::uint32_t word : ports->flags.words) {
        EXPECT_EQ(word, kDteFactNotRead);
    }
    EXPECT_EQ(gb.cursorKey, 2u);

    DteRequestBlock ab = blockOf(c, 2, 2, 3);
    const DteAttributeInfo* state = DteBrowseFindAttribute(&ab);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->enumCount, 2u);
    // The index is the position in the list, not the enumeration's value: entry 1 is the second
    // one, "Down", whose value is 2.
    EXPECT_STREQ(state->enumeration[1].name, "Down");
    EXPECT_EQ(state->access, 2u);
    DteRequestBlock next = blockOf(c, 2, 2, 3);
    // The next call moves the block's attribute id along, here from 3 to 4.
    EXPECT_EQ(DteBrowseNextAttribute(&next)->attributeId, 4u);
    EXPECT_EQ(next.attributeId, 4u);
    DteCloseConnection(c);
}

TEST_F(BrowseScans, NoDescriptionAndNoPragmaStatusesLetListingGoOn)
{
    install(enginetest::kBrowseMif);
    sp.setFault(0x2005, 265, 1, 0);  // component 1's groups
    // The first fault left component 1 without groups, so the first attribute list asked for is
    // that of component 2's group 1.
    sp.setFault(0x2006, 270, 1, 0);  // component 2's group 1
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settled(c));
    EXPECT_EQ(changesOf(c), kFullScan) << "no failure on the way";
    const Tree tree = cacheTree(c);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree.at(1).empty()) << "the answer without a list added nothing";
    EXPECT_TRUE(tree.at(2).at(1).empty());
    EXPECT_EQ(tree.at(2).at(2), (std::vector<DmiId>{1, 2, 3, 4, 5})) << "listing went on";
    DteCloseConnection(c);
}

TEST_F(BrowseScans, AnSpErrorInTheMiddleKeepsThePartialCacheAndFails)
{
    install(enginetest::kBrowseMif);
    const Tree full = spTree(direct);
    // The first attribute list fails, after all components and groups are in the cache. The scan
    // stops there, so no group has attributes, not even those whose turn had not come.
    sp.setFault(0x2006, 0x202, 1, 0);
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settled(c));
    // A failed scan still passes through kComplete to kDone, which is why settled() works for it
    // as well.
    EXPECT_EQ(changesOf(c), (Transitions{{kNotStarted, kStarting},
                                         {kStarting, kComponents},
                                         {kComponents, kGroups},
                                         {kGroups, kAttributes},
                                         {kAttributes, kFailed},
                                         {kFailed, kComplete},
                                         {kComplete, kDone}}));
    const Tree tree = cacheTree(c);
    ASSERT_EQ(tree.size(), full.size()) << "components and groups stay";
    // Walks the expected tree and looks up each component with at(), so a missing one fails the
    // test instead of being passed over.
    for (const auto& [component, groups] : full) {
        ASSERT_EQ(tree.at(component).size(), groups.size());
        for (const auto& [group, attributes] : tree.at(component)) {
            EXPECT_TRUE(attributes.empty());
        }
    }
    DteRequestBlock b = blockOf(c, 2, 2);
    EXPECT_NE(DteBrowseFindGroup(&b), nullptr) << "a reader of a failed scan does not wait";
    DteCloseConnection(c);
}

TEST_F(BrowseScans, AGroupReaderWaitsUntilTheScanHasListedGroups)
{
    install(enginetest::kBrowseMif);
    // The Service Provider's own component and the installed one make two group lists, at 300 ms
    // each. The state stays at kGroups for about 600 ms, long enough to be seen and to start a
    // reader in it.
    sp.setFault(0x2005, 0, 2, 300);  // slow group lists
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(reaches(c, kGroups));
    // This reader has to come before the group reader: once that one returns, the group level is
    // over and there is nothing left to show.
    DteRequestBlock cb = blockOf(c);
    EXPECT_NE(DteBrowseFirstComponent(&cb), nullptr);
    EXPECT_EQ(c->scanState.load(), kGroups) << "a component reader does not wait for groups";
    DteRequestBlock gb = blockOf(c, 2);
    const DteGroupInfo* g = DteBrowseFirstGroup(&gb);
    // Read at once after the call returns. The comparison below relies on the state numbers rising
    // in the order of the scan's levels.
    const std::uint32_t after = c->scanState.load();
    EXPECT_TRUE(after >= kAttributes) << after;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->groupId, 1u);
    ASSERT_TRUE(settled(c));
    DteCloseConnection(c);
}

TEST_F(BrowseScans, AConnectionWithoutHandleCompletesAtOnce)
{
    DteConnection* c = DteConstructConnection("", "local", "", 0);
    // Takes the handle out of the connection, so that the scan finds 0, and keeps it to be put
    // back at the end.
    const DmiHandle handle = c->dmiHandle.exchange(0);
    // The connection was constructed and not opened by the usual call, so the test marks it open
    // itself before it starts the scan.
    c->open.store(1);
    DteStartBrowseScan(c);
    ASSERT_TRUE(settled(c));
    // With no handle there is nothing to list, so the three levels are left out and the state goes
    // from kStarting straight to kComplete.
    EXPECT_EQ(changesOf(c), (Transitions{{kNotStarted, kStarting}, {kStarting, kComplete}, {kComplete, kDone}}));
    DteRequestBlock b = blockOf(c);
    EXPECT_EQ(DteBrowseFirstComponent(&b), nullptr);
    // Undoes both changes, so that the destroy call finds the connection as it was constructed.
    c->open.store(0);
    c->dmiHandle.store(handle);
    DteDestroyConnection(c);
}

TEST_F(BrowseScans, ARescanAddsWhatIsNewAndKeepsWhatIsThere)
{
    install(enginetest::kBrowseMif);
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settled(c));
    const DteComponentRecord* before = nullptr;
    {
        DteDbRead read(c->browseCache.load());
        // The pointer outlives this read, but it is used only to compare addresses and is never
        // followed.
        before = read.component(2);
    }
    install(enginetest::generatedMif("Generated B", 2, 2));
    DteRequestBrowseRescan(c);
    ASSERT_TRUE(settled(c));
    EXPECT_EQ(cacheTree(c), spTree(direct));
    DteDbRead read(c->browseCache.load());
    // The same address shows that the rescan kept the record and did not build a new one in its
    // place.
    EXPECT_EQ(read.component(2), before) << "records already in the cache are untouched";
    EXPECT_EQ(read.component(2)->groupCount, 3u) << "a rescan counts the groups again";
}

TEST_F(BrowseScans, ADeletedComponentLeavesTheCacheWhileReadersAndARescanRun)
{
    install(enginetest::kBrowseMif);
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settled(c));
    sp.setFault(0x2006, 0, 0, 1);  // the rescans list slowly, so they run while records go
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // The readers' buffers belong to one thread: this one reads while the others change.
        while (!done.load()) {
            DteRequestBlock b = blockOf(c, 2, 2, 3);
            // Null is a normal answer here, because component 2 may be out of the cache at that
            // moment. A record that is found must be whole, with both enumeration entries.
            if (const DteAttributeInfo* a = DteBrowseFindAttribute(&b)) {
                EXPECT_EQ(a->enumCount, 2u);
            }
            DteRequestBlock g = blockOf(c, 2, 2);
            // The result does not matter; the call adds a second kind of reader to the traffic.
            DteBrowseFindGroup(&g);
        }
    });
    for (int i = 0; i < 20; ++i) {
        DteRequestBrowseRescan(c);
        platform::pause(2);
        // Only the cache loses the component. The Service Provider still has it, so the next
        // rescan can add it again and the next round has something to remove.
        DteCacheRemoveComponent(c->browseCache.load(), 2);
    }
    done.store(true);
    // The reader uses the connection, so it has to end before the connection is closed.
    reader.join();
    ASSERT_TRUE(settled(c));
    sp.setFault(0x2006, 0, 0, 0);
    DteCloseConnection(c);
}

TEST_F(BrowseScans, RescansFromIndicationsAndAddComponentsDuringAScanThenADisconnect)
{
    install(enginetest::kBrowseMif);
    install(enginetest::generatedMif("Generated C", 4, 4));
    sp.setFault(0x2006, 0, 0, 2);  // every attribute list takes a little while
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    // One scan of a connection at a time: the scan word is a claim, never a count.
    std::atomic<bool> watching{true};
    std::atomic<std::uint32_t> mostBusy{0};
    // Keeps the highest value of the scan word that it sees. Two scans at once would show as 2 if
    // the word were counted up, so the maximum must be exactly 1.
    std::thread watcher([&] {
        while (watching.load()) {
            const std::uint32_t busy = c->scanBusy.load();
            if (busy > mostBusy.load()) {
                mostBusy.store(busy);
            }
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([c] {
            for (int i = 0; i < 10; ++i) {
                DteRescanBrowseCache(c);
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        callers.emplace_back([c] {
            for (int i = 0; i < 5; ++i) {
                DteRescanAfterAddComponent(*c, [] { return false; });
            }
        });
    }
    // Meanwhile this thread reads attributes, so that readers wait on scans that the other threads
    // stop and start again.
    for (int i = 0; i < 50; ++i) {
        DteRequestBlock b = blockOf(c, 2, 2);
        DteBrowseFirstAttribute(&b);
    }
    for (std::thread& t : callers) {
        t.join();
    }
    watching.store(false);
    // Joined before mostBusy is read, so that the last sample is in it.
    watcher.join();
    EXPECT_EQ(mostBusy.load(), 1u);
    ASSERT_TRUE(settled(c));
    sp.setFault(0x2006, 0, 0, 0);
    EXPECT_EQ(cacheTree(c), spTree(direct)) << "the last rescan listed everything";

    // A disconnect while a scan lists: the close waits for the scan, then nothing waits on.
    sp.setFault(0x2006, 0, 0, 20);
    DteRequestBrowseRescan(c);
    // Makes sure that the close meets a scan in the middle of its listing. At 20 ms an answer, the
    // seven installed groups alone keep the level going for about 140 ms.
    ASSERT_TRUE(reaches(c, kAttributes));
    DteCloseConnection(c);
    // The connection had number 1; null shows that it has left the list.
    EXPECT_EQ(DteConnectionByNumber(1), nullptr);
    sp.setFault(0x2006, 0, 0, 0);
}

TEST_F(BrowseScans, AStopReachesAStartThatFindsNoIdleExecutor)
{
    // Every executor is taken: a connect's scan start has to wait for one.
    std::vector<std::uint16_t> taken;
    for (std::uint16_t slot = kDteFirstExecutorSlot; slot < DteSlotCountStarted(); ++slot) {
        std::uint16_t idle = 0;
        // A failed exchange writes the value it found into idle, so idle must be 0 again before
        // each new try; otherwise the loop would match a busy slot and claim it twice.
        while (!DteSlot(slot).busy.compare_exchange_weak(idle, 1)) {
            idle = 0;
            std::this_thread::yield();
        }
        // Remembered so that exactly the claimed slots are given back later.
        taken.push_back(slot);
    }
    std::atomic<DteConnection*> opened{nullptr};
    // Runs on its own thread, because connecting does not return while its scan start waits for an
    // executor.
    std::thread connecting([&] { opened.store(connect()); });
    while (opened.load() == nullptr) {
        // The connection is in the list before its start looks for an executor.
        if (DteConnection* c = DteConnectionByNumber(1); c != nullptr && c->scanBusy.load() != 0) {
            // A DmiAddComponent that finished on its executor stops the scan and waits for it:
            // the start settles the state itself instead of waiting for an executor.
            std::thread adding([c] { DteRescanAfterAddComponent(*c, [] { return false; }); });
            // The executors stay taken until the first change is logged. Given back earlier, one
            // of them could run the start as a normal scan, and the test would not see the start
            // settle by itself.
            while (changesOf(c).empty()) {
                std::this_thread::yield();
            }
            // The rescan it asks for waits for an executor again: give them back.
            for (std::uint16_t slot : taken) {
                DteSlot(slot).busy.store(0);
            }
            // Ends once the rescan it asked for has had its executors back; joining before they
            // are returned could wait on a thread that cannot go on.
            adding.join();
            break;
        }
        std::this_thread::yield();
    }
    connecting.join();
    DteConnection* c = opened.load();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(settled(c));
    const Transitions changes = changesOf(c);
    ASSERT_FALSE(changes.empty());
    // A scan that really began would log kNotStarted to kStarting first. A first change out of
    // kComplete shows that no level was entered.
    EXPECT_EQ(changes.front(), (Transition{kComplete, kDone})) << "the start settled without a scan";
    EXPECT_NE(c->browseCache.load(), 0u) << "the rescan after it built the cache";
    DteCloseConnection(c);
}

TEST_F(BrowseScans, WaitsForAScanThatDoesNotEndStopAtTheirBound)
{
    install(enginetest::kBrowseMif);
    sp.setFault(0x2006, 0, 1, 1500);  // the first attribute list hangs for a while
    DteConnection* c = connect();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(reaches(c, kAttributes));
    const auto start = std::chrono::steady_clock::now();
    // Each of the two waits may last 200 ms, so together they take about 400 ms, well under the
    // 1400 ms checked below. A wait without a bound would last until the hanging answer arrives
    // after about 1500 ms.
    DteRescanBrowseCache(c);
    DteRescanAfterAddComponent(*c, [] { return false; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400))
        << "both waits ended at their bound while the scan still waited for the Service Provider";
    // Waits out the late answer and then the rescan that was asked for in the meantime, so the
    // tree can be compared.
    ASSERT_TRUE(settled(c));
    EXPECT_EQ(cacheTree(c), spTree(direct)) << "the rescan they asked for still ran";
    DteCloseConnection(c);
}

}  // namespace
