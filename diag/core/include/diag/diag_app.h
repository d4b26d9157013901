// The diagnostic program's logic without windows: start-up with its error boxes, the guard
// that stops the adapter's NDIS driver around a test, the adapter information texts and the
// main dialog's picture strip. Message boxes go through a port, which the program shows and
// tests answer.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace diag {

class CAdapter;

enum class BoxIcon { Error, Exclamation };
enum class BoxButtons { Ok, OkCancel };
enum class BoxAnswer { Ok, Cancel };

struct BoxRequest {
    std::string text;
    std::string caption;
    BoxIcon icon = BoxIcon::Error;
    BoxButtons buttons = BoxButtons::Ok;
    bool cancelIsDefault = false;
};

class MessageBoxPort {
public:
    virtual ~MessageBoxPort() = default;
    virtual BoxAnswer show(const BoxRequest& box) = 0;  // on the user-interface thread
};

// The program's texts.
inline constexpr const char* kNoDriverText = "Failed to open ovnic.vxd";
inline constexpr const char* kNoDriverCaption = "ovdiag.exe error";
inline constexpr const char* kNoAdapterText = "No any PCI Ethernet adapter on the system";
inline constexpr const char* kNoRingsText =
    "Failed to allocate the adapter's descriptor rings (no DMA memory).";
inline constexpr const char* kNdisQuestionText =
    "This Adapter has NDIS Driver. Doing test will stop \nthe function of network driver.\nContinue?";
inline constexpr const char* kNdisStopFailedText =
    "Can't stop this driver. Update the driver \nor remove the driver from control panel, \n"
    "if you want to run this testing.";

// Control ids of the main, information and about dialogs.
inline constexpr int kButtonProperty = 1017;
inline constexpr int kButtonMacTest = 1032;
inline constexpr int kButtonTxRx = 1033;
inline constexpr int kButtonAbout = 1005;
inline constexpr int kButtonMainExit = 1018;
inline constexpr int kButtonAboutOk = 1004;
inline constexpr int kInfoVendorId = 1007;
inline constexpr int kInfoDeviceId = 1008;
inline constexpr int kInfoEthernetAddress = 1009;
inline constexpr int kInfoIoBase = 1010;
inline constexpr int kInfoMemoryBase = 1011;
inline constexpr int kInfoIrq = 1012;
inline constexpr int kInfoLinkSpeed = 1013;
inline constexpr int kInfoDuplex = 1014;
inline constexpr int kInfoAutonegotiation = 1015;

enum class StartResult { Ready, NoDriver, NoAdapter, NoRings };

// Opens the driver, detects the adapter and allocates its rings, showing the box of a failure.
// After a failure nothing is held: the driver is closed and no DMA memory stays allocated.
StartResult startDiagnostics(CAdapter& adapter, MessageBoxPort& boxes);

// At program end: frees the rings and closes the driver.
void endDiagnostics(CAdapter& adapter);

// Runs a test dialog; when the adapter is NDIS-bound only after the tester's OK, with the NDIS
// driver stopped around it and restarted afterwards. True when the test dialog ran.
bool runWithNdisGuard(CAdapter& adapter, MessageBoxPort& boxes, const std::function<void()>& runTest);

// The information dialog's texts by control id: as its template has them, and as the adapter
// gives them.
std::vector<std::pair<int, std::string>> adapterInfoDefaults();
std::vector<std::pair<int, std::string>> adapterInfoTexts(CAdapter& adapter);

// The command a left click at (x, y) of the main dialog's client area gives through the picture
// strip; 0 for none.
int pictureStripCommand(int x, int y);

}  // namespace diag
