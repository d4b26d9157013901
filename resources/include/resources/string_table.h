// The workbench's user-visible texts, looked up by number.
#pragma once

#include <string>
#include <string_view>

namespace resources {

// The text of a string id; empty when the table has no such id.
std::string_view loadString(unsigned id);

// True when the table holds the id.
bool hasString(unsigned id);

// The text with "%1" replaced by the argument (every occurrence).
std::string formatString(unsigned id, std::string_view arg1);

// Part of a command prompt: the status-line text (before the line break) or the tool tip
// (after it; empty when the prompt has none).
std::string_view promptStatusText(unsigned commandId);
std::string_view promptToolTip(unsigned commandId);

// String ids used by name across the workbench.
namespace sid {
inline constexpr unsigned kMainTitle = 2;
inline constexpr unsigned kShutdownInProgress = 24576;
inline constexpr unsigned kWaitingForCleanup = 24577;
inline constexpr unsigned kClosingEngine = 24578;
inline constexpr unsigned kConfirmRequestCaption = 24608;
inline constexpr unsigned kReplaceTelQuestion = 24609;
inline constexpr unsigned kAbortRunningQuestion = 24614;
inline constexpr unsigned kNoTelToProcess = 24615;
inline constexpr unsigned kInvalidRequest = 24616;
inline constexpr unsigned kAbortWaitText = 24618;
inline constexpr unsigned kAboutProduct = 24619;
inline constexpr unsigned kAboutEngineVersion = 24620;
inline constexpr unsigned kAboutVeltVersion = 24621;
inline constexpr unsigned kConfirmClosureText = 24623;
inline constexpr unsigned kConfirmClosureCaption = 24624;
inline constexpr unsigned kEngineErrorCaption = 24625;
inline constexpr unsigned kOutOfMemoryCaption = 24626;
inline constexpr unsigned kOutOfMemoryText = 24628;
inline constexpr unsigned kDefaultLogName = 24629;
inline constexpr unsigned kTelExtension = 24630;
inline constexpr unsigned kLogExtension = 24631;
inline constexpr unsigned kStartupFailed = 24636;
inline constexpr unsigned kNotNumeric = 24638;
inline constexpr unsigned kNotHexadecimal = 24639;
inline constexpr unsigned kLogFileFilter = 24642;
inline constexpr unsigned kLogFileTitle = 24647;
inline constexpr unsigned kTelManagerTitle = 24690;
inline constexpr unsigned kAbortWaitCaption = 24696;
inline constexpr unsigned kNewEllipsis = 24721;
inline constexpr unsigned kConnectionsPopup = 24722;
inline constexpr unsigned kDatabasePopup = 24723;
inline constexpr unsigned kDisconnectPopup = 24724;
inline constexpr unsigned kScanComponent = 24725;
inline constexpr unsigned kProgressUpdateMsg = 24768;
inline constexpr unsigned kTelCompletedMsg = 24769;
inline constexpr unsigned kUpdateToolbarMsg = 24770;
inline constexpr unsigned kBrowserUpdateMsg = 24771;
inline constexpr unsigned kComboNew = 24784;
inline constexpr unsigned kSessionNotesCaption = 24800;
inline constexpr unsigned kSessionFileErrorCaption = 24801;
inline constexpr unsigned kUnknownRevisionText = 24802;
inline constexpr unsigned kComponentsMissingCaption = 24803;
inline constexpr unsigned kComponentsMissingText = 24804;
inline constexpr unsigned kSettingsSection = 24805;
inline constexpr unsigned kAutoConnListEntry = 24806;
inline constexpr unsigned kDataFileLocationEntry = 24807;
inline constexpr unsigned kDefaultConnectionList = 24808;
inline constexpr unsigned kIdleMessage = 57345;
inline constexpr unsigned kHelpModeMessage = 57346;
inline constexpr unsigned kUntitled = 61443;
inline constexpr unsigned kSaveChangesPrompt = 61699;
}  // namespace sid

}  // namespace resources
