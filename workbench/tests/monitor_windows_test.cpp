// The monitor windows offscreen: their channels, lines from engine threads, the commands and
// their update rules, Save Report with its dialog, overwrite question and a file it cannot make,
// keys and scroll bars, the print preview's pages and a printout to a file.
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <thread>

#include "gui_fixture.h"
#include "menu_driver.h"
#include "read_file.h"
#include "resources/command_ids.h"
#include "workbench/child_frames.h"
#include "workbench/main_frame.h"
#include "workbench/monitor_view.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"

namespace workbench::test {
namespace {

class MonitorWindows : public WorkbenchWindows {
protected:
    CTestMonView* openTestMonitor() {
        app_->mainFrame()->routeCommand(cmd::kTestMonitor);
        pump();
        return dynamic_cast<CTestMonView*>(app_->mainFrame()->testMonitorView());
    }
    CEventMonView* openEventMonitor() {
        app_->mainFrame()->routeCommand(cmd::kEventMonitor);
        pump();
        return dynamic_cast<CEventMonView*>(app_->mainFrame()->eventMonitorView());
    }
    bool enabled(unsigned id) { return app_->mainFrame()->commandState(id).enabled; }
    // Answers the next file dialog with the path (empty: Cancel) and records what it offered.
    void answerFileDialog(const std::string& path) { WorkbenchWindows::answerFileDialog(path, &offered); }
    OfferedFileDialog offered;
};

TEST_F(MonitorWindows, TestMonitorLinesComeFromEngineThreadsWithoutBlockingThem) {
    start();
    CTestMonView* view = openTestMonitor();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame()->windowTitle(), QStringLiteral("Test Monitor"));
    EXPECT_EQ(view->defaultReportName(), "TestInfo.txt");
    EXPECT_EQ(view->reportTitle(), "VELT Test Monitor");
    // Channel 5 (a run's completion) has been subscribed since the engine started.
    ASSERT_EQ(engine_.subscriptions, (std::vector<std::uint32_t>{5, 4}));
    EXPECT_EQ(engine_.sinkMessage, kWmUserPlusOne);
    for (unsigned id = cmd::kSaveReport; id <= cmd::kPrintPreview; ++id) EXPECT_FALSE(enabled(id)) << id;

    // The logger's thread sends its lines and goes on at once; the window takes them later.
    ChannelSink* sink = engine_.sink;
    std::thread logger([sink] {
        for (int i = 0; i < 1000; ++i) sink->send(kWmUserPlusOne, "line " + std::to_string(i));
    });
    logger.join();
    EXPECT_EQ(view->lines().count(), 0u);
    // Lines that arrive faster than the window takes them share one wake-up and one repaint.
    EXPECT_EQ(view->sink().wakeUps(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return view->lines().count() == 1000; }));
    EXPECT_EQ(view->lines().line(0), "line 0");
    EXPECT_EQ(view->lines().line(999), "line 999");
    EXPECT_EQ(view->lines().topLine(), view->lines().lastTopLine());  // scrolled to the bottom
    for (unsigned id = cmd::kSaveReport; id <= cmd::kPrintPreview; ++id) EXPECT_TRUE(enabled(id)) << id;

    app_->mainFrame()->routeCommand(cmd::kClearMonitor);
    EXPECT_EQ(view->lines().count(), 0u);
    EXPECT_FALSE(enabled(cmd::kClearMonitor));
    EXPECT_FALSE(enabled(cmd::kPrint));

    // Closing the window gives the channel up.
    SessionSettings.ConfirmSessionClosure = 0;
    view->frame()->close();
    pump();
    EXPECT_EQ(engine_.unsubscriptions, (std::vector<std::uint32_t>{4}));
}

