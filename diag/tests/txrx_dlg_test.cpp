// The transmit-and-receive dialog against an echo station on a real segment folder.
#include "diag/txrx_dlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "diag/adapter.h"
#include "drivers/segment_wire.h"
#include "segment_sniffer.h"
#include "ui_fixture.h"

namespace diag {
namespace {

// The dialog's own worker and timer run against a second station in this process. That station is
// played by a plain thread with a flag of its own, echoStop_, because echoModeRunning() and
// pingPongRunning() belong to the dialog under test: sharing one would stop both stations
// together.
class TxRxDlgTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it made over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/vseg-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // The echo thread works on echo_ and its segment, so it is joined before the base teardown
        // and the removal of the folder.
        stopEcho();
        echoModeRunning() = false;
        pingPongRunning() = false;
        test::UiFixture::TearDown();
        std::filesystem::remove_all(folder_);
    }

    // Builds a machine on the shared folder and installs it just before the adapter opens, since
    // OpenAdapter reaches whatever machine is installed. Each call installs another one, so a
    // station has to be opened completely before the next joins. The checks are EXPECTs because an
    // ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<drivers::SimHost> join(CAdapter& adapter, const std::string& settingsText)
    {
        drivers::SimSettings settings;
        std::string error;
        EXPECT_TRUE(drivers::applySimSettings(settingsText, settings, error)) << error;
        auto wire = drivers::SegmentWire::open(folder_, drivers::segmentFaultsOf(settings), error);
        EXPECT_TRUE(wire) << error;
        auto host = drivers::SimHost::create(settings, wire);
        drivers::installSimHost(host);
        EXPECT_TRUE(adapter.OpenAdapter());
        EXPECT_GT(adapter.DetectAdapter(), 0);
        EXPECT_TRUE(adapter.AllocRings());
        return host;
    }

    // An echo station of another program on the segment (its own flag, not this program's).
    void startEcho()
    {
        // The reference in echoHost_ keeps the station's machine alive once the dialog's own join
        // installs another. echoStop_ is not lowered here, so a test can start the station once.
        echoHost_ = join(echo_, "ndis=none;mac=02:00:00:00:00:0E");
        echo_.InitAdapter();
        echo_.ResetEchoRings();
        // It waits between passes as the program's echo worker does: until the chip writes.
        echoThread_ = std::thread([this] {
            while (!echoStop_) {
                // Read before the service pass: a chip write that comes during the pass then
                // differs from this count, and the wait does not sleep through it. The 10 ms limit
                // lets the loop see echoStop_ even when nothing arrives.
                const std::uint32_t chipWrites = echo_.ChipWrites();
                echo_.EchoService();
                echo_.WaitForChipWrite(chipWrites, std::chrono::milliseconds(10));
            }
        });
    }
    void stopEcho()
    {
        echoStop_ = true;
        if (echoThread_.joinable()) echoThread_.join();
    }

    static QString text(QWidget& dialog, int id)
    {
        if (auto* l = dialog.findChild<QLabel*>(QStringLiteral("field%1").arg(id))) return l->text();
        if (auto* b = dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(id))) return b->text();
        return QStringLiteral("<missing>");
    }
    static void click(QWidget& dialog, int id)
    {
        // click() runs the dialog's handler before it returns, so its effect can be checked on the
        // next line.
        dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(id))->click();
    }

    std::string folder_;
    CAdapter echo_;
    std::shared_ptr<drivers::SimHost> echoHost_;
    std::atomic<bool> echoStop_{false};
    std::thread echoThread_;
};

