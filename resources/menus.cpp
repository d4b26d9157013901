// The items of the main window's menus, for each menu resource.
#include "resources/menus.h"

#include "resources/command_ids.h"

namespace resources {
namespace {

MenuItemDef item(std::string_view text, unsigned id) { return MenuItemDef{text, id, {}}; }
// Relies on the defaults: id 0, no text and no popup are together what isSeparator() tests for.
MenuItemDef separator() { return MenuItemDef{}; }
// The id is 0 because a popup carries no command. The list must not be empty, since isPopup()
// judges by its contents alone.
MenuItemDef popup(std::string_view text, std::vector<MenuItemDef> items) {
    return MenuItemDef{text, 0, std::move(items)};
}

// A change to one of these shared items reaches the menus that use it. The part after the tab is
// just the shortcut's label; the accelerator table is defined separately.
const MenuItemDef kNewSession = item("&New Session\tCtrl+N", cmd::kFileNew);
const MenuItemDef kOpenSession = item("&Open Previous Session...\tCtrl+O", cmd::kFileOpen);
// A single item with the first id of the recent-file range; the ids after it up to kRecentLast
// have no item in these menus.
const MenuItemDef kRecentFile = item("Recent File", cmd::kRecentFirst);
const MenuItemDef kExit = item("E&xit", cmd::kExit);
const MenuItemDef kCascade = item("&Cascade", cmd::kWindowCascade);
const MenuItemDef kTile = item("&Tile", cmd::kWindowTile);
const MenuItemDef kEventMonitor = item("&Event Monitor", cmd::kEventMonitor);
const MenuItemDef kTestMonitor = item("Test &Monitor", cmd::kTestMonitor);
const MenuItemDef kSpDatabase = item("&Service Provider Database", cmd::kSpDatabase);
const MenuItemDef kInternalDatabase = item("&VELT Internal Database", cmd::kInternalDatabase);
const MenuItemDef kLoadList = item("&Load Connection List...", cmd::kLoadConnectionList);
const MenuItemDef kSaveList = item("S&ave Connection List...", cmd::kSaveConnectionList);
const MenuItemDef kInstall = item("&Install...", cmd::kInstall);
const MenuItemDef kUninstall = item("&Uninstall...", cmd::kUninstall);
const MenuItemDef kBuildTel = item("&Build New Test List...", cmd::kBuildTel);
const MenuItemDef kSubmitTel = item("&Submit Test List...", cmd::kSubmitTel);
const MenuItemDef kAbortTel = item("&Abort Current Test", cmd::kAbortTel);
const MenuItemDef kPreferences = item("&Preferences...", cmd::kPreferences);

// Holds one fixed item, whose command is the base of the disconnect range.
MenuItemDef disconnectPopup() { return popup("Disconnect S&ystem", {item("All", cmd::kDisconnectAll)}); }

MenuItemDef helpPopup() {
    return popup("&Help", {item("&Help Topics", cmd::kHelpFinder), item("&Glossary", cmd::kGlossary),
                           item("DMTF &Contact Info...", cmd::kDmtfContact),
                           item("&Using Help", cmd::kHelpUsing), separator(),
                           item("&About VELT...", cmd::kAbout)});
}

// The menu bar shown without a child window passes false and leaves out the Test Monitor item; the
// others pass true.
MenuItemDef windowPopup(bool withTestMonitor) {
    std::vector<MenuItemDef> items{kCascade, kTile, separator(), kEventMonitor};
    if (withTestMonitor) items.push_back(kTestMonitor);
    return popup("&Window", std::move(items));
}

MenuItemDef testsPopupShort() { return popup("&Tests", {kBuildTel, separator(), kSubmitTel, kAbortTel}); }

std::vector<MenuItemDef> noChildMenu() {
    return {popup("&File", {kNewSession, kOpenSession, separator(), kRecentFile, separator(), kExit}),
            windowPopup(false), helpPopup()};
}

// The order of the popups matters beyond display: browserMenu() replaces entries 1, 2 and 3 by
// position, so Database, Tests and Options must stay there.
std::vector<MenuItemDef> sessionMenu() {
    return {
        popup("&File", {kNewSession, kOpenSession, item("&Close Current Session", cmd::kFileClose),
                        item("&Save Current Session\tCtrl+S", cmd::kFileSave),
                        item("Save Current Session &As...", cmd::kFileSaveAs), separator(), kRecentFile,
                        separator(), kExit}),
        popup("&Database", {kSpDatabase, kInternalDatabase, separator(),
                            item("&New Connection", cmd::kNewConnection), kLoadList, kSaveList,
                            disconnectPopup(), separator(), kInstall, kUninstall}),
        popup("&Tests", {kBuildTel, separator(), item("&Insert New Cmd...\tINS", cmd::kInsertCmd),
                         item("Add &New Cmd...", cmd::kAddCmd), item("D&elete Cmd\tDEL", cmd::kDeleteCmd),
                         item("Move Cmd &Up", cmd::kMoveCmdUp), item("Move Cmd &Down", cmd::kMoveCmdDown),
                         separator(), kSubmitTel, kAbortTel}),
        popup("&Options", {kPreferences, item("Session &Notes...", cmd::kSessionNotes)}),
        windowPopup(true),
        helpPopup(),
    };
}

std::vector<MenuItemDef> browserMenu() {
    // Starts from a copy of the session menu, so File, Window and Help stay the same in both, and
    // a change to them there shows up here too.
    std::vector<MenuItemDef> menu = sessionMenu();
    // Differs from the session version in offering kNewConnection inside a Connections popup and
    // in adding the expand and collapse commands.
    menu[1] = popup("&Database",
                    {kSpDatabase, kInternalDatabase, separator(),
                     popup("C&onnections", {item("New...", cmd::kNewConnection)}), kLoadList, kSaveList,
                     disconnectPopup(), separator(), kInstall, kUninstall, separator(),
                     item("E&xpand Component", cmd::kExpandComponent), item("&Expand All", cmd::kExpandAll),
                     item("&Collapse All", cmd::kCollapseAll)});
    menu[2] = testsPopupShort();
    menu[3] = popup("&Options", {kPreferences});
    return menu;
}

// Serves two resource ids. Its File menu saves, clears and prints the monitor's report instead of
// handling session files, and its Database menu has no connection commands.
std::vector<MenuItemDef> monitorMenu() {
    return {
        popup("&File", {kNewSession, separator(), item("&Save Report\tCtrl+S", cmd::kSaveReport),
                        item("Save Report &As...", cmd::kSaveReportAs), separator(),
                        item("&Clear Monitor Window", cmd::kClearMonitor), separator(),
                        item("&Print", cmd::kPrint), item("Print Pre&view", cmd::kPrintPreview), separator(),
                        kExit}),
        popup("&Database", {kSpDatabase, kInternalDatabase, separator(), kInstall, kUninstall}),
        testsPopupShort(),
        popup("&Options", {kPreferences}),
        windowPopup(true),
        helpPopup(),
    };
}

}  // namespace

const std::vector<MenuItemDef>& menuResource(unsigned id) {
    // Built once, on the first call, and kept until the program ends, so returned references stay
    // valid. That call copies the namespace-level items above, so it must not come from another
    // source file's static initialisers, which may run before those items exist.
    static const std::vector<MenuItemDef> kMenus[] = {noChildMenu(), sessionMenu(), browserMenu(),
                                                      monitorMenu(), monitorMenu()};
    static const std::vector<MenuItemDef> kNone;
    // Ids 2 to 6 map to positions 0 to 4; id 4, for example, gives kMenus[2], the browser menu.
    // The range test comes first because id is unsigned and 1 - 2 would wrap to a huge index.
    return (id >= 2 && id <= 6) ? kMenus[id - 2] : kNone;
}

}  // namespace resources
