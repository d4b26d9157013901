// Tests of the `dyovdmi` driver: the adapters it serves, queries of the selected adapter,
// unanswered OIDs, the driver text, short buffers and unknown codes, and open failures.
#include "drivers/dyovdmi.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/ovnic.h"
#include "drivers/sim_host.h"

namespace drivers {
namespace {

using ListBuffer = std::array<std::uint8_t, kDyovdmiListRequestSize>;
using DataBuffer = std::array<std::uint8_t, kDyovdmiDataRequestSize>;

// The top byte is widened before the shift; as a plain int, a value of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t get32(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The inverse of get32: 0x1F4 is stored as F4 01 00 00.
void put32(std::uint8_t* b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Wraps the driver's requests in helpers that use one buffer for both input and output, so the
// answer overwrites the request. The order matters: install a machine, open the device, send the
// adapter list, select a row, and only then query.
class DyovdmiTest : public ::testing::Test {
protected:
    void install(const std::string& text)
    {
        SimSettings s;
        std::string error;
        ASSERT_TRUE(applySimSettings(text, s, error)) << error;
        installSimHost(SimHost::create(s));
    }
    // The machine is installed for the whole process, so it has to be removed before the next
    // test.
    void TearDown() override { installSimHost(nullptr); }

    // A failed open is reported but the invalid handle is still returned, so the test runs on and
    // its later requests fail too.
    DeviceHandle open()
    {
        std::uint32_t error = 0;
        DeviceHandle h = openDyovdmiDevice(kDyovdmiDeviceName, error);
        EXPECT_TRUE(h.valid()) << error;
        return h;
    }

    // Sends the adapter list with the given count; returns the driver's answer.
    int sendList(const DeviceHandle& h, std::uint8_t count)
    {
        ListBuffer b{};
        b[0] = count;
        // The count comes first and the adapter indices follow: a count of 3 sends 3, 0, 1, 2. The
        // driver answers in byte 0 with the number it serves.
        for (std::uint8_t i = 0; i < count; ++i) b[1 + i] = i;
        std::uint32_t n = 0;
        // -1 stands for a refused request, to keep it apart from a list that was accepted but
        // serves 0 adapters.
        if (!deviceIoControl(h, DYOVDMI_SET_ADAPTER_LIST, b, b, n)) return -1;
        return b[0];
    }

    // The row counts from zero within the list last sent, so the highest valid row is one below
    // the number sendList returned.
    bool select(const DeviceHandle& h, std::uint8_t row)
    {
        ListBuffer b{};
        b[0] = row;
        std::uint32_t n = 0;
        return deviceIoControl(h, DYOVDMI_SELECT_ADAPTER, b, b, n);
    }

    bool query(const DeviceHandle& h, std::uint32_t oid, DataBuffer& b)
    {
        b.fill(0xEE);  // stale bytes must not survive a query
        // The request holds the OID in bytes 0 to 3 and the size of the data area in bytes 4 to 7.
        // After a successful query, bytes 4 to 7 hold the length of the answer.
        put32(b.data(), oid);
        put32(b.data() + 4, kDyovdmiDataAreaSize);
        std::uint32_t n = 0;
        return deviceIoControl(h, DYOVDMI_QUERY_OID, b, b, n);
    }
};

TEST_F(DyovdmiTest, ServesTheListedAdaptersThatNdisHasBound)
{
    install("adapters=2");
    const DeviceHandle h = open();
    EXPECT_EQ(sendList(h, 3), 2);  // the registry lists one adapter more than the machine has
    EXPECT_EQ(sendList(h, 1), 1);
    EXPECT_FALSE(select(h, 1));    // only one row is served now
    EXPECT_EQ(sendList(h, 2), 2);
    EXPECT_TRUE(select(h, 1));
    EXPECT_FALSE(select(h, 2));
}

TEST_F(DyovdmiTest, QueriesAnswerForTheSelectedAdapter)
{
    install("adapters=2;mac=00:40:05:51:20:01");
    const DeviceHandle h = open();
    ASSERT_EQ(sendList(h, 2), 2);
    DataBuffer b{};
    for (std::uint8_t row = 0; row < 2; ++row) {
        ASSERT_TRUE(select(h, row));
        ASSERT_TRUE(query(h, OID_802_3_PERMANENT_ADDRESS, b));
        // The configured address ends in 01 and belongs to row 0; row 1 is expected to end in 02.
        const std::array<std::uint8_t, 6> mac{0x00, 0x40, 0x05, 0x51, 0x20, static_cast<std::uint8_t>(1 + row)};
        EXPECT_EQ(0, std::memcmp(b.data() + kDyovdmiOidDataOffset, mac.data(), 6)) << int(row);
        EXPECT_EQ(get32(b.data() + 4), 6u);
        // This byte was 0xEE before the query, so a zero shows that the driver cleared the area
        // beyond the six address bytes.
        EXPECT_EQ(b[kDyovdmiOidDataOffset + 6], 0);
    }
    ASSERT_TRUE(query(h, OID_GEN_LINK_SPEED, b));
    const std::uint32_t speed = get32(b.data() + kDyovdmiOidDataOffset);  // units of 100 bit/s
    // 100000 units are 10 Mbit/s and 1000000 units are 100 Mbit/s; either is accepted, so the test
    // does not depend on the link the machine comes up with.
    EXPECT_TRUE(speed == 100000u || speed == 1000000u) << speed;
    ASSERT_TRUE(query(h, OID_GEN_VENDOR_DESCRIPTION, b));
    const char* text = reinterpret_cast<const char*>(b.data() + kDyovdmiOidDataOffset);
    // Building the string needs a terminating zero in the answer, as the buffer was full of 0xEE
    // before the query.
    EXPECT_NE(std::string(text).find("OV5120"), std::string::npos);
}

TEST_F(DyovdmiTest, AnUnansweredOidLeavesAZeroDataArea)
{
    install("adapters=1");
    const DeviceHandle h = open();
    ASSERT_EQ(sendList(h, 1), 1);
    ASSERT_TRUE(select(h, 0));
    DataBuffer b{};
    EXPECT_FALSE(query(h, 0x7FFF0001, b));
    // Even a refused query has to wipe the data area, so that a caller who ignores the failure
    // reads zeros and not old bytes.
    for (std::size_t i = kDyovdmiOidDataOffset; i < kDyovdmiOidDataOffset + kDyovdmiDataAreaSize; ++i) {
        ASSERT_EQ(b[i], 0) << i;
    }
}

TEST_F(DyovdmiTest, DriverTextIsTerminatedWithinTheBuffer)
{
    install("adapters=1");
    const DeviceHandle h = open();
    DataBuffer b{};
    // The terminator can only come from the driver, since no zero is left in the text's place
    // beforehand. The returned length counts it, hence the + 1 below.
    b.fill(0xEE);
    put32(b.data() + 4, kDyovdmiDataAreaSize);
    std::uint32_t n = 0;
    ASSERT_TRUE(deviceIoControl(h, DYOVDMI_GET_DRIVER_TEXT, b, b, n));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), kDyovdmiDriverText);
    EXPECT_EQ(n, kDyovdmiDriverText.size() + 1);
}

TEST_F(DyovdmiTest, ShortBuffersAndUnknownCodesAreRefused)
{
    install("adapters=2");
    const DeviceHandle h = open();
    // Starts like a valid list of two adapters, so it is the size alone that makes the list
    // request fail. The comparison at the end shows that no refusal touched the buffer.
    std::array<std::uint8_t, 4> small{2, 0, 1, 0};
    std::uint32_t n = 0;
    EXPECT_FALSE(deviceIoControl(h, DYOVDMI_SET_ADAPTER_LIST, small, small, n));
    EXPECT_FALSE(deviceIoControl(h, DYOVDMI_QUERY_OID, small, small, n));
    EXPECT_FALSE(deviceIoControl(h, 0x8010, small, small, n));
    EXPECT_EQ(small, (std::array<std::uint8_t, 4>{2, 0, 1, 0}));
    // Before any adapter list nothing is served.
    DataBuffer b{};
    EXPECT_FALSE(select(h, 0));
    EXPECT_FALSE(query(h, OID_GEN_LINK_SPEED, b));
}

TEST_F(DyovdmiTest, OpenFailuresTellWhy)
{
    struct Case {
        const char* settings;
        std::uint32_t error;
    } const cases[] = {
        {"driver=missing", kErrorFileNotFound},
        {"driver=no-interface", kErrorNotSupported},
    };
    // Each round installs a new machine in place of the last one, and the error code tells a
    // driver that is absent from one that is there but lacks the interface.
    for (const Case& c : cases) {
        install(c.settings);
        std::uint32_t error = 0;
        EXPECT_FALSE(openDyovdmiDevice("\\\\.\\dyovdmi.vxd", error).valid()) << c.settings;
        EXPECT_EQ(error, c.error) << c.settings;
    }
    // Without NDIS the device still opens; the lack shows only in the list answer, which is 0 and
    // not the -1 of a refused request.
    install("ndis=none");
    const DeviceHandle h = open();
    EXPECT_EQ(sendList(h, 2), 0);
    std::uint32_t error = 0;
    EXPECT_FALSE(openDyovdmiDevice("\\\\.\\NOSUCH.VXD", error).valid());
    EXPECT_EQ(error, kErrorFileNotFound);
}

}  // namespace
}  // namespace drivers