TEST_F(TxRxDlgTest, PingPongRunsAgainstTheEchoStationAndShowsMeasuredRates)
{
    test::Sniffer sniffer;
    std::string error;
    auto sniffWire = drivers::SegmentWire::open(folder_, {}, error);
    ASSERT_TRUE(sniffWire) << error;
    // Attached before either station joins, so the sniffer's count of probe answers covers the
    // whole run.
    sniffWire->attach(sniffer);
    startEcho();
    CAdapter adapter;
    join(adapter, "ndis=none;mac=02:00:00:00:00:0A");
    test::RecordingBoxes boxes;
    CTxRxDlg dialog(adapter, boxes);
    dialog.show();
    for (int id : kTxRxCountFields) EXPECT_EQ(text(dialog, id), QStringLiteral("0")) << id;
    auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("progress%1").arg(kProgressRate));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->maximum(), 1000);

    click(dialog, kButtonPingPong);
    EXPECT_EQ(text(dialog, kButtonPingPong), QStringLiteral("Stop"));
    // Until the frames have gone round and a rate update has shown them on the bar (an update
    // over a while without frames, a receive time-out's, shows nothing there).
    ASSERT_TRUE(waitFor([&] {
        return adapter.framesReceived > 1600 && text(dialog, kFieldTxRate) != QStringLiteral("0.000Mbps") &&
               !text(dialog, kFieldTxRate).isEmpty() && progress->value() > 0;
    }));
    EXPECT_EQ(text(dialog, kFieldDestination), QStringLiteral("02:00:00:00:00:0E"));
    EXPECT_EQ(text(dialog, kFieldSource), QStringLiteral("02:00:00:00:00:0A"));
    EXPECT_TRUE(text(dialog, kFieldRxRate).endsWith(QStringLiteral("Mbps")));
    EXPECT_LE(progress->value(), progress->maximum());
    EXPECT_NE(text(dialog, kFieldTxPackets), QStringLiteral("0"));
    dialog.grab().save(QStringLiteral("txrx_dlg_ping_pong.png"));

    // While it runs: Esc and Exit do not leave, and echo mode is refused.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    click(dialog, kButtonTxRxExit);
    click(dialog, kButtonEcho);
    EXPECT_TRUE(dialog.isVisible());
    // Two boxes for three tries: Exit and Echo each bring one, Esc is refused without.
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const BoxRequest& b : boxes.shown) {
        EXPECT_EQ(b.text, "Stop Ping Pong Mode");
        EXPECT_EQ(b.caption, "Warning");
        EXPECT_EQ(b.icon, BoxIcon::Exclamation);
    }

    QSignalSpy ended(&dialog, &CTxRxDlg::workerFinished);
    click(dialog, kButtonPingPong);  // asks the test to stop
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(text(dialog, kButtonPingPong), QStringLiteral("Begin Ping Pong Test"));
    // A late probe answer may count as a compare error. With three answers heard, two errors are
    // allowed; with one or none, no error is.
    EXPECT_LE(dialog.counts().compareErrors.load(), sniffer.lateProbeAnswers());
    click(dialog, kButtonTxRxExit);
    EXPECT_FALSE(dialog.isVisible());
    // The wire must not deliver to the sniffer once that local is gone.
    sniffWire->detach(sniffer);
}

TEST_F(TxRxDlgTest, EchoModeStartsAndStopsFromItsButton)
{
    CAdapter adapter;
    join(adapter, "ndis=none;mac=02:00:00:00:00:0A");
    test::RecordingBoxes boxes;
    CTxRxDlg dialog(adapter, boxes);
    dialog.show();
    click(dialog, kButtonEcho);
    EXPECT_EQ(text(dialog, kButtonEcho), QStringLiteral("Stop"));
    // No echo station is needed here. The dashes in the destination field are the sign that the
    // worker has begun.
    ASSERT_TRUE(waitFor([&] { return text(dialog, kFieldDestination) == QStringLiteral("--:--:--:--:--:--"); }));
    EXPECT_EQ(text(dialog, kFieldSource), QStringLiteral("02:00:00:00:00:0A"));
    dialog.grab().save(QStringLiteral("txrx_dlg_echo.png"));
    click(dialog, kButtonPingPong);
    click(dialog, kButtonTxRxExit);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Stop Echo Mode");
    EXPECT_EQ(boxes.shown[1].text, "Stop Echo Mode");

    QSignalSpy ended(&dialog, &CTxRxDlg::workerFinished);
    click(dialog, kButtonEcho);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(text(dialog, kButtonEcho), QStringLiteral("Echo Mode"));
    EXPECT_FALSE(dialog.modeRunning());
}

