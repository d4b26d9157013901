// A machine for the agent's tests: a registry hive with the network device class keys, a
// Windows folder with the drivers' files, the simulated adapters and a fresh agent state.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/device.h"
#include "drivers/sim_host.h"

namespace agenttest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline constexpr const char* kFixtureMac = "00:40:05:51:20:01";
inline constexpr const char* kDriverFileName = "ov5120.vxd";
inline constexpr std::uintmax_t kDriverFileSize = 23456;

// The network class key of a number ("...\Net\0007").
std::string netKey(unsigned number);
void writeFile(const std::string& path, const std::string& bytes);

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Keys 0000 .. count-1 with "DeviceVxDs" values (the driver file's name in upper case).
    void addNetKeys(unsigned count);
    void addNetKey(unsigned number, const std::string& deviceVxDs);
    // The simulated machine from settings ("adapters=2").
    void installMachine(const std::string& settings);
    // Builds the table and opens the driver as the window's creation does.
    void openAdapters();

    std::unique_ptr<TempDir> dir_;
    std::string windir_;
    std::string programDir_;
};

// A stand-in for the driver with chosen OID answers; it serves `served` rows and can hold a
// request until it is let go.
class FakeDyovdmi final : public drivers::DeviceDriver {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::uint32_t, std::vector<std::uint8_t>> oids;
        std::uint8_t served = 2;
        std::uint8_t selected = 0;
        bool holdQueries = false;
        int held = 0;
        bool closed = false;
    };

    explicit FakeDyovdmi(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~FakeDyovdmi() override;
    bool control(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                 std::uint32_t& bytesReturned) override;

    static void setWord(Shared& s, std::uint32_t oid, std::uint32_t value);

private:
    std::shared_ptr<Shared> shared_;
};

// Puts a fake driver and a table of `rows` adapters into the agent's state.
std::shared_ptr<FakeDyovdmi::Shared> installFakeDriver(std::uint8_t rows);

}  // namespace agenttest