TEST_F(MonitorWindows, EventMonitorTakesPostedLines) {
    start();
    CEventMonView* view = openEventMonitor();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame()->windowTitle(), QStringLiteral("Event Monitor"));
    EXPECT_EQ(view->defaultReportName(), "Events.txt");
    EXPECT_EQ(view->reportTitle(), "VELT Event Monitor");
    ASSERT_EQ(engine_.subscriptions, (std::vector<std::uint32_t>{5, 3}));
    ChannelPayload p;
    p.line = "Component 4 added";
    EXPECT_TRUE(engine_.sink->post(kWmUserPlusOne, std::move(p)));
    pump();
    ASSERT_EQ(view->lines().count(), 1u);
    EXPECT_EQ(view->lines().line(0), "Component 4 added");
    view->frame()->close();
    pump();
    EXPECT_EQ(engine_.unsubscriptions, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(app_->mainFrame()->eventMonitorView(), nullptr);
}

TEST_F(MonitorWindows, SaveReportAsksForAFileOnceAndAsksBeforeReplacingOne) {
    start();
    CTestMonView* view = openTestMonitor();
    ASSERT_TRUE(view);
    view->AddLine(std::string(81, 'x'));
    view->AddLine("");
    const std::string first = (dir_ / "first.txt").string();

    // Cancel writes nothing and keeps the report path empty.
    answerFileDialog("");
    app_->mainFrame()->routeCommand(cmd::kSaveReport);
    EXPECT_EQ(offered.title, "Select a file for the report");
    EXPECT_EQ(offered.name, "TestInfo.txt");
    EXPECT_EQ(offered.filters, QStringList{QStringLiteral("Report files (*.txt)")});
    EXPECT_TRUE(view->reportPath().empty());

    answerFileDialog(first);
    app_->mainFrame()->routeCommand(cmd::kSaveReport);
    EXPECT_EQ(view->reportPath(), first);
    EXPECT_EQ(readFile(first), std::string(80, 'x') + "\nx\n\n");

    // Later Save Report commands write to the same file without asking; a clear keeps the path.
    offered.title.clear();
    view->ClearLines();
    view->AddLine("after the clear");
    app_->mainFrame()->routeCommand(cmd::kSaveReport);
    EXPECT_TRUE(offered.title.empty());
    EXPECT_EQ(readFile(first), "after the clear\n");

    // Save As offers the report path; an existing file is replaced only after Yes.
    const std::string second = (dir_ / "second.txt").string();
    { std::ofstream(second) << "keep me\n"; }
    boxes_.answers = {BoxAnswer::No};
    answerFileDialog(second);
    app_->mainFrame()->routeCommand(cmd::kSaveReportAs);
    EXPECT_EQ(offered.name, "first.txt");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Select a file for the report");
    EXPECT_EQ(boxes_.shown[0].text, second + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes_.shown[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(readFile(second), "keep me\n");
    EXPECT_EQ(view->reportPath(), first);
    boxes_.answers = {BoxAnswer::Yes};
    answerFileDialog(second);
    app_->mainFrame()->routeCommand(cmd::kSaveReportAs);
    EXPECT_EQ(readFile(second), "after the clear\n");
    EXPECT_EQ(view->reportPath(), second);
}

TEST_F(MonitorWindows, AReportThatCannotBeCreatedIsRefusedWithTheReason) {
    start();
    CEventMonView* view = openEventMonitor();
    ASSERT_TRUE(view);
    view->AddLine("event");
    CMainFrame* main = app_->mainFrame();
    const MenuPath saveAs{QStringLiteral("&File"), QStringLiteral("Save Report &As...")};
    const MenuPath save{QStringLiteral("&File"), QStringLiteral("&Save Report\tCtrl+S")};

    // The folder chosen goes away before the report is written: one box with the reason, and
    // the file does not become the report's.
    const std::filesystem::path gone = dir_ / "gone";
    std::filesystem::create_directories(gone);
    const std::string report = (gone / "Events.txt").string();
    WorkbenchWindows::answerFileDialog(report, &offered, [&] { std::filesystem::remove_all(gone); });
    ASSERT_TRUE(chooseMenuItem(main, saveAs));
    EXPECT_FALSE(std::filesystem::exists(report));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Velt Workbench");
    EXPECT_EQ(boxes_.shown[0].text, report + "\nThe report could not be written: No such file or directory.");
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Exclamation);
    EXPECT_TRUE(view->reportPath().empty());

    // So Save Report asks again; a report written and then not writable keeps its own file.
    const std::string kept = (dir_ / "kept" / "Events.txt").string();
    std::filesystem::create_directories(dir_ / "kept");
    answerFileDialog(kept);
    ASSERT_TRUE(chooseMenuItem(main, save));
    EXPECT_EQ(offered.name, "Events.txt");
    EXPECT_EQ(view->reportPath(), kept);
    EXPECT_EQ(readFile(kept), "event\n");
    std::filesystem::remove_all(dir_ / "kept");
    view->AddLine("another event");
    ASSERT_TRUE(chooseMenuItem(main, save));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].text, kept + "\nThe report could not be written: No such file or directory.");
    EXPECT_EQ(view->reportPath(), kept);
}

