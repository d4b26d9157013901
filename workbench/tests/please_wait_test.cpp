// The please-wait box: its lines, its blink, and its painting while a call blocks the window
// thread.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <atomic>

#include "gui_fixture.h"
#include "platform/event.h"
#include "workbench/main_frame.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"

namespace workbench::test {
namespace {

TEST_F(WorkbenchWindows, PleaseWaitTextSplitsIntoThreeLines) {
    struct Case {
        const char* text;
        const char* l1;
        const char* l2;
        const char* l3;
    };
    // The first newline ends line one and the last newline begins line three; what lies between
    // stays in the middle with its own newlines, as "Q\nR" does. With a single newline the third
    // line is empty, and text without one goes to the middle line.
    const Case cases[] = {
        {"A\nB", "A", "B", ""},
        {"P\nQ\nR\nS", "P", "Q\nR", "S"},
        {"alone", "", "alone", ""},
        {"\n\n", "", "", ""},
    };
    // The box deletes itself once closed, so the test closes it and pumps events instead of
    // calling delete.
    auto* box = new CPleaseWaitDlg(nullptr);
    for (const Case& c : cases) {
        box->SetText(c.text);
        EXPECT_EQ(box->line(0), QString::fromLatin1(c.l1)) << c.text;
        EXPECT_EQ(box->line(1), QString::fromLatin1(c.l2)) << c.text;
        EXPECT_EQ(box->line(2), QString::fromLatin1(c.l3)) << c.text;
    }
    EXPECT_EQ(box->blinkPeriod(), 500);
    box->SetBlinkPeriod(20);
    EXPECT_EQ(box->blinkPeriod(), 20);
    EXPECT_EQ(box->blinkingText()->text(), QStringLiteral("Please wait..."));
    box->close();
    pump();
}

// The blocked call can end only when the timer on the window thread sets the event. If
// RunBlockingCall stopped that thread's timers, this test would hang rather than fail.
TEST_F(WorkbenchWindows, PleaseWaitBoxPaintsAndBlinksDuringABlockingCall) {
    auto* box = new CPleaseWaitDlg(nullptr);
    box->SetCaption("Velt Workbench");
    box->SetLines("", "VELT shutdown in progress", "Closing down the test engine and freeing memory");
    box->SetBlinkPeriod(1);
    // The guarded pointer turns null when the box is destroyed, which the last check relies on.
    QPointer<CPleaseWaitDlg> guard(box);

    platform::Event release(platform::Event::Reset::Manual);
    std::atomic<bool> callReturned{false};
    int blinksSeen = 0;
    bool wasShown = box->blinkingText()->isVisible();
    QImage painted;
    // Runs on the window thread while the call below blocks it.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const bool shown = box->blinkingText()->isVisible();
        // Each change of visibility counts, so two of them make one full cycle of the blink.
        if (shown != wasShown) ++blinksSeen;
        wasShown = shown;
        // The picture is taken once, and only while the blinking text shows.
        if (painted.isNull() && shown) painted = box->grab().toImage();
        if (blinksSeen >= 2 && !painted.isNull()) release.set();
    });
    watcher.start(1);
    RunBlockingCall([&] {
        release.wait();
        callReturned = true;
    });
    watcher.stop();
    EXPECT_TRUE(callReturned);
    EXPECT_GE(blinksSeen, 2);
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Velt Workbench"));
    // The painted box is not one flat colour: its lines are drawn.
    const QRgb first = painted.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < painted.height() && !varied; ++y) {
        for (int x = 0; x < painted.width() && !varied; ++x) varied = painted.pixel(x, y) != first;
    }
    EXPECT_TRUE(varied);
    painted.save(QStringLiteral(VELT_ARTEFACT_DIR "/velt2-please-wait.png"));

    box->close();
    pump();
    EXPECT_TRUE(guard.isNull());  // a closed box deletes itself
}

}  // namespace
}  // namespace workbench::test

namespace workbench::test {
namespace {

// The toolbar number tells when the notification is handled: it is 3 after start-up, must still be
// 3 while the call blocks, and becomes 5 afterwards.
TEST_F(WorkbenchWindows, NotificationsWaitUntilTheBlockingCallReturns) {
    start();
    CMainFrame* main = app_->mainFrame();
    ASSERT_EQ(main->currentToolbarId(), 3u);
    platform::Event posted(platform::Event::Reset::Manual);
    platform::Event release(platform::Event::Reset::Manual);
    // Starts at a value other than 3, so the check after the call also fails if the timer never
    // got as far as reading the toolbar.
    unsigned seenDuringCall = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Until the notification is queued, pumping would prove nothing.
        if (!posted.isSignalled()) return;
        pump();  // the window thread handles what it may
        seenDuringCall = main->currentToolbarId();
        release.set();
    });
    watcher.start(1);
    RunBlockingCall([&] {
        // An engine thread's notification arrives while the window thread waits.
        QCoreApplication::postEvent(main, new ShellMessageEvent(updateToolbarMessage(), 5, 0));
        // Set only after the event is posted, so the timer cannot read the toolbar too early.
        posted.set();
        release.wait();
    });
    watcher.stop();
    EXPECT_EQ(seenDuringCall, 3u);
    EXPECT_FALSE(BlockingCallActive());
    // With the call over, the held notification is delivered here.
    pump();
    EXPECT_EQ(main->currentToolbarId(), 5u);
}

}  // namespace
}  // namespace workbench::test
