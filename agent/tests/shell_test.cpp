// Tests of the agent's window life without a window system: the stop boxes, the retry timer,
// re-registration with a bounded back-off, the order of shut-down and the status lines.
#include "agent/agent_shell.h"

#include <gtest/gtest.h>

#include <thread>

#include "agent/agent_state.h"
#include "agent/ci_callbacks.h"
#include "dmi/dmilink.h"
#include "drivers/ovnic.h"
#include "platform/timing.h"
#include "sp_fixture.h"

namespace agenttest {
namespace {

// The window as the shell sees it: boxes, timer and closing are recorded.
class RecordingPort final : public agent::ShellPort {
public:
    void showStopBox(std::string_view caption, std::string_view text) override
    {
        boxes.emplace_back(std::string(caption), std::string(text));
        // Keeps the timer's state at the moment the box appears. A modal box runs its own event
        // loop, in which a timer left running would go on ticking behind it.
        timerWhileBox.push_back(timerRunning);
    }
    void startRetryTimer(std::uint32_t periodMs) override
    {
        timerRunning = true;
        period = periodMs;
    }
    void stopRetryTimer() override { timerRunning = false; }
    void startWatchTimer(std::uint32_t periodMs) override
    {
        watchRunning = true;
        // The periods are collected, not overwritten, so that a test can read the whole back-off
        // sequence.
        watchPeriods.push_back(periodMs);
    }
    void stopWatchTimer() override { watchRunning = false; }
    void closeWindow() override
    {
        if (closed) return;
        // Set before AgentOnDestroy, so a close requested during shut-down returns at once and the
        // shut-down runs a single time.
        closed = true;
        agent::AgentOnDestroy(*this);
    }
    void postQuit(int code) override
    {
        quit = true;
        exitCode = code;
    }

    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<bool> timerWhileBox;
    bool timerRunning = false;
    std::uint32_t period = 0;
    bool watchRunning = false;
    std::vector<std::uint32_t> watchPeriods;
    bool closed = false;
    bool quit = false;
    // Neither the 0 of the exit command nor a value postQuit is expected to bring, so a missing
    // quit shows.
    int exitCode = -1;
};

using Box = std::pair<std::string, std::string>;

// Small periods that all differ, so a recorded number tells which setting it came from: 7 is the
// retry timer, 9 the normal watch, 10 and 40 the first and the longest back-off. RecordingPort has
// no clock; the tests call the timer handlers themselves.
platform::TimingProfile quickRetries()
{
    platform::TimingProfile t = platform::defaultTiming();
    t.agentRetryTimerMs = 7;
    t.agentRetryCount = 3;
    t.agentWatchMs = 9;
    t.agentReregisterFirstMs = 10;
    t.agentReregisterMaxMs = 40;
    return t;
}

// No SP runs at the start, unlike in the Registration tests; each test decides when one appears.
class Shell : public SpAgentTest {};

TEST_F(Shell, WithoutNetworkKeysTheBoxEndsTheProgram)
{
    RecordingPort port;
    // Neither network keys nor an SP have been set up. The single box is about the card, so the
    // keys are checked before a registration is tried.
    agent::AgentOnCreate(port);
    EXPECT_EQ(port.boxes, (std::vector<Box>{{"Dmi Failure",
                                             "No any ORVA PCI Network Card on this system.\nProgram will terminate."}}));
    EXPECT_TRUE(port.closed);
    EXPECT_TRUE(port.quit);
    EXPECT_EQ(port.exitCode, agent::kFatalExitCode);
}

TEST_F(Shell, WithoutTheDriverTheBoxEndsTheProgram)
{
    addNetKeys(2);
    installMachine("adapters=2;driver=missing");
    // The SP is running, which leaves the missing driver as the only reason to stop.
    startSp();
    RecordingPort port;
    agent::AgentOnCreate(port);
    EXPECT_EQ(port.boxes, (std::vector<Box>{{"Dmi VXD Failure", "Failed on dyovdmi.vxd"}}));
    EXPECT_TRUE(port.quit);
    EXPECT_EQ(port.exitCode, agent::kFatalExitCode);
    // Nothing was registered: the driver is open before the registration.
    std::lock_guard lock(recorded().mutex);
    EXPECT_EQ(recorded().registers, 0);
    EXPECT_TRUE(adapterComponents().empty());
}

TEST_F(Shell, WithoutAServiceProviderTheTimerRetriesThenGivesUp)
{
    // Has to be a named object: the override lasts as long as it does, and a temporary would end
    // on this line.
    const platform::TimingOverride timing(quickRetries());
    addNetKeys(2);
    RecordingPort port;
    agent::AgentOnCreate(port);
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_TRUE(port.timerRunning);
    EXPECT_EQ(port.period, 7u);
    // The attempt made in AgentOnCreate is not counted. With agentRetryCount at 3, the first two
    // ticks leave the timer running and the third gives up.
    agent::AgentOnTimer(port);
    agent::AgentOnTimer(port);
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_FALSE(port.quit);
    agent::AgentOnTimer(port);  // the last retry
    EXPECT_EQ(port.boxes, (std::vector<Box>{{"Direct Interface Failure",
                                             "Failed to register with the Service Provider.\nOVAGENT.EXE will terminate."}}));
    // One box, and the retry timer was already off when it was shown.
    EXPECT_EQ(port.timerWhileBox, std::vector<bool>{false});
    EXPECT_TRUE(port.quit);
    EXPECT_EQ(port.exitCode, agent::kFatalExitCode);
    EXPECT_EQ(agent::agentState().connection, nullptr);
    // The driver is read under adapterLock. Giving up must have closed it, although it was opened
    // before the first attempt to register.
    std::lock_guard lock(agent::agentState().adapterLock);
    EXPECT_FALSE(agent::agentState().driver.valid());
}

TEST_F(Shell, ARetryThatRegistersStopsTheTimer)
{
    const platform::TimingOverride timing(quickRetries());
    addNetKeys(2);
    RecordingPort port;
    agent::AgentOnCreate(port);
    ASSERT_TRUE(port.timerRunning);
    // The SP appears between the first attempt and the tick, so the tick's own attempt succeeds.
    startSp();
    agent::AgentOnTimer(port);
    EXPECT_FALSE(port.timerRunning);
    EXPECT_EQ(port.watchPeriods, std::vector<std::uint32_t>{9});  // registered: the watch begins
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_EQ(agent::agentState().ciHandle, 77u);
    EXPECT_EQ(adapterComponents().size(), 1u);

    // Some other command id, which must leave the window open.
    agent::AgentOnCommand(port, 101);
    EXPECT_FALSE(port.closed);
    agent::AgentOnCommand(port, agent::kExitCommandId);
    EXPECT_TRUE(port.closed);
    EXPECT_TRUE(port.quit);
    EXPECT_EQ(port.exitCode, 0);  // the exit command is no failure
    std::lock_guard lock(recorded().mutex);
    EXPECT_EQ(recorded().unregisters, 1);
}

// The client library's own registration: the SP calls the agent's entry points.
class ShellWithServiceProvider : public Shell {
protected:
    void SetUp() override
    {
        Shell::SetUp();
        // Must follow the base SetUp, which installs the recording registrar. TearDown needs no
        // change, because the registrar it puts back was saved before this call.
        agent::SetCiRegistrar(agent::defaultCiRegistrar());
    }
    // The first adapter's permanent address as a management client reads it; "" when refused.
    std::string firstAddress()
    {
        DmiHandle h = 0;
        if (DmiRegister(&h) != 0) return {};
        // The key picks the table row: attribute 1, the integer index, equal to 1 means the first
        // adapter. The request below then reads attribute 2 of group 4 in that row.
        DmiAttributeData key{};
        key.id = 1;
        key.data.type = DMI_DATATYPE_INTEGER;
        key.data.value.integer = 1;
        DmiAttributeValues keys{1, &key};
        DmiDataUnion* value = nullptr;
        std::string text;
        if (DmiGetAttribute(h, agent::agentState().componentId, 4, 2, &keys, &value) == 0 && value != nullptr &&
            value->value.str != nullptr) {
            text.assign(value->value.str->body, value->value.str->size);
        }
        ReleaseDmiDataUnion(value, 0);
        DmiUnregister(h);
        // Going through c_str() ends the text at its first NUL, since the size may count the
        // terminator; otherwise the comparison with kFixtureMac would fail on one extra byte.
        return text.c_str();
    }
};

TEST_F(ShellWithServiceProvider, ALostRegistrationIsMadeAgainWithABoundedBackOff)
{
    const platform::TimingOverride timing(quickRetries());
    addNetKeys(2);
    startSp();
    RecordingPort port;
    agent::AgentOnCreate(port);
    ASSERT_EQ(port.watchPeriods, std::vector<std::uint32_t>{9});
    // This read travels from the client through the SP to the agent's entry points and back, so it
    // proves that the registration works, not just that a handle was given.
    ASSERT_EQ(firstAddress(), kFixtureMac);
    const DmiId component = agent::agentState().componentId;

    agent::AgentOnWatch(port);  // still called: the watch goes on
    EXPECT_EQ(port.watchPeriods.back(), 9u);

    // The SP goes away: each attempt to register again waits twice as long, up to the bound.
    stopSp();
    for (int i = 0; i < 4; ++i) agent::AgentOnWatch(port);
    // The two 9s come from AgentOnCreate and the successful watch. The four failures then give 10,
    // 20, 40 and again 40, because doubling to 80 would pass the bound.
    EXPECT_EQ(port.watchPeriods, (std::vector<std::uint32_t>{9, 9, 10, 20, 40, 40}));
    // Four failures are more than the agentRetryCount of 3, yet nothing ends: that limit holds for
    // the start, not for a registration lost later.
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_FALSE(port.closed);

    // It comes back with its stored database: the same component is served again.
    startSp();
    // The SP has the component back from its data folder, but the agent has not registered with
    // this new instance yet, so the read is refused until the next watch.
    EXPECT_EQ(firstAddress(), "");
    agent::AgentOnWatch(port);
    EXPECT_EQ(port.watchPeriods.back(), 9u);
    EXPECT_EQ(agent::agentState().componentId, component);
    EXPECT_EQ(adapterComponents(), std::vector<DmiId>{component});
    EXPECT_EQ(firstAddress(), kFixtureMac);

    // After a successful attempt the back-off starts from its first wait again.
    stopSp();
    agent::AgentOnWatch(port);
    // 10 and not 40: the success in between has reset the wait.
    EXPECT_EQ(port.watchPeriods.back(), 10u);
    // Shut-down has to stop the watch even with the SP gone and a back-off pending.
    agent::AgentOnDestroy(port);
    EXPECT_FALSE(port.watchRunning);
}

TEST_F(Shell, ShutDownUnregistersThenWaitsForRunningCallbacksBeforeClosingTheDriver)
{
    auto fake = installFakeDriver(2);
    // No registration is made here. Shut-down passes this handle to the recording registrar, and
    // 41 cannot be mistaken for its usual 77.
    agent::agentState().ciHandle = 41;
    // Makes the fake driver hold a query until the flag is cleared, which keeps a callback running
    // for as long as the test needs.
    fake->holdQueries = true;

    std::thread callback([] {
        DmiAttributeData* d = nullptr;
        agent::CiGetAttribute(9, 4, 6, nullptr, nullptr, &d);
        ReleaseDmiAttributeData(d, 0);
    });
    {
        std::unique_lock lock(fake->mutex);
        // Waits until the callback is inside the driver. Without this, shut-down could finish
        // before the callback began and the test would prove nothing.
        fake->changed.wait(lock, [&] { return fake->held == 1; });
    }
    EXPECT_TRUE(agent::IsCallbackBusy());

    RecordingPort port;
    std::atomic<bool> destroyed{false};
    // AgentOnDestroy blocks while a callback runs, so it gets its own thread and this one stays
    // free to release the callback.
    std::thread window([&] {
        agent::AgentOnDestroy(port);
        destroyed = true;
    });
    {
        RecordedRegistration& r = recorded();
        std::unique_lock lock(r.mutex);
        // The callback is still held here, so seeing the unregistration proves that it comes
        // before the wait for callbacks. With the order reversed, this wait would not end.
        r.changed.wait(lock, [&] { return r.unregisters == 1; });
        EXPECT_EQ(r.lastUnregistered, 41u);
    }
    {
        std::lock_guard lock(fake->mutex);
        EXPECT_FALSE(fake->closed);  // the running callback still has its driver
        // Changed under the mutex the held query waits with, so that the wake-up cannot be missed.
        fake->holdQueries = false;
        fake->changed.notify_all();
    }
    callback.join();
    window.join();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(fake->closed);
    EXPECT_FALSE(agent::IsCallbackBusy());
    EXPECT_TRUE(port.quit);
}

TEST_F(Shell, StatusLinesFollowWhatIsKnown)
{
    using Place = agent::StatusLine::Place;
    auto lines = agent::AgentStatusLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].place, Place::Centre);
    EXPECT_EQ(lines[1].line, 1);

