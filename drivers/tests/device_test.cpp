// Tests of device requests by name on the simulated machine: name case, short buffers, ports,
// bus errors, settings from the environment; and of the loopback wire.
#include "drivers/device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "drivers/ovnic.h"
#include "drivers/sim_host.h"

namespace drivers {
namespace {

// Drives the simulated machine through the same open and request calls a program would use, and
// checks what comes back in the byte buffers. The fixture parses a settings text, builds a machine
// from it and installs it for the whole process, so a test must install before it opens the
// device. One test leaves that out and lets the machine come from environment variables instead.
// The loopback wire is tested alone, with small stations that record what they hear. Words in the
// buffers are low byte first, which the helpers pack and unpack by hand.
std::uint32_t get32(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

class DeviceTest : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE can only be used in such a function. Settings not named in
    // the text keep their defaults.
    void install(const std::string& text)
    {
        SimSettings s;
        std::string error;
        ASSERT_TRUE(applySimSettings(text, s, error)) << error;
        host_ = SimHost::create(s);
        installSimHost(host_);
    }
    // The installed machine and the environment belong to the process, not to the fixture, so
    // anything left here would reach the next test.
    void TearDown() override
    {
        installSimHost(nullptr);
        unsetenv("VELT_ADAPTER_SIM");
        unsetenv("VELT_ADAPTER_SIM_FILE");
    }

    // Sends only the low 16 bits of the port, which covers the whole x86 port range: 0xCFC goes
    // out as FC 0C 00 00.
    std::uint32_t readPort(const DeviceHandle& h, std::uint32_t port)
    {
        std::array<std::uint8_t, 4> in{static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8), 0, 0};
        std::array<std::uint8_t, 4> out{};
        std::uint32_t n = 0;
        EXPECT_TRUE(deviceIoControl(h, OVNIC_READ_PORT, in, out, n));
        return get32(out.data());
    }

