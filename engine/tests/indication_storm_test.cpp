// Many indications while a browse scan runs: a storm from the SP (events of several senders and
// changes of the database by another client) loses nothing on its way to the Event Monitor and
// leaves the browse cache equal to the SP's database; callbacks called at once on their own
// threads never run two scans of one connection and never read a cache record another freed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browse/scan_control.h"
#include "browse_fixture_engine.h"
#include "browse_tree_fixture_engine.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "engine/dte_indications.h"
#include "indication_fixture_engine.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"

namespace {

using namespace dte_scan_state;

// Who moves each connection's scan: a transition by another thread while a scan of the
// connection is under way (since its last "done") is an overlap.
struct ScanOwners {
    std::mutex mutex;
    std::map<const DteConnection*, std::thread::id> running;
    std::atomic<int> overlaps{0};
    std::atomic<int> transitions{0};
};

ScanOwners& owners()
{
    static ScanOwners o;
    return o;
}

void watchScan(const DteConnection* c, std::uint32_t, std::uint32_t to)
{
    ScanOwners& o = owners();
    std::lock_guard lock(o.mutex);
    o.transitions.fetch_add(1);
    const auto it = o.running.find(c);
    if (it != o.running.end() && it->second != std::this_thread::get_id()) {
        o.overlaps.fetch_add(1);
    }
    if (to == kDone) {
        o.running.erase(c);
    } else {
        o.running[c] = std::this_thread::get_id();
    }
}

// An event whose one row names its sender and its step: group = sender, value 1 = step.
DmiErrorStatus injectStep(enginetest::SpControl& control, std::uint32_t sender, std::int32_t step)
{
    DmiAttributeData value{};
    value.id = 1;
    value.data.type = 5;
    value.data.value.integer = step;
    DmiAttributeValues values{1, &value};
    DmiRowData row{1, sender, nullptr, nullptr, &values};
    DmiMultiRowData rows{1, &row};
    return control.injectEvent(1, 0x02, nullptr, &rows);
}

std::string hexAndDecimal(DmiId id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%X (%u)", id, id);
    return text;
}

class IndicationStorm : public ::testing::Test {
protected:
    enginetest::LocalSp sp;
    platform::TimingOverride quick{enginetest::quickIndicationTiming()};
    DmiHandle other = 0;
    std::unique_ptr<enginetest::EventMonitorSink> sink;
    std::vector<DmiId> components;

