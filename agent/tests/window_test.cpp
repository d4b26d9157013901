// Tests of the agent's Qt window: hidden and named as the agent's window, the box and quit
// when there are no adapters, and the retry timer on the event loop.
#include "agentui/agent_window.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "agent/agent_state.h"
#include "platform/timing.h"
#include "sp_fixture.h"

namespace agenttest {
namespace {

using Box = std::pair<std::string, std::string>;

// Qt allows one application object per process and keeps referring to argc and argv, so all of
// them are static and outlive the windows.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "agent_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class Window : public SpAgentTest {
protected:
    void SetUp() override
    {
        // Has to exist before the first widget is built.
        application();
        SpAgentTest::SetUp();
    }
    // Records the box in place of a modal one, which would wait for a click. It captures the
    // fixture; the windows holding it are locals of the test bodies and are gone before the
    // fixture.
    agentui::StopBoxHandler recorder()
    {
        return [this](const QString& caption, const QString& text) {
            boxes_.emplace_back(caption.toStdString(), text.toStdString());
        };
    }
    std::vector<Box> boxes_;
};

TEST_F(Window, IsHiddenAndNamedAsTheAgentsWindow)
{
    addNetKeys(2);
    startSp();
    agentui::AgentWindow window(recorder());
    window.create();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ORVA Dmi 2.0"));
    EXPECT_EQ(window.objectName(), QStringLiteral("ovdmi"));
    EXPECT_FALSE(window.retryTimerActive());
    EXPECT_TRUE(window.watchTimerActive());  // registered: the watch runs
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(window.quitPosted());

    // The status shows the session and the component; rendered for review.
    const QImage image = window.grab().toImage();
    image.save(QString::fromLatin1(AGENT_SCREENSHOT_DIR "/agent_status.png"));
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y) {
        // The view's background is white, so a pixel in the darker half of 0 to 255 means
        // something was drawn; both loops stop at the first one.
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = image.pixelColor(x, y).lightness() < 128;
    }
    EXPECT_TRUE(drawn);

    ASSERT_NE(window.exitAction(), nullptr);
    EXPECT_EQ(window.exitAction()->text(), QStringLiteral("E&xit"));
    // Runs the connected handler directly, with no event loop: the shut-down is complete when this
    // returns.
    window.exitAction()->trigger();
    EXPECT_TRUE(window.destroyed());
    EXPECT_TRUE(window.quitPosted());
    EXPECT_FALSE(window.watchTimerActive());
    std::lock_guard lock(recorded().mutex);
    EXPECT_EQ(recorded().unregisters, 1);
}

TEST_F(Window, NoAdaptersShowTheBoxAndQuit)
{
    agentui::AgentWindow window(recorder());
    // No network keys were added, so both the box and the quit happen inside create().
    window.create();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, "Dmi Failure");
    EXPECT_TRUE(window.quitPosted());
    EXPECT_EQ(window.exitCode(), agent::kFatalExitCode);
}

TEST_F(Window, TheRetryTimerRunsOnTheEventLoopUntilItGivesUp)
{
    platform::TimingProfile t = platform::defaultTiming();
    t.agentRetryTimerMs = 5;
    t.agentRetryCount = 4;
    // In force before create(), which starts the timer with the period of 5.
    const platform::TimingOverride timing(t);
    addNetKeys(1);
    agentui::AgentWindow window(recorder());
    window.create();
    EXPECT_TRUE(window.retryTimerActive());
    // Runs the event loop while it waits. Four ticks of 5 ms need little time; the 20 seconds are
    // only an upper bound for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(window.quitPosted(), 20000);
    // Counted up to the limit of 4 and no further.
    EXPECT_EQ(agent::agentState().retryCount, 4u);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].first, "Direct Interface Failure");
    EXPECT_FALSE(window.retryTimerActive());
}

}  // namespace
}  // namespace agenttest