TEST_F(MonitorWindows, KeysAndScrollBarsMoveTheView) {
    start();
    CTestMonView* view = openTestMonitor();
    ASSERT_TRUE(view);
    app_->mainFrame()->activeChildFrame()->resize(500, 400);
    pump();
    const int perPage = view->lines().linesPerPage();
    ASSERT_GT(perPage, 2);
    for (int i = 0; i < 100; ++i) view->AddLine(std::to_string(i) + std::string(i, '.'));
    QScrollBar* v = view->verticalBar();
    QScrollBar* h = view->horizontalBar();
    EXPECT_EQ(v->maximum(), 1000);
    EXPECT_EQ(view->lines().topLine(), 100 - perPage + 1);

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->lines().topLine(), 0);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->lines().topLine(), perPage);
    EXPECT_EQ(v->value(), perPage * 1000 / 100);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->lines().leftColumn(), h->maximum() - view->lines().charsPerLine());
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->lines().leftColumn(), h->maximum() - view->lines().charsPerLine() - 5);

    // The bar's own requests take the same rules.
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->lines().topLine(), perPage + 1);
    v->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->lines().topLine(), view->lines().lastTopLine());
    v->setSliderPosition(500);
    v->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(view->lines().topLine(), 50);
    h->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view->lines().leftColumn(), 0);
    view->grab().save(QStringLiteral(VELT_ARTEFACT_DIR "/velt2-test-monitor.png"));
}

TEST_F(MonitorWindows, PrintPreviewShowsThePagesAndAPrintoutHasThem) {
    start();
    CTestMonView* view = openTestMonitor();
    ASSERT_TRUE(view);
    QPrinter probe;
    const PrintLayout one = view->printLayoutFor(probe);
    for (int i = 0; i < 2 * one.linesPerPage + 1; ++i) view->AddLine("line " + std::to_string(i));

    int previewPages = -1;
    unsigned expected = 0;
    whenModalOpens([&](QWidget* w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
        if (preview) {
            QPrintPreviewWidget* pages = preview->findChild<QPrintPreviewWidget*>();
            previewPages = pages ? pages->pageCount() : -2;
            expected = view->printLayoutFor(*preview->printer()).lastPage;
        }
        w->close();
    });
    app_->mainFrame()->routeCommand(cmd::kPrintPreview);
    EXPECT_GE(expected, 3u);
    EXPECT_EQ(previewPages, static_cast<int>(expected));

    // Print: the standard print dialog, then the pages to the printer (here a PDF file).
    const std::string pdf = (dir_ / "monitor.pdf").string();
    unsigned printed = 0;
    whenModalOpens([&](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        if (!dialog) {
            w->close();
            return;
        }
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(fromBytes(pdf));
        printed = view->printLayoutFor(*dialog->printer()).lastPage;
        dialog->done(QDialog::Accepted);
    });
    app_->mainFrame()->routeCommand(cmd::kPrint);
    ASSERT_GE(printed, 1u);
    const std::string bytes = readFile(pdf);
    std::size_t pages = 0;
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1)) {
        ++pages;
    }
    EXPECT_EQ(pages, printed);
}

}  // namespace
}  // namespace workbench::test
