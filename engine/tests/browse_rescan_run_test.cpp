// Each DmiAddComponent of a TEL run waits for the browse scan it starts and lists the cache again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "browse/scan_control.h"
#include "connections/connection.h"
#include "platform/thread.h"
#include "run_fixture_engine.h"

namespace {

using namespace dte_scan_state;

// Counts how often a scan leaves the component level, through an observer that is called at each
// state change. The test compares the count after the first scan with the count after a run that
// adds a component.
std::atomic<int> componentLevelsLeft{0};

void countComponentLevels(const DteConnection*, std::uint32_t from, std::uint32_t to)
{
    if (from == kComponents && to == kGroups) {
        componentLevelsLeft.fetch_add(1);
    }
}

class AddComponentRescans : public enginetest::EngineRun {
protected:
    void SetUp() override
    {
        // The counter and the observer are set before the base class starts the engine, because
        // the connection's first scan must be counted too.
        componentLevelsLeft.store(0);
        DteSetScanObserver(&countComponentLevels);
        EngineRun::SetUp();
    }
    void TearDown() override
    {
        EngineRun::TearDown();
        DteSetScanObserver(nullptr);
    }
};

TEST_F(AddComponentRescans, EachDmiAddComponentWaitsForTheScanAndListsTheCacheAgain)
{
    // One deadline of 30 seconds covers both waits together.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto settled = [&] {
        while (connection->scanState.load() != kDone || connection->scanBusy.load() != 0) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            platform::pause(1);
        }
        return true;
    };
    ASSERT_TRUE(settled());
    const int firstScan = componentLevelsLeft.load();
    EXPECT_EQ(firstScan, 1);
    const DteHandle tel = makeTel({{0x4001, 1}, {0x1003, 1}, {0x4001, 1}});
    ASSERT_TRUE(run(tel, 1, 3));
    ASSERT_TRUE(settled());
    // At least one more, not exactly one: other causes may start a rescan as well.
    EXPECT_GE(componentLevelsLeft.load(), firstScan + 1) << "the cache was listed again after the commands";
    EXPECT_NE(connection->browseCache.load(), 0u);
}

}  // namespace