    // Kept beside the installed machine so that tests can ask it for the I/O base of an adapter.
    std::shared_ptr<SimHost> host_;
};

TEST_F(DeviceTest, NamesAreFoundWhateverTheirCase)
{
    install("");
    std::uint32_t error = 0;
    EXPECT_TRUE(openDevice("\\\\.\\ovnic.vxd", error).valid());
    EXPECT_FALSE(openDevice("\\\\.\\NOSUCH.VXD", error).valid());
    EXPECT_EQ(error, kErrorFileNotFound);
}

TEST_F(DeviceTest, RequestsRefuseShortBuffersAndLeaveThemAlone)
{
    install("");
    std::uint32_t error = 0;
    DeviceHandle h = openDevice(kOvnicDeviceName, error);
    ASSERT_TRUE(h.valid());
    // Three bytes cannot hold even one 32-bit word. The 0xEE filling shows whether a refused
    // request wrote to the buffer all the same.
    std::array<std::uint8_t, 3> small{0xEE, 0xEE, 0xEE};
    std::uint32_t n = 0;
    for (std::uint32_t code : {OVNIC_QUERY_OID, OVNIC_SET_OID, OVNIC_GET_ADAPTER_INFO, OVNIC_READ_PORT,
                               OVNIC_WRITE_PORT, OVNIC_GET_ADAPTER_COUNT, OVNIC_ALLOC_DMA}) {
        EXPECT_FALSE(deviceIoControl(h, code, small, small, n)) << std::hex << code;
        EXPECT_EQ(small, (std::array<std::uint8_t, 3>{0xEE, 0xEE, 0xEE}));
    }
    std::array<std::uint8_t, 2> index{5, 0};
    EXPECT_FALSE(deviceIoControl(h, OVNIC_SELECT_ADAPTER, index, index, n));  // one adapter only
    // The first four bytes are the OID 0x09999999, low byte first.
    std::array<std::uint8_t, 16> oid{0x99, 0x99, 0x99, 0x09, 8};
    EXPECT_FALSE(deviceIoControl(h, OVNIC_QUERY_OID, oid, oid, n));  // an OID nobody answers
    EXPECT_FALSE(deviceIoControl(DeviceHandle{}, OVNIC_OPEN, {}, {}, n));
}

TEST_F(DeviceTest, PortsReachConfigurationSpaceAndTheChip)
{
    install("");
    std::uint32_t error = 0;
    DeviceHandle h = openDevice(kOvnicDeviceName, error);
    // Packs the port into bytes 0 to 3 and the value into bytes 4 to 7.
    auto writePort = [&](std::uint32_t port, std::uint32_t value) {
        std::array<std::uint8_t, 8> in{};
        for (int i = 0; i < 4; ++i) {
            in[i] = static_cast<std::uint8_t>(port >> (8 * i));
            in[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        std::uint32_t n = 0;
        EXPECT_TRUE(deviceIoControl(h, OVNIC_WRITE_PORT, in, {}, n));
    };
    // The PCI address word: bit 31 enables the access, the bus starts at bit 16, the device at bit
    // 11, and the register offset is in the low bits. Bus 1, device 4, register 0 gives
    // 0x80012000. Reading the data port then returns the device ID 0x5120 above the vendor ID
    // 0x4F56.
    writePort(0xCF8, 0x80000000u | 1u << 16 | 4u << 11);
    EXPECT_EQ(readPort(h, 0xCFC), 0x51204F56u);
    // Offset 0x10 is the first base address register; its bit 0 is set to mark I/O space, hence
    // the | 1 in the expected value.
    writePort(0xCF8, 0x80000000u | 1u << 16 | 4u << 11 | 0x10);
    EXPECT_EQ(readPort(h, 0xCFC), host_->ioBase(0) | 1u);
    writePort(0xCF8, 0x80000000u | 3u << 16);  // nothing there
    EXPECT_EQ(readPort(h, 0xCFC), 0xFFFFFFFFu);
    writePort(0xCF8, 0x00000000u | 1u << 16 | 4u << 11);  // configuration space not enabled
    EXPECT_EQ(readPort(h, 0xCFC), 0xFFFFFFFFu);

    // Registers lie 8 ports apart, so CSR 7 is at the base plus 0x38.
    const std::uint32_t csr7 = host_->ioBase(0) + 8 * 7;
    writePort(csr7, 0xFFFFFFFF);
    EXPECT_EQ(readPort(h, csr7), 0x000FFFFFu);  // only the implemented bits hold
    const std::uint32_t csr5 = host_->ioBase(0) + 8 * 5;
    writePort(csr5, 0xE0000000);
    // Only the three bits just written are compared; the rest of CSR 5 is left out of the check.
    EXPECT_EQ(readPort(h, csr5) & 0xE0000000u, 0xE0000000u);
    EXPECT_EQ(readPort(h, host_->ioBase(0) + 4), 0xFFFFFFFFu);  // between two CSRs
}

TEST_F(DeviceTest, TransmitDescriptorOutsideMemoryIsABusErrorNotACrash)
{
    install("");
    std::uint32_t error = 0;
    DeviceHandle h = openDevice(kOvnicDeviceName, error);
    // The request's own result is not checked; the test judges by the status bit in CSR 5.
    auto writeCsr = [&](unsigned n, std::uint32_t value) {
        const std::uint32_t port = host_->ioBase(0) + 8 * n;
        std::array<std::uint8_t, 8> in{};
        for (int i = 0; i < 4; ++i) {
            in[i] = static_cast<std::uint8_t>(port >> (8 * i));
            in[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        std::uint32_t n2 = 0;
        deviceIoControl(h, OVNIC_WRITE_PORT, in, {}, n2);
    };
    // The descriptor address has to be set first, because switching the transmitter on makes the
    // chip fetch from it.
    writeCsr(4, 0x7FFFFFF0);
    writeCsr(6, 1u << 13);  // transmitter on: it fetches the descriptor at once
    EXPECT_NE(readPort(h, host_->ioBase(0) + 8 * 5) & (1u << 13), 0u);
}

TEST_F(DeviceTest, EnvironmentSettingsBuildTheMachineAndBadOnesRefuseTheOpen)
{
    // With no machine installed, the next use has to build one from the environment.
    installSimHost(nullptr);
    const std::string file = ::testing::TempDir() + "adapter_sim.txt";
    {
        std::ofstream out(file);
        out << "# two adapters\nadapters=2\nmac=02:00:00:00:01:00\n";
    }
    setenv("VELT_ADAPTER_SIM_FILE", file.c_str(), 1);
    setenv("VELT_ADAPTER_SIM", "ndis=none", 1);
    std::string message;
    auto host = currentSimHost(message);
    ASSERT_TRUE(host) << message;
    EXPECT_EQ(host->chipCount(), 2u);
    EXPECT_FALSE(host->settings().ndisBound);
    // The file gives the first adapter's address, ending in 00, so the second adapter's ends in
    // 01.
    EXPECT_EQ(host->stationAddress(1), (MacAddress{0x02, 0, 0, 0, 0x01, 0x01}));

    installSimHost(nullptr);
    // The file variable is still set, so its good settings are read first and the bad item after
    // them makes the open fail.
    setenv("VELT_ADAPTER_SIM", "adapters=many", 1);
    std::uint32_t error = 0;
    EXPECT_FALSE(openDevice(kOvnicDeviceName, error).valid());
    EXPECT_EQ(error, kErrorInvalidData);
}

// Copies each frame, since the span does not own its bytes. There is no lock: the test reads the
// list right after send, so it relies on delivery within that call.
class Station : public FrameSink {
public:
    void deliverFrame(std::span<const std::uint8_t> frame) override { received.emplace_back(frame.begin(), frame.end()); }
    std::vector<std::vector<std::uint8_t>> received;
};

TEST(LoopbackWire, FramesReachEveryOtherStationNeverTheSender)
{
    LoopbackWire wire;
    Station a, b, c;
    wire.attach(a);
    wire.attach(b);
    wire.attach(c);
    const std::uint8_t frame[] = {1, 2, 3};
    wire.send(a, frame);
    wire.detach(c);
    wire.send(b, frame);
    // The first frame reaches b and c, the second only a, as c has left by then. An echo to the
    // sender would make a or b count 2, and a detach without effect would do the same for c.
    EXPECT_EQ(a.received.size(), 1u);
    EXPECT_EQ(b.received.size(), 1u);
    EXPECT_EQ(c.received.size(), 1u);
}

}  // namespace
}  // namespace drivers
