// The monitors on the linked engine against a real Service Provider: a TEL run fills the Test
// Monitor with the test log's lines, in command-handle order; an indication the Service Provider
// sends reaches the Event Monitor.
#include <QMdiArea>

#include "engine/dte_handle.h"
#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "indication_fixture_engine.h"
#include "resources/command_ids.h"
#include "system_fixture.h"
#include "workbench/main_frame.h"
#include "workbench/monitor_view.h"

namespace workbench::test {
namespace {

constexpr DteCommandCode kGetAttribute = 0x3001;

// Splits at each line feed and drops it. A final line feed adds no empty line, but a blank line in
// the middle is kept: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST_F(SystemWindows, ATelRunFillsTheTestMonitorWithTheLogsLinesInHandleOrder) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    // The monitor is opened before the run is submitted, so that it is there for the first log
    // line.
    app_->mainFrame()->routeCommand(cmd::kTestMonitor);
    pump();
    auto* monitor = dynamic_cast<CTestMonView*>(app_->mainFrame()->testMonitorView());
    ASSERT_TRUE(monitor);

    const std::string log = (dir_ / "run.log").string();
    DteLogOptions options;
    options.showVolatile = 1;  // the command handles are written too
    options.logToFile = 1;
    options.logToMonitor = 1;
    options.truncate = 1;
    options.fileName = log.c_str();
    ASSERT_EQ(DteSetLogOptions(&options), 1);
    const DteHandle tel = DteCreateTel();
    DteTelCommand* records = DteInitTelCommands(nullptr, 1);
    records[0].command = kGetAttribute;
    // One record repeated 60 times gives the 60 handles counted below, with up to 20 commands
    // allowed at once.
    records[0].repeat = 60;
    records[0].connectionNumber = 1;
    records[0].componentId = 1;
    records[0].groupId = 1;
    records[0].attributeId = 1;
    DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(records));
    DteSubmitRecord run;
    run.tel = tel;
    run.iterationCount = 1;
    run.maxSimultaneous = 20;
    ASSERT_EQ(DteSubmitTel(&run), 0u);
    // The submit call does not wait for the run's end, so the log is read only once no run is
    // active.
    ASSERT_TRUE(pumpUntil([] { return DteRunActive() == 0; }));
    const std::vector<std::string> file = linesOf(readFile(log));
    // Lines may still be on their way to the window when the run has ended, hence a second wait.
    // With >= it also ends on surplus lines, which the exact count check then reports.
    ASSERT_TRUE(pumpUntil([&] { return monitor->lines().count() >= file.size(); }));

    // Every line of the log, in the log's order (a blank line reaches the monitor as one blank);
    // the commands' handles ascend.
    ASSERT_EQ(monitor->lines().count(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        ASSERT_EQ(monitor->lines().line(i), file[i].empty() ? " " : file[i]) << i;
    }
    std::vector<unsigned> handles;
    for (std::size_t i = 0; i < monitor->lines().count(); ++i) {
        const std::string& line = monitor->lines().line(i);
        // rfind with position 0 tests for a prefix. The prefix has 15 characters, and stoul skips
        // the blanks before the number.
        if (line.rfind("Command Handle:", 0) == 0) handles.push_back(std::stoul(line.substr(15)));
    }
    ASSERT_EQ(handles.size(), 60u);
    // The strict comparison fails on a repeated handle as well as on a falling one.
    for (std::size_t i = 1; i < handles.size(); ++i) EXPECT_LT(handles[i - 1], handles[i]);
    EXPECT_EQ(DteDestroyTel(tel), 0u);
    // Default options replace the ones above, which name a file in this test's folder.
    DteLogOptions off;
    DteSetLogOptions(&off);
}

TEST_F(SystemWindows, AnIndicationFromTheServiceProviderReachesTheEventMonitor) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    app_->mainFrame()->routeCommand(cmd::kEventMonitor);
    pump();
    auto* monitor = dynamic_cast<CEventMonView*>(app_->mainFrame()->eventMonitorView());
    ASSERT_TRUE(monitor);
    enginetest::SpControl control(sp_->folder() + "/sp.sock");
    ASSERT_TRUE(control.connected());
    // The event goes in through the Service Provider's control socket, apart from the workbench's
    // own connection.
    ASSERT_EQ(control.injectEvent(1, 0, nullptr, nullptr), 0u);
    ASSERT_TRUE(pumpUntil([&] { return monitor->lines().count() >= 3; }));
    EXPECT_EQ(monitor->lines().line(0), std::string(70, '*'));
    bool named = false;
    for (std::size_t i = 0; i < monitor->lines().count(); ++i) {
        // The search leaves out the first letter, so "Indication" and "indication" both match.
        named = named || monitor->lines().line(i).find("ndication") != std::string::npos;
    }
    EXPECT_TRUE(named);
    // The view has followed the new lines to the bottom.
    EXPECT_EQ(monitor->lines().topLine(), monitor->lines().lastTopLine());
}

}  // namespace
}  // namespace workbench::test