    agent::AgentState& s = agent::agentState();
    // The state is filled by hand, with no SP. A component id alone adds two lines, at 6 and 7,
    // after the two that are shown regardless.
    s.componentId = 3;
    lines = agent::AgentStatusLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].line, 6);
    EXPECT_EQ(lines[2].place, Place::Left);
    EXPECT_EQ(lines[2].text, "ORVA MIF:");
    EXPECT_EQ(lines[3].line, 7);
    EXPECT_EQ(lines[3].text, "Component ID = 3");

    // An SP session puts its two lines in front, at 5 and 6, and moves the component's lines down
    // to 8 and 9; in the vector they go from index 2 and 3 to 4 and 5.
    s.managementHandle = 5;
    s.description = "Velt DMI Service Provider";
    s.specLevel = "V2.0";
    lines = agent::AgentStatusLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].line, 5);
    EXPECT_EQ(lines[2].place, Place::Indent);
    EXPECT_EQ(lines[2].text, "Velt DMI Service Provider");
    EXPECT_EQ(lines[3].line, 6);
    EXPECT_EQ(lines[3].text, "DMI Specification = V2.0");
    EXPECT_EQ(lines[4].line, 8);
    EXPECT_EQ(lines[5].line, 9);
}

}  // namespace
}  // namespace agenttest
