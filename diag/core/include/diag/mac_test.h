// The MAC diagnostic: six tests of the adapter's controller (EEPROM, internal registers,
// transmit FIFO, receive FIFO, internal loopback, address filter), each writing its progress
// and result into its row of the "MAC Diagnostic" dialog.
#pragma once

#include <atomic>
#include <string>

namespace diag {

class CAdapter;

// Control ids of the dialog's rows and buttons.
inline constexpr int kRowEeprom = 1024;
inline constexpr int kRowRegister = 1025;
inline constexpr int kRowTxFifo = 1028;
inline constexpr int kRowRxFifo = 1029;
inline constexpr int kRowLoopback = 1030;
inline constexpr int kRowMacFunction = 1009;
inline constexpr int kButtonBegin = 1026;
inline constexpr int kButtonExit = 1027;

inline constexpr int kMacTestRows[] = {kRowEeprom, kRowRegister, kRowTxFifo,
                                       kRowRxFifo, kRowLoopback, kRowMacFunction};

// Where the worker shows its texts; called on the worker's thread.
class MacTestView {
public:
    virtual ~MacTestView() = default;
    virtual void setRowText(int row, const std::string& text) = 0;
};

// The program's one flag of a MAC test in progress.
std::atomic<bool>& macTestRunning();

// Runs the six tests in order on the calling thread; a failed test does not stop the later
// ones. The chip is left in internal loopback mode.
void MacTestWorker(CAdapter& adapter, MacTestView& view);

}  // namespace diag
