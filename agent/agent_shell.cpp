// The life of the agent's window: find the adapters, open the driver, register with the Service
// Provider (retrying on the timer), and withdraw everything again when the window goes.
#include "agent/agent_shell.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "agent/agent_state.h"
#include "agent/ci_callbacks.h"
#include "agent/registration.h"
#include "platform/timing.h"

namespace agent {

namespace {

constexpr const char* kNoAdapterCaption = "Dmi Failure";
constexpr const char* kNoAdapterText = "No any ORVA PCI Network Card on this system.\nProgram will terminate.";
constexpr const char* kDriverCaption = "Dmi VXD Failure";
constexpr const char* kDriverText = "Failed on dyovdmi.vxd";
constexpr const char* kDriverRetryText = "Failed to Open ovdmi.vxd";
constexpr const char* kRegisterCaption = "Direct Interface Failure";
constexpr const char* kRegisterText =
    "Failed to register with the Service Provider.\nOVAGENT.EXE will terminate.";

constexpr const char* kBannerFirst = "ORVA OV5120 PCI Fast Ethernet Adapter";
constexpr const char* kBannerSecond = "DMI 2.0 Component Instrumentation";

// Opens the driver; on failure `text` gets the simulated machine's message, when it has one,
// on a line of its own after the box's text.
bool openDriver(std::string& text)
{
    AgentState& s = agentState();
    std::string cause;
    bool opened = false;
    {
        std::lock_guard lock(s.adapterLock);
        opened = OpenInstrumentationDriver(s.driver, s.table, &cause);
    }
    if (!cause.empty()) text += "\n" + cause;
    return opened;
}

bool driverOpen()
{
    AgentState& s = agentState();
    std::lock_guard lock(s.adapterLock);
    return s.driver.valid();
}

// A fatal failure: its box, then the window closes and the program ends with exit status 1.
void fail(ShellPort& port, const char* caption, const std::string& text)
{
    agentState().exitCode = kFatalExitCode;
    port.showStopBox(caption, text);
    port.closeWindow();
}

}  // namespace

void AgentOnCreate(ShellPort& port)
{
    AgentState& s = agentState();
    AdapterTable table;
    if (EnumerateNetAdapters(table) == 0) return fail(port, kNoAdapterCaption, kNoAdapterText);
    {
        std::lock_guard lock(s.adapterLock);
        s.table = table;
    }
    // The driver is open before the component interface is registered, so the first callback
    // finds it.
    if (std::string text = kDriverText; !openDriver(text)) return fail(port, kDriverCaption, text);
    if (RegisterWithServiceProvider() != 0) return port.startRetryTimer(platform::timing().agentRetryTimerMs);
    port.startWatchTimer(platform::timing().agentWatchMs);
}

void AgentOnTimer(ShellPort& port)
{
    AgentState& s = agentState();
    if (RegisterWithServiceProvider() == 0) {
        port.stopRetryTimer();
        if (std::string text = kDriverRetryText; !driverOpen() && !openDriver(text)) {
            return fail(port, kDriverCaption, text);
        }
        port.startWatchTimer(platform::timing().agentWatchMs);
        return;
    }
    if (++s.retryCount < platform::timing().agentRetryCount) return;
    // The timer stops before the box, so no tick comes while it is shown.
    port.stopRetryTimer();
    fail(port, kRegisterCaption, kRegisterText);
}

void AgentOnWatch(ShellPort& port)
{
    AgentState& s = agentState();
    const platform::TimingProfile& t = platform::timing();
    if (RegistrationAnswers()) {
        s.reregisterFailures = 0;
        return port.startWatchTimer(t.agentWatchMs);
    }
    // The registration is lost: what is left of it goes, and a new one is made.
    UnregisterFromServiceProvider();
    if (RegisterWithServiceProvider() == 0) {
        s.reregisterFailures = 0;
        return port.startWatchTimer(t.agentWatchMs);
    }
    std::uint64_t wait = t.agentReregisterFirstMs;
    for (unsigned i = 0; i < s.reregisterFailures && wait < t.agentReregisterMaxMs; ++i) wait *= 2;
    ++s.reregisterFailures;
    port.startWatchTimer(static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, t.agentReregisterMaxMs)));
}

void AgentOnCommand(ShellPort& port, int commandId)
{
    if (commandId == kExitCommandId) port.closeWindow();
}

void AgentOnDestroy(ShellPort& port)
{
    port.stopRetryTimer();
    port.stopWatchTimer();
    // No new callback comes once the registration is withdrawn; the running ones finish before
    // the driver they use is closed.
    UnregisterFromServiceProvider();
    WaitForCallbacksToDrain();
    {
        AgentState& s = agentState();
        std::lock_guard lock(s.adapterLock);
        s.driver.close();
    }
    port.postQuit(agentState().exitCode);
}

std::vector<StatusLine> AgentStatusLines()
{
    const AgentState& s = agentState();
    std::vector<StatusLine> lines{{0, StatusLine::Place::Centre, kBannerFirst},
                                  {1, StatusLine::Place::Centre, kBannerSecond}};
    const bool session = s.managementHandle != 0;
    if (session) {
        lines.push_back({5, StatusLine::Place::Indent, s.description});
        lines.push_back({6, StatusLine::Place::Indent, "DMI Specification = " + s.specLevel});
    }
    if (s.componentId != 0) {
        const int line = session ? 8 : 6;
        char id[40];
        std::snprintf(id, sizeof id, "Component ID = %lu", static_cast<unsigned long>(s.componentId));
        lines.push_back({line, StatusLine::Place::Left, "ORVA MIF:"});
        lines.push_back({line + 1, StatusLine::Place::Indent, id});
    }
    return lines;
}

}  // namespace agent