    void SetUp() override
    {
        ASSERT_TRUE(sp.running()) << sp.error();
        ASSERT_EQ(DmiRegister(&other), 0u);
        {
            std::lock_guard lock(owners().mutex);
            owners().running.clear();
        }
        owners().overlaps.store(0);
        owners().transitions.store(0);
        DteSetScanObserver(&watchScan);
        ASSERT_EQ(DteStartup(nullptr), 1);
        sink = std::make_unique<enginetest::EventMonitorSink>();
        for (int i = 0; i < 8; ++i) {
            const DmiId id = enginetest::installMif(other, enginetest::generatedMif("Board " + std::to_string(i), 3, 5));
            ASSERT_NE(id, 0u);
            components.push_back(id);
        }
        // The indications of these installs come first (and whatever an earlier SP left in the
        // library's queue before them); the tests start after them.
        ASSERT_TRUE(sink->waitForAccounts(components.size()));
        ASSERT_TRUE(enginetest::eventually([&] {
            const auto accounts = sink->accounts();
            return !accounts.empty() && accounts.back().size() >= 24 &&
                   accounts.back()[11] == "  New Component Id: " + hexAndDecimal(components.back());
        }));
        sink->clear();
        sp.server().service().setListPageSize(2);  // many small pages: a long scan
    }
    void TearDown() override
    {
        sink.reset();
        DteShutdown();
        DteSetScanObserver(nullptr);
        DmiUnregister(other);
    }
};

TEST_F(IndicationStorm, AThousandIndicationsDuringAScanLoseNothingAndTheCacheEndsEqualToTheSp)
{
    constexpr int kSenders = 3;
    constexpr int kEventsEach = 320;
    constexpr int kChanges = 40;  // components added and deleted, groups added and deleted
    DteConnection* c = DteOpenConnection("", "local", "");
    ASSERT_NE(c, nullptr);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < kSenders; ++s) {
        threads.emplace_back([&, s] {
            enginetest::SpControl control(sp.folder() + "/sp.sock");
            for (int step = 0; step < kEventsEach; ++step) {
                if (injectStep(control, static_cast<std::uint32_t>(100 + s), step) != 0) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    threads.emplace_back([&] {
        // 15 components added, 10 groups added to them, 5 of those groups deleted, 10 components
        // deleted: 40 changes.
        std::vector<DmiId> added;
        for (int i = 0; i < 15; ++i) {
            const DmiId id = enginetest::installMif(other, enginetest::generatedMif("Storm " + std::to_string(i), 2, 3));
            if (id != 0) {
                added.push_back(id);
            } else {
                failures.fetch_add(1);
            }
        }
        const std::string groupMif = R"(Start Component
  Name = "Storm"
  Start Group
    Name = "Extra"
    Class = "STORM|Extra|001"
    ID = 9
    Start Attribute
      Name = "Flag"
      ID = 1
      Access = Read-Only
      Type = Integer
      Value = 1
    End Attribute
  End Group
End Component
)";
        std::vector<std::pair<DmiId, DmiId>> groups;
        for (std::size_t i = 0; i < 10 && i < added.size(); ++i) {
            DmiFileDataList* files = enginetest::mifFiles(groupMif);
            DmiId group = 0;
            if (DmiAddGroup(other, files, added[i], &group, nullptr) == 0) {
                groups.emplace_back(added[i], group);
            } else {
                failures.fetch_add(1);
            }
            DteFreeFileDataList(files, 1);
        }
        for (std::size_t i = 0; i < 5 && i < groups.size(); ++i) {
            if (DmiDeleteGroup(other, groups[i].first, groups[i].second) != 0) {
                failures.fetch_add(1);
            }
        }
        for (std::size_t i = 5; i < 15 && i < added.size(); ++i) {
            if (DmiDeleteComponent(other, added[i]) != 0) {
                failures.fetch_add(1);
            }
        }
    });
    for (std::thread& t : threads) {
        t.join();
    }
    ASSERT_EQ(failures.load(), 0);

    constexpr std::size_t kIndications = kSenders * kEventsEach + kChanges;
    ASSERT_EQ(kIndications, 1000u);
    // A last event after the storm: once its account is whole, every account before it is.
    constexpr std::size_t kEventLines = 27;
    enginetest::SpControl control(sp.folder() + "/sp.sock");
    ASSERT_EQ(injectStep(control, 999, 0), 0u);
    ASSERT_TRUE(sink->waitForAccounts(kIndications + 1));
    std::vector<enginetest::Lines> accounts;
    for (int tries = 0; tries < 30000; ++tries) {
        accounts = sink->accounts();
        if (accounts.size() > kIndications && accounts.back().size() >= kEventLines) {
            break;
        }
        platform::pause(1);
    }
    ASSERT_EQ(accounts.size(), kIndications + 1) << "nothing lost, nothing twice";
    EXPECT_EQ(accounts.back()[17], "  Group Id: 0x3E7 (999)") << "the last account is the one after the storm";
    accounts.pop_back();
    // Each sender's events arrive whole and in the order it sent them.
    std::map<std::string, int> nextStep;
    int events = 0;
    for (const enginetest::Lines& a : accounts) {
        if (a.size() < 2 || a[1] != "Generic Event Indication Received...") {
            continue;
        }
        ++events;
        ASSERT_EQ(a.size(), kEventLines);
        const std::string& sender = a[17];  // "  Group Id: 0x64 (100)" ...
        const std::string& step = a[25];   // "      0x.. (step)"
        const int value = std::stoi(step.substr(step.rfind('(') + 1));
        EXPECT_EQ(value, nextStep[sender]) << sender;
        nextStep[sender] = value + 1;
    }
    EXPECT_EQ(events, kSenders * kEventsEach);

    ASSERT_TRUE(enginetest::scanSettled(c));
    sp.server().service().setListPageSize(0);  // the direct list calls ask for one page
    EXPECT_EQ(enginetest::cacheTree(c), enginetest::spTree(other));
    EXPECT_EQ(owners().overlaps.load(), 0) << "one scan of the connection at a time";
}

TEST_F(IndicationStorm, CallbacksAtOnceNeverOverlapTwoScansOfOneConnectionNorReadAFreedRecord)
{
    DteConnection* c = DteOpenConnection("", "local", "");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(enginetest::scanSettled(c));
    const DmiId doomed = components.back();
    ASSERT_EQ(DmiDeleteComponent(other, doomed), 0u);  // the SP's own indications come too
    ASSERT_EQ(DmiDeleteGroup(other, components[2], 3), 0u);

    constexpr int kRounds = 15;
    std::atomic<bool> reading{true};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            DmiComponentInfo info{components[0], nullptr, nullptr, nullptr, 0};
            DteOnComponentAdded(0, nullptr, &info);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            DmiGroupInfo info{2, nullptr, nullptr, nullptr, nullptr, nullptr};
            DteOnGroupAdded(0, nullptr, components[1], &info);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            DteOnComponentDeleted(0, nullptr, doomed);
            DteOnGroupDeleted(0, nullptr, components[2], 3);
        }
    });
    // The browser reads the cache meanwhile, down to the attributes.
    threads.emplace_back([&] {
        while (reading.load()) {
            DteRequestBlock block;
            block.connection = c;
            for (const DteComponentInfo* comp = DteBrowseFirstComponent(&block); comp != nullptr;
                 comp = DteBrowseNextComponent(&block)) {
                DteRequestBlock groups = block;
                for (const DteGroupInfo* g = DteBrowseFirstGroup(&groups); g != nullptr; g = DteBrowseNextGroup(&groups)) {
                    DteRequestBlock attributes = groups;
                    DteBrowseFirstAttribute(&attributes);
                }
            }
        }
    });
    for (std::size_t i = 0; i + 1 < threads.size(); ++i) {
        threads[i].join();
    }
    reading.store(false);
    threads.back().join();

    ASSERT_TRUE(enginetest::scanSettled(c));
    EXPECT_GT(owners().transitions.load(), 0);
    EXPECT_EQ(owners().overlaps.load(), 0) << "one scan of the connection at a time";
    const enginetest::Tree cache = enginetest::cacheTree(c);
    EXPECT_EQ(cache.count(doomed), 0u);
    EXPECT_EQ(cache.at(components[2]).count(3), 0u) << "the deleted group stays out of the cache";
}

}  // namespace
