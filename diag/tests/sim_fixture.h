// A simulated machine for one test, with the diagnostics' waits shortened.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "diag/adapter.h"
#include "drivers/sim_host.h"
#include "short_timing.h"

namespace diag::test {

// Builds the machine from settings text and installs it for the device names.
inline std::shared_ptr<drivers::SimHost> installHost(const std::string& settingsText,
                                                     std::shared_ptr<drivers::Wire> wire = nullptr)
{
    drivers::SimSettings settings;
    std::string error;
    EXPECT_TRUE(drivers::applySimSettings(settingsText, settings, error)) << error;
    auto host = drivers::SimHost::create(settings, std::move(wire));
    drivers::installSimHost(host);
    return host;
}

class SimFixture : public ::testing::Test {
protected:
    void TearDown() override { drivers::installSimHost(nullptr); }

    // Opens, detects and allocates as the program's start-up does.
    std::shared_ptr<drivers::SimHost> start(CAdapter& adapter, const std::string& settingsText)
    {
        auto host = installHost(settingsText);
        EXPECT_TRUE(adapter.OpenAdapter());
        EXPECT_GT(adapter.DetectAdapter(), 0);
        EXPECT_TRUE(adapter.AllocRings());
        return host;
    }

    platform::TimingOverride timing_{shortTiming()};
};

}  // namespace diag::test
