// Tests of the adapter table read from the registry's network keys and of the `dyovdmi` driver's
// requests: key numbering and gaps, MAC address and version texts, driver files, open failures.
#include "agent/adapter_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "agent/agent_state.h"
#include "agent_fixture.h"
#include "drivers/dyovdmi.h"
#include "platform/registry.h"

namespace agenttest {
namespace {

using agent::AdapterTable;

class AdapterAccess : public AgentTest {};

TEST_F(AdapterAccess, NumberedKeysAreReadUntilTheFirstGap)
{
    addNetKeys(4);
    // Key 0004 is absent, so the search ends there and 0005 is not reached although it has a
    // value.
    addNetKey(5, "AFTER.GAP");
    AdapterTable table;
    EXPECT_EQ(agent::EnumerateNetAdapters(table), 4u);
    EXPECT_EQ(table.count, 4);
    for (std::uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(table.keyNumbers[i], i);
        EXPECT_EQ(table.deviceVxDs[i], "OV5120.VXD");
    }
}

TEST_F(AdapterAccess, KeyNumbersCountInDecimalAndTheTableHoldsNine)
{
    // 0009 is followed by 0010; eleven keys fill the table's nine rows and no more.
    for (unsigned i = 0; i < 11; ++i) addNetKey(i, "drv" + std::to_string(i));
    AdapterTable table;
    EXPECT_EQ(agent::EnumerateNetAdapters(table), agent::kMaxAdapters);
    EXPECT_EQ(table.deviceVxDs[8], "drv8");

    platform::Registry registry = platform::Registry::openDefault();
    ASSERT_EQ(registry.deleteKey("System\\CurrentControlSet\\Services\\Class\\Net", "0003"),
              platform::RegStatus::Ok);
    // Without 0003 only 0000 to 0002 come before the gap. The table still held nine rows, so this
    // also shows that a new enumeration replaces the old count.
    EXPECT_EQ(agent::EnumerateNetAdapters(table), 3u);
}

TEST_F(AdapterAccess, AKeyWithoutTheValueEndsTheSearch)
{
    addNetKeys(2);
    platform::Registry registry = platform::Registry::openDefault();
    // Key 0002 exists but has no "DeviceVxDs" value, which ends the search just as a missing key
    // would; 0003 is not reached.
    ASSERT_EQ(registry.createKey(netKey(2)), platform::RegStatus::Ok);
    addNetKey(3, "LATE.VXD");
    AdapterTable table;
    EXPECT_EQ(agent::EnumerateNetAdapters(table), 2u);
    EXPECT_EQ(agent::EnumerateNetAdapters(table = AdapterTable{}), 2u);
}

TEST_F(AdapterAccess, MacAddressTextReplacesTheBytesItIsMadeFrom)
{
    agent::DriverRequest r = agent::AllocDriverRequest(drivers::kDyovdmiDataAreaSize);
    ASSERT_EQ(r.size, 71u);
    ASSERT_EQ(r.buffer.size(), 71u);
    const std::uint8_t mac[6] = {0x00, 0x4A, 0xB5, 0x51, 0xC0, 0xFF};
    // Six bytes give 17 characters, two digits each and five colons, with leading zeros kept: 0x00
    // becomes "00".
    std::memcpy(r.buffer.data() + 8, mac, 6);
    agent::FormatMacAddress(r);
    EXPECT_EQ(agent::RequestText(r, 0), "00:4A:B5:51:C0:FF");
}

TEST_F(AdapterAccess, VersionDigitsFillTheirTemplate)
{
    // Each hex digit of the value becomes one character, and a leading zero becomes a blank:
    // 0x0310 gives " 3.10", while 0x1203 gives "12.03".
    struct Case {
        const char* versionTemplate;
        std::uint32_t value;
        const char* text;
    } const cases[] = {
        {"Driver Ver   .  ", 0x0310, "Driver Ver  3.10"},
        {"Driver Ver   .  ", 0x1203, "Driver Ver 12.03"},
        {"NDIS Ver   .  ", 0x0310, "NDIS Ver  3.10"},
        {"NDIS Ver   .  ", 0xABCDEF, "NDIS Ver CD.EF"},  // only the low 16 bits count
    };
    for (const Case& c : cases) {
        std::string text = c.versionTemplate;
        agent::FormatVersionDigits(text, c.value);
        EXPECT_EQ(text, c.text) << std::hex << c.value;
    }
    EXPECT_EQ(agent::HexDigit(9), '9');
    EXPECT_EQ(agent::HexDigit(10), 'A');
    EXPECT_EQ(agent::HexDigit(15), 'F');
}

TEST_F(AdapterAccess, DriverFilesAreFoundInTheSystemFolderByPlainNamesOnly)
{
    AdapterTable table;
    table.count = 4;
    table.deviceVxDs[0] = "OV5120.VXD";  // the file is "ov5120.vxd"
    table.deviceVxDs[1] = "../registry.hive";
    table.deviceVxDs[2] = "..";
    table.deviceVxDs[3] = "";
    EXPECT_EQ(agent::BuildDriverFilePath(table, 0), windir_ + "/SYSTEM/" + kDriverFileName);
    // A name with a path in it, a parent folder and an empty name each give an empty path, so a
    // registry value cannot lead out of the system folder.
    for (std::uint8_t row = 1; row < 4; ++row) EXPECT_EQ(agent::BuildDriverFilePath(table, row), "") << int(row);
    EXPECT_EQ(agent::BuildDriverFilePath(table, 4), "");
}

TEST_F(AdapterAccess, TheDriverServesNoMoreRowsThanItHas)
{
    addNetKeys(3);  // the registry knows one adapter more than the machine
    openAdapters();
    agent::AgentState& s = agent::agentState();
    // Three keys were enumerated, but the driver's answer cut the count to the machine's two
    // adapters. Rows count from 0, so row 1 is the last.
    EXPECT_EQ(s.table.count, 2);
    EXPECT_TRUE(agent::SelectAdapter(s.driver, 1));
    EXPECT_FALSE(agent::SelectAdapter(s.driver, 2));

    // A driver that claims more adapters than the table lists does not grow the table.
    AdapterTable one;
    one.count = 1;
    auto fake = installFakeDriver(1);
    fake->served = 5;
    agent::SendAdapterList(s.driver, one);
    EXPECT_EQ(one.count, 1);
}

TEST_F(AdapterAccess, OpenFailuresLeaveNoDriver)
{
    addNetKeys(1);
    for (const char* settings : {"driver=missing", "driver=no-interface"}) {
        // The key added above gives the enumeration an adapter, so the failure comes from the
        // driver alone.
        installMachine(settings);
        agent::AgentState& s = agent::agentState();
        AdapterTable table;
        agent::EnumerateNetAdapters(table);
        EXPECT_FALSE(agent::OpenInstrumentationDriver(s.driver, table)) << settings;
        EXPECT_FALSE(s.driver.valid());
        EXPECT_FALSE(drivers::deviceLoadedWithoutInterface(drivers::kDyovdmiDeviceName));
    }
}

}  // namespace
}  // namespace agenttest
