// Tests of the MAC diagnostic: a healthy chip passes all six rows, each fault shows in its row,
// a stuck register bit ends the register test, and an EEPROM failure lets the later tests run.
#include "diag/mac_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "sim_fixture.h"

namespace diag {
namespace {

// Keeps the latest text of each row and, for the register row, every text in order. One mutex
// guards both, and the readers return copies, so a text can be read while another thread sets one.
class RecordingView : public MacTestView {
public:
    void setRowText(int row, const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        last_[row] = text;
        if (row == kRowRegister) registerTexts_.push_back(text);
    }
    std::string text(int row) const
    {
        std::lock_guard lock(mutex_);
        const auto it = last_.find(row);
        return it == last_.end() ? std::string("<none>") : it->second;
    }
    std::vector<std::string> registerTexts() const
    {
        std::lock_guard lock(mutex_);
        return registerTexts_;
    }

private:
    mutable std::mutex mutex_;
    std::map<int, std::string> last_;
    std::vector<std::string> registerTexts_;
};

class MacTest : public test::SimFixture {
protected:
    // Runs the whole diagnostic and expects every row but `row` to pass.
    void expectRows(const std::string& settings, int row, const std::string& text)
    {
        expectRows(settings, row, text, view_);
    }
    void expectRows(const std::string& settings, int row, const std::string& text,
                    RecordingView& view)
    {
        // The adapter ends with this call, while host_ keeps the machine and its recorded writes
        // for the test.
        CAdapter adapter;
        host_ = start(adapter, settings);
        // Has to be on before the worker runs, or the register test's writes would not be in the
        // trace.
        host_->traceCsrWrites(0, true);
        MacTestWorker(adapter, view);
        for (int r : kMacTestRows) {
            EXPECT_EQ(view.text(r), r == row ? text : "Pass") << "row " << r;
        }
    }

    std::shared_ptr<drivers::SimHost> host_;
    RecordingView view_;
};

TEST_F(MacTest, HealthyChipPassesAllSixRows)
{
    for (const char* settings : {"ndis=none", "ndis=bound", "revision=0x41", "revision=0x00"}) {
        SCOPED_TRACE(settings);
        CAdapter adapter;
        start(adapter, settings);
        RecordingView view;
        MacTestWorker(adapter, view);
        for (int r : kMacTestRows) EXPECT_EQ(view.text(r), "Pass") << "row " << r;
    }
}

struct FaultCase {
    const char* settings;
    int row;
    const char* text;
};

TEST_F(MacTest, EachFaultShowsInItsRow)
{
    // Four of these faults meet in the loopback row, where the text tells them apart: a dropped
    // frame shows as a receive error, a hung transmitter as a transmit error.
    const FaultCase cases[] = {
        {"eeprom=zeros", kRowEeprom, "Failure"},
        {"csr-stuck=0:0x8", kRowRegister, "Failure"},
        {"txfifo-stuck=0x00010000", kRowTxFifo, "Tx FIFO Failure"},
        {"rxfifo-stuck=0x2", kRowRxFifo, "Rx FIFO Failure"},
        {"loopback-drop", kRowLoopback, "Receive error!"},
        {"loopback-drop=300", kRowLoopback, "Receive error!"},
        {"tx-hang", kRowLoopback, "Transmit error!"},
        {"rx-status=0x8002", kRowLoopback, "Receive error!"},
        {"filter=promiscuous", kRowMacFunction, "MAC Failure"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.settings);
        RecordingView view;
        expectRows(std::string("ndis=none;") + c.settings, c.row, c.text, view);
    }
}

TEST_F(MacTest, StuckRegisterBitEndsTheRegisterTestThere)
{
    expectRows("csr-stuck=3:0x2", kRowRegister, "Failure");
    const auto texts = view_.registerTexts();
    // The last text is the "Failure" that expectRows has looked for; the names before it show how
    // far the test came, CSR3 being the one with the stuck bit.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end() - 1),
              (std::vector<std::string>{"CSR0", "CSR1", "CSR2", "CSR3"}));
    const auto writes = host_->csrWrites(0);
    // Matches register and value together, so a write of some other value to the same register
    // does not count.
    auto written = [&](unsigned csr, std::uint32_t value) {
        return std::find(writes.begin(), writes.end(), drivers::CsrWrite{csr, value}) != writes.end();
    };
    // The pattern for register 3 must be in the trace, which also shows that tracing worked; the
    // values for registers 4 to 7 must not be, since the test ends at 3.
    EXPECT_TRUE(written(3, 0x5555AAAA));
    EXPECT_FALSE(written(4, 0xAAAA5555));
    EXPECT_FALSE(written(5, 0xE0000000));
    EXPECT_FALSE(written(6, 0x0000FE00));
    EXPECT_FALSE(written(7, 0x000FABEF));
}

TEST_F(MacTest, EepromFailureLetsTheLaterTestsRun)
{
    // The other rows start without a text, so their Pass shows that the tests after the EEPROM's
    // did run.
    expectRows("eeprom=zeros;ndis=bound", kRowEeprom, "Failure");
}

}  // namespace
}  // namespace diag
