// The main dialog with its picture strip and the NDIS guard, the adapter information dialog and
// the about box.
#include "diag/diag_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "diag/adapter.h"
#include "diag/mac_diag_dlg.h"
#include "diag/txrx_dlg.h"
#include "ui_fixture.h"

namespace diag {
namespace {

// Records the dialogs the main dialog opens instead of running them modally.
class RecordingRunner final : public DialogRunner {
public:
    // Returns without an event loop, so the click that opened the dialog is finished when the test
    // reads the recorded values. The title is stored for each dialog, whatever its type.
    int run(QDialog& dialog) override
    {
        titles.push_back(dialog.windowTitle());
        // The texts are copied out during the call, so the test needs no reference to the dialog
        // once the main dialog has moved on.
        if (auto* info = dynamic_cast<CAdapterInfoDlg*>(&dialog)) {
            linkSpeed = info->fieldText(kInfoLinkSpeed);
            address = info->fieldText(kInfoEthernetAddress);
            dialog.show();
            dialog.grab().save(QStringLiteral("adapter_info_dlg.png"));
        }
        if (dynamic_cast<CDiagAboutDlg*>(&dialog) != nullptr) {
            // Showing comes before the click: on a dialog that was never shown, isVisible() would
            // be false anyway and aboutClosed would prove nothing.
            dialog.show();
            dialog.grab().save(QStringLiteral("about_dlg.png"));
            dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonAboutOk))->click();
            aboutClosed = !dialog.isVisible();
        }
        // Called while the main dialog is still waiting for run() to return, which is the only
        // moment a test can observe state that holds just for the duration of a dialog.
        if (onRun) onRun();
        return QDialog::Accepted;
    }
    QStringList titles;
    QString linkSpeed;
    QString address;
    bool aboutClosed = false;
    // Optional hook; an empty function is skipped.
    std::function<void()> onRun;
};

class DiagDialogsTest : public test::UiFixture {
protected:
    // The event goes straight to the dialog widget at a position in its own coordinates, so no
    // child widget is looked up on the way.
    void click(QWidget& dialog, int x, int y) { QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(x, y)); }
};

TEST_F(DiagDialogsTest, MainDialogOpensItsDialogsThroughButtonsAndPictures)
{
    CAdapter adapter;
    auto host = start(adapter, "");  // NDIS-bound
    test::RecordingBoxes boxes;
    CMacDiagDlg macTest(adapter);
    CTxRxDlg txRx(adapter, boxes);
    RecordingRunner runner;
    // The dialog is declared last and is therefore destroyed first, before the adapter, boxes and
    // runner it was given.
    CDiagMainDlg dialog(adapter, boxes, macTest, txRx, runner);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("OV5120 diagnostic program"));
    dialog.grab().save(QStringLiteral("diag_main_dlg.png"));

    // Pictures: a click beside them or below the strip does nothing.
    click(dialog, 69, 30);
    // x = 100 lies on a picture, as the click at (100, 30) below shows, so here only the vertical
    // limit decides.
    click(dialog, 100, 65);
    EXPECT_TRUE(runner.titles.isEmpty());
    EXPECT_TRUE(boxes.shown.empty());

    // (100, 30) is the MAC test: after the NDIS question; Cancel opens nothing.
    boxes.answers = {BoxAnswer::Cancel};
    click(dialog, 100, 30);
    // A fatal check, because the next line indexes the list.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kNdisQuestionText);
    EXPECT_TRUE(runner.titles.isEmpty());
    // Cancel must leave the driver alone, not stop and restart it.
    EXPECT_TRUE(host->ndisRunning());

    // OK: the NDIS driver is stopped while the test dialog runs and restarted after it.
    bool stoppedDuringTest = false;
    // Samples the host from inside run(); checking after the click would only see the restarted
    // driver.
    runner.onRun = [&] { stoppedDuringTest = !host->ndisRunning(); };
    boxes.answers = {BoxAnswer::Ok};
    dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonTxRx))->click();
    // The list keeps growing through the test, so each later step expects one more title and looks
    // at the newest index.
    ASSERT_EQ(runner.titles.size(), 1);
    EXPECT_EQ(runner.titles[0], QStringLiteral("Transmit And Receive"));
    EXPECT_TRUE(stoppedDuringTest);
    EXPECT_TRUE(host->ndisRunning());
    // Without this reset the later dialogs would run the hook again and overwrite the flag.
    runner.onRun = nullptr;

    click(dialog, 30, 30);  // Property
    ASSERT_EQ(runner.titles.size(), 2);
    EXPECT_EQ(runner.titles[1], QStringLiteral("Network Adatper Information"));
    EXPECT_EQ(runner.linkSpeed, QStringLiteral("100 Mbps"));
    // The comparison is exact, including the blank that follows the last of the six bytes.
    EXPECT_EQ(runner.address, QStringLiteral("00 40 05 51 20 01 "));

    dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonAbout))->click();
    ASSERT_EQ(runner.titles.size(), 3);
    EXPECT_EQ(runner.titles[2], QStringLiteral("About ORVA Diagnostic Program"));
    EXPECT_TRUE(runner.aboutClosed);

    click(dialog, 300, 30);  // Exit
    EXPECT_FALSE(dialog.isVisible());
    // Leaving through the Exit picture counts as accepting the dialog, not as rejecting it.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DiagDialogsTest, RefusedNdisStopIsReportedAndNoTestRuns)
{
    CAdapter adapter;
    auto host = start(adapter, "ndis-stop=refuse");
    test::RecordingBoxes boxes;
    CMacDiagDlg macTest(adapter);
    CTxRxDlg txRx(adapter, boxes);
    RecordingRunner runner;
    CDiagMainDlg dialog(adapter, boxes, macTest, txRx, runner);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(kButtonMacTest))->click();
    // Two boxes in all: the one at index 1 reports the failure, after the one that came before the
    // stop was tried.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, kNdisStopFailedText);
    EXPECT_EQ(boxes.shown[1].caption, "Error");
    // The title list is filled by every run() call, so an empty list proves that the test dialog
    // was not opened at all.
    EXPECT_TRUE(runner.titles.isEmpty());
}

TEST_F(DiagDialogsTest, InformationDialogOfAnAdapterWithoutLink)
{
    CAdapter adapter;
    start(adapter, "link=down");
    // The chip is initialised before the dialog is built, so the link state is known when the
    // fields are read. The dialog itself is never shown.
    adapter.InitAdapter();
    CAdapterInfoDlg info(adapter);
    EXPECT_EQ(info.fieldText(kInfoLinkSpeed), QStringLiteral("No link.."));
    EXPECT_EQ(info.fieldText(kInfoAutonegotiation), QStringLiteral("Enable"));
    // The numbers are expected as plain upper-case hexadecimal, without a prefix.
    EXPECT_EQ(info.fieldText(kInfoIoBase), QStringLiteral("E800"));
    EXPECT_EQ(info.fieldText(kInfoVendorId), QStringLiteral("4F56"));
}

}  // namespace
}  // namespace diag