// Stop and start again at once: the stopped worker ends first, and neither its flag nor its last
// texts undo the new run. Each mode in turn.
TEST_F(TxRxDlgTest, RestartRightAfterStopKeepsTheNewRun)
{
    startEcho();
    CAdapter adapter;
    join(adapter, "ndis=none;mac=02:00:00:00:00:0A");
    test::RecordingBoxes boxes;
    CTxRxDlg dialog(adapter, boxes);
    dialog.show();
    struct Mode {
        int button;
        std::atomic<bool>& (*running)();
    };
    for (const Mode mode : {Mode{kButtonEcho, &echoModeRunning}, Mode{kButtonPingPong, &pingPongRunning}}) {
        click(dialog, mode.button);
        ASSERT_TRUE(waitFor([&] { return text(dialog, kFieldSource) == QStringLiteral("02:00:00:00:00:0A"); }));
        for (int round = 0; round < 5; ++round) {
            click(dialog, mode.button);  // stop
            click(dialog, mode.button);  // and start again before the worker has seen the stop
            QTest::qWait(50);            // the stopped worker's last calls come in
            // Were the old worker to lower the flag or put back the button's text as it ends, it
            // would show here, as the second run is already under way.
            EXPECT_TRUE(mode.running()) << mode.button << " round " << round;
            EXPECT_EQ(text(dialog, mode.button), QStringLiteral("Stop")) << mode.button << " round " << round;
        }
        QSignalSpy ended(&dialog, &CTxRxDlg::workerFinished);
        click(dialog, mode.button);
        ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
        EXPECT_FALSE(dialog.modeRunning());
        // The next mode waits for this same address, which the old text would satisfy at once.
        dialog.findChild<QLabel*>(QStringLiteral("field%1").arg(kFieldSource))->clear();
    }
    // A refused click or a probe without an answer would have left a box here.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TxRxDlgTest, LinkErrorAndNoEchoAreBoxesOfTheDialogsThread)
{
    {
        CAdapter adapter;
        join(adapter, "ndis=none;link=down");
        test::RecordingBoxes boxes;
        CTxRxDlg dialog(adapter, boxes);
        dialog.show();
        click(dialog, kButtonPingPong);
        // Checked with no wait in between: the link is looked at within the click itself, so the
        // box is there as soon as the click returns.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "Link Error");
        EXPECT_EQ(boxes.shown[0].text, "The adapter link failure. \nCheck the connecttion of the adapter.\n");
        EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
        EXPECT_EQ(text(dialog, kButtonPingPong), QStringLiteral("Begin Ping Pong Test"));
        EXPECT_FALSE(dialog.modeRunning());
    }
    {
        CAdapter adapter;
        // No echo station joins this segment, so the probes stay unanswered and the worker ends by
        // itself.
        join(adapter, "ndis=none;link=10full");
        test::RecordingBoxes boxes;
        CTxRxDlg dialog(adapter, boxes);
        dialog.show();
        QSignalSpy ended(&dialog, &CTxRxDlg::workerFinished);
        click(dialog, kButtonPingPong);
        auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("progress%1").arg(kProgressRate));
        EXPECT_EQ(progress->maximum(), 100);  // a 10 Mbit/s link
        // The end of the worker and the box are waited for together, so the test does not depend
        // on which comes first.
        ASSERT_TRUE(waitFor([&] { return ended.count() > 0 && !boxes.shown.empty(); }));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "No echo");
        EXPECT_EQ(boxes.shown[0].text, "It must have the other computer runnig echo mode");
        // The worker asks for this box from its own thread, yet it has to be shown on the
        // dialog's.
        EXPECT_TRUE(boxes.onUiThread[0]);
        EXPECT_EQ(text(dialog, kButtonPingPong), QStringLiteral("Begin Ping Pong Test"));
    }
}

}  // namespace
}  // namespace diag
