// Start-up, the NDIS guard, the adapter information texts and the picture strip.
#include "diag/diag_app.h"

#include <cstdio>

#include "diag/adapter.h"
#include "drivers/ovnic.h"
#include "drivers/sim_host.h"

namespace diag {

namespace {

// The pattern must take exactly one integer argument; output beyond 31 characters is cut off.
std::string hex(const char* pattern, std::uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

BoxRequest errorBox(const std::string& text, const char* caption)
{
    BoxRequest box;
    box.text = text;
    box.caption = caption;
    box.icon = BoxIcon::Error;
    return box;
}

// The box's text, followed on a line of its own by the simulated machine's message when its
// settings are at fault.
std::string withMachineFault(const char* text)
{
    std::string fault;
    if (drivers::currentSimHost(fault) != nullptr || fault.empty()) return text;
    return std::string(text) + "\n" + fault;
}

}  // namespace

StartResult startDiagnostics(CAdapter& adapter, MessageBoxPort& boxes)
{
    if (!adapter.OpenAdapter()) {
        adapter.CloseAdapterDriver();
        boxes.show(errorBox(withMachineFault(kNoDriverText), kNoDriverCaption));
        return StartResult::NoDriver;
    }
    if (adapter.DetectAdapter() == 0) {
        adapter.CloseAdapterDriver();
        boxes.show(errorBox(kNoAdapterText, "Error"));
        return StartResult::NoAdapter;
    }
    if (!adapter.AllocRings()) {
        // The tests cannot run without their rings: the program ends like the other failures.
        // AllocRings has given back what it had; closing the driver releases everything else.
        adapter.CloseAdapterDriver();
        boxes.show(errorBox(kNoRingsText, kNoDriverCaption));
        return StartResult::NoRings;
    }
    return StartResult::Ready;
}

// The rings go first, while the driver that provides their DMA memory is still open.
void endDiagnostics(CAdapter& adapter)
{
    adapter.FreeRings();
    adapter.CloseAdapterDriver();
}

// Returns false without running the test when the tester declines or when the NDIS driver cannot
// be stopped; in both cases no restart is attempted.
bool runWithNdisGuard(CAdapter& adapter, MessageBoxPort& boxes, const std::function<void()>& runTest)
{
    if (!adapter.ndisBound()) {
        runTest();
        return true;
    }
    BoxRequest question;
    question.text = kNdisQuestionText;
    question.caption = "Warning";
    question.icon = BoxIcon::Exclamation;
    question.buttons = BoxButtons::OkCancel;
    // Makes the harmless choice the preselected one, since going on interrupts the network.
    question.cancelIsDefault = true;
    if (boxes.show(question) != BoxAnswer::Ok) return false;
    if (!adapter.StopNdisDriver()) {
        boxes.show(errorBox(kNdisStopFailedText, "Error"));
        return false;
    }
    runTest();
    adapter.RestartNdisDriver();
    return true;
}

// Apart from the two ids, which come from the driver's constants, these are fixed placeholders and
// say nothing about the adapter present.
std::vector<std::pair<int, std::string>> adapterInfoDefaults()
{
    return {{kInfoVendorId, hex("%04X", drivers::kOrvaVendorId)},
            {kInfoDeviceId, hex("%04X", drivers::kOv5120DeviceId)},
            {kInfoEthernetAddress, "00 00 00 00 00 00"},
            {kInfoIoBase, "FFFF"},
            {kInfoMemoryBase, "FFFFFFFF"},
            {kInfoIrq, "0"},
            {kInfoLinkSpeed, "100Mbps"},
            {kInfoDuplex, "Full"},
            {kInfoAutonegotiation, "Enable"}};
}

// Reads live configuration and link state, but takes the Ethernet address from the stored EEPROM
// image, so that image must have been read before.
std::vector<std::pair<int, std::string>> adapterInfoTexts(CAdapter& adapter)
{
    std::vector<std::pair<int, std::string>> texts;
    // Configuration register 0 holds both ids, the vendor in the low half and the device in the
    // high half.
    const std::uint32_t ids = adapter.ReadAdapterConfig(0x00);
    texts.emplace_back(kInfoIoBase, hex("%04X", adapter.ioBase()));
    // Shown as read from the base address register at 0x14, without masking its low flag bits.
    texts.emplace_back(kInfoMemoryBase, hex("%08X", adapter.ReadAdapterConfig(0x14)));
    texts.emplace_back(kInfoVendorId, hex("%04X", ids & 0xFFFF));
    texts.emplace_back(kInfoDeviceId, hex("%04X", ids >> 16));
    texts.emplace_back(kInfoIrq, hex("%2d", adapter.interruptLine()));
    const auto& image = adapter.eepromImage();
    char address[32];
    std::snprintf(address, sizeof address, "%02X %02X %02X %02X %02X %02X ", image[20], image[21],
                  image[22], image[23], image[24], image[25]);
    texts.emplace_back(kInfoEthernetAddress, address);
    // One byte packs three facts: 0xE5 means autonegotiation on (0x80), 100 Mbps (0x64) and full
    // duplex (0x01).
    const std::uint8_t link = adapter.GetLinkState();
    const std::uint32_t speed = link & 0x7E;  // bits 1 to 6 hold the speed in place
    // A speed of 0 stands for no link; 0x0A is shown as 10 Mbps.
    texts.emplace_back(kInfoLinkSpeed, speed != 0 ? hex("%d Mbps", speed) : std::string("No link.."));
    texts.emplace_back(kInfoAutonegotiation, (link & 0x80) != 0 ? "Enable" : "Disable");
    texts.emplace_back(kInfoDuplex, (link & 0x01) != 0 ? "Full" : "Half");
    return texts;
}

// Hit test for a row of five pictures, each 64 pixels wide and high. The top edge is excluded and
// the bottom included, so y runs from 1 to 64.
int pictureStripCommand(int x, int y)
{
    if (y <= 0 || y > 64) return 0;
    struct Span {
        int from;
        int to;
        int command;
    };
    // The left bound is excluded and the right included: x from 3 to 66 gives the property button,
    // 67 to 72 falls in the gap and gives 0, and 73 starts the MAC test. The spans do not overlap,
    // so their order does not affect the result.
    constexpr Span kSpans[] = {{2, 66, kButtonProperty}, {72, 136, kButtonMacTest},
                               {142, 206, kButtonTxRx},  {212, 276, kButtonAbout},
                               {282, 346, kButtonMainExit}};
    for (const Span& s : kSpans) {
        if (x > s.from && x <= s.to) return s.command;
    }
    return 0;
}

}  // namespace diag
