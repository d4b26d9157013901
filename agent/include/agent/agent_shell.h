// The life of the agent's one window, independent of the window system: what it does when it is
// created, at each tick of its retry timer, on its exit command and when it is destroyed, and
// the lines its status paints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace agent {

inline constexpr int kRetryTimerId = 222;
inline constexpr int kExitCommandId = 102;
// The exit status after a failure that ends the program (a box said why).
inline constexpr int kFatalExitCode = 1;

inline constexpr const char* kWindowClassName = "ovdmi";
inline constexpr const char* kWindowTitle = "ORVA Dmi 2.0";
inline constexpr const char* kInstanceName = "ovdmi";

// What the window offers its life.
class ShellPort {
public:
    virtual ~ShellPort() = default;
    // A box with a stop icon and an OK button; returns when it is answered.
    virtual void showStopBox(std::string_view caption, std::string_view text) = 0;
    virtual void startRetryTimer(std::uint32_t periodMs) = 0;
    virtual void stopRetryTimer() = 0;
    // The watch of a registered agent: one tick after the period (AgentOnWatch); starting it
    // again replaces the period.
    virtual void startWatchTimer(std::uint32_t periodMs) = 0;
    virtual void stopWatchTimer() = 0;
    // The window closes, which destroys it (AgentOnDestroy follows).
    virtual void closeWindow() = 0;
    virtual void postQuit(int code) = 0;
};

void AgentOnCreate(ShellPort& port);
void AgentOnTimer(ShellPort& port);
// The watch's tick: while the Service Provider still calls the agent for its component, the
// watch goes on; when it does not (it restarted, or is gone), the agent registers again, and
// after each failed attempt waits twice as long as before, from agentReregisterFirstMs up to
// agentReregisterMaxMs, without ever giving up.
void AgentOnWatch(ShellPort& port);
void AgentOnCommand(ShellPort& port, int commandId);
void AgentOnDestroy(ShellPort& port);

// One line of the status: line n stands n line heights from the top.
struct StatusLine {
    enum class Place { Centre, Left, Indent };
    int line = 0;
    Place place = Place::Left;
    std::string text;
};
std::vector<StatusLine> AgentStatusLines();

}  // namespace agent
