// The agent tests' machine: a temporary registry hive and Windows folder, the network device
// class keys, the simulated adapters, and a fake `dyovdmi` driver with values the test sets.
#include "agent_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agent/adapter_access.h"
#include "agent/agent_state.h"
#include "drivers/dyovdmi.h"
#include "platform/net_class.h"
#include "platform/registry.h"

namespace agenttest {

// Builds a throwaway machine for one test and takes it down again: a temporary folder, environment
// variables pointing into it, a driver file, registry keys and simulated adapters. SetUp adds no
// network keys and opens no driver, so a test adds keys first and then calls openAdapters, which
// enumerates before it opens. Instead of that pair, installFakeDriver writes a fake driver and a
// table straight into the agent state. The test and the fake then share one record, which outlives
// the driver for as long as the test holds its pointer.
TempDir::TempDir()
{
    char pattern[] = "/tmp/agenttest-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp/agenttest-fallback";
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string netKey(unsigned number) { return platform::netClassKey(number); }

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void AgentTest::SetUp()
{
    dir_ = std::make_unique<TempDir>();
    ::setenv("VELT_REGISTRY", (dir_->path() + "/registry.hive").c_str(), 1);
    ::setenv("VELT_LOCK_DIR", dir_->path().c_str(), 1);
    windir_ = dir_->path() + "/WINDOWS";
    std::filesystem::create_directories(windir_ + "/SYSTEM");
    ::setenv("windir", windir_.c_str(), 1);
    writeFile(windir_ + "/SYSTEM/" + kDriverFileName, std::string(kDriverFileSize, 'v'));
    programDir_ = dir_->path() + "/program";
    std::filesystem::create_directories(programDir_);
    std::filesystem::copy_file(AGENT_MIF_PATH, programDir_ + "/orva.mif");
    agent::resetAgentState();
    // Set after the reset, so that the reset cannot clear it.
    agent::agentState().programFolder = programDir_;
    installMachine("adapters=2");
}

void AgentTest::TearDown()
{
    agent::resetAgentState();
    drivers::installSimHost(nullptr);
    ::unsetenv("VELT_REGISTRY");
    ::unsetenv("VELT_LOCK_DIR");
    ::unsetenv("windir");
    dir_.reset();
}

void AgentTest::addNetKey(unsigned number, const std::string& deviceVxDs)
{
    platform::Registry registry = platform::Registry::openDefault();
    // A failed ASSERT returns from this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_EQ(registry.createKey(netKey(number)), platform::RegStatus::Ok);
    ASSERT_EQ(registry.setString(netKey(number), "DeviceVxDs", deviceVxDs), platform::RegStatus::Ok);
}

void AgentTest::addNetKeys(unsigned count)
{
    for (unsigned i = 0; i < count; ++i) addNetKey(i, "OV5120.VXD");
}

void AgentTest::installMachine(const std::string& settings)
{
    drivers::SimSettings s;
    std::string error;
    // Settings that do not parse end the helper here, before the installed host is replaced.
    ASSERT_TRUE(drivers::applySimSettings(settings, s, error)) << error;
    drivers::installSimHost(drivers::SimHost::create(s));
}

void AgentTest::openAdapters()
{
    agent::AgentState& s = agent::agentState();
    std::lock_guard lock(s.adapterLock);
    agent::EnumerateNetAdapters(s.table);
    ASSERT_TRUE(agent::OpenInstrumentationDriver(s.driver, s.table));
}

FakeDyovdmi::~FakeDyovdmi()
{
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->changed.notify_all();
}

bool FakeDyovdmi::control(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                          std::uint32_t& bytesReturned)
{
    // A unique_lock, because the wait in the query case has to release the mutex.
    std::unique_lock lock(shared_->mutex);
    Shared& s = *shared_;
    bytesReturned = 0;
    // Guarantees that in[0] and out[0] exist for the cases below.
    if (in.empty() || out.size() < in.size()) return false;
    switch (code) {
    case drivers::DYOVDMI_SET_ADAPTER_LIST:
        out[0] = s.served;  // what the driver claims, whatever was asked
        return true;
    case drivers::DYOVDMI_SELECT_ADAPTER:
        // Rows count from 0: with 2 served, 0 and 1 are accepted, and a refused row leaves the
        // selection as it was.
        if (in[0] >= s.served) return false;
        s.selected = in[0];
        return true;
    case drivers::DYOVDMI_QUERY_OID: {
        ++s.held;
        s.changed.notify_all();
        // The mutex is free during the wait, so a test can see `held` rise and change the answers;
        // the lookup comes afterwards and uses the new ones. Letting go takes both clearing
        // holdQueries and a notify.
        s.changed.wait(lock, [&] { return !s.holdQueries; });
        --s.held;
        const std::uint32_t oid = static_cast<std::uint32_t>(in[0]) | in[1] << 8 | in[2] << 16 |
                                  static_cast<std::uint32_t>(in[3]) << 24;
        const auto it = s.oids.find(oid);
        if (it == s.oids.end()) return false;
        std::copy(it->second.begin(), it->second.end(), out.begin() + drivers::kDyovdmiOidDataOffset);
        bytesReturned = static_cast<std::uint32_t>(drivers::kDyovdmiOidDataOffset + it->second.size());
        return true;
    }
    case drivers::DYOVDMI_GET_DRIVER_TEXT: {
        // Naming the selected row lets a reader of the text tell which adapter was selected before
        // the request.
        const std::string text = "Fake driver of row " + std::to_string(s.selected);
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        std::copy(text.begin(), text.end(), out.begin());
        return true;
    }
    default:
        return false;
    }
}

void FakeDyovdmi::setWord(Shared& s, std::uint32_t oid, std::uint32_t value)
{
    // Low byte first, the order in which control reads the OID: 100000 is 0x000186A0 and is stored
    // as A0 86 01 00.
    s.oids[oid] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::shared_ptr<FakeDyovdmi::Shared> installFakeDriver(std::uint8_t rows)
{
    auto shared = std::make_shared<FakeDyovdmi::Shared>();
    shared->served = rows;
    agent::AgentState& s = agent::agentState();
    std::lock_guard lock(s.adapterLock);
    s.driver = drivers::DeviceHandle(std::make_unique<FakeDyovdmi>(shared));
    s.table.count = rows;
    for (std::uint8_t i = 0; i < rows && i < agent::kMaxAdapters; ++i) {
        s.table.keyNumbers[i] = i;
        s.table.deviceVxDs[i] = "fake" + std::to_string(i) + ".vxd";
    }
    return shared;
}

}  // namespace agenttest
