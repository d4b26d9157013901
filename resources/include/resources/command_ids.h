// Numbered window commands: menu items, toolbar buttons and accelerators share these ids.
#pragma once

namespace cmd {
// These ids are also keys into the string table, where the prompt for 32768 holds the status text
// and tool tip of this command. Changing a number here means changing its entry there, in
// ascending order.
inline constexpr unsigned kSaveReport = 32768;
inline constexpr unsigned kSaveReportAs = 32769;
inline constexpr unsigned kClearMonitor = 32770;
inline constexpr unsigned kPrint = 32771;
inline constexpr unsigned kPrintPreview = 32772;
inline constexpr unsigned kInstall = 32784;
inline constexpr unsigned kUninstall = 32785;
inline constexpr unsigned kSpDatabase = 32786;
inline constexpr unsigned kInternalDatabase = 32787;
inline constexpr unsigned kExpandComponent = 32788;
inline constexpr unsigned kExpandAll = 32789;
inline constexpr unsigned kCollapseAll = 32790;
inline constexpr unsigned kBuildTel = 32800;
inline constexpr unsigned kInsertCmd = 32801;
inline constexpr unsigned kAddCmd = 32802;
inline constexpr unsigned kDeleteCmd = 32803;
inline constexpr unsigned kMoveCmdUp = 32804;
inline constexpr unsigned kMoveCmdDown = 32805;
inline constexpr unsigned kSubmitTel = 32806;
inline constexpr unsigned kAbortTel = 32807;
inline constexpr unsigned kPreferences = 32816;
inline constexpr unsigned kSessionNotes = 32817;
inline constexpr unsigned kEventMonitor = 32820;
inline constexpr unsigned kTestMonitor = 32821;
inline constexpr unsigned kGlossary = 32824;
inline constexpr unsigned kDmtfContact = 32825;
inline constexpr unsigned kLoadConnectionList = 32829;
inline constexpr unsigned kSaveConnectionList = 32831;
inline constexpr unsigned kNewConnection = 36864;       // base of the connection choices
// The range 36865 to 36992 leaves room for 128 connection choices. The string table has a prompt
// for the base 36864 but none for these.
inline constexpr unsigned kConnectionFirst = 36865;
inline constexpr unsigned kConnectionLast = 36992;
// The menus give the base itself to the "All" item. The range ends at 37120, directly below
// kScanComponent, so it cannot grow without moving that id.
inline constexpr unsigned kDisconnectAll = 36993;       // base of the disconnect choices
inline constexpr unsigned kDisconnectLast = 37120;
// Distinct from sid::kScanComponent (24725), which numbers a menu text, not a command.
inline constexpr unsigned kScanComponent = 37121;
inline constexpr unsigned kFileNew = 57600;
inline constexpr unsigned kFileOpen = 57601;
inline constexpr unsigned kFileClose = 57602;
// Shown with Ctrl+S in the session and browser menus; the monitor menus show that shortcut beside
// kSaveReport instead.
inline constexpr unsigned kFileSave = 57603;
inline constexpr unsigned kFileSaveAs = 57604;
// The range 57616 to 57631 holds 16 ids; the string table has prompts for the first four.
inline constexpr unsigned kRecentFirst = 57616;
inline constexpr unsigned kRecentLast = 57631;
inline constexpr unsigned kWindowCascade = 57650;
inline constexpr unsigned kWindowTile = 57651;
inline constexpr unsigned kAbout = 57664;
inline constexpr unsigned kExit = 57665;
inline constexpr unsigned kHelpIndex = 57666;
inline constexpr unsigned kHelpFinder = 57667;
inline constexpr unsigned kHelpUsing = 57668;
inline constexpr unsigned kContextHelp = 57669;
inline constexpr unsigned kHelp = 57670;
inline constexpr unsigned kDefaultHelp = 57671;
inline constexpr unsigned kNextPane = 57680;
inline constexpr unsigned kPrevPane = 57681;
}  // namespace cmd
