// The workbench's menus as a tester uses them: each popup along a path is opened (its update
// rules run, as when it drops down) before the item at the end is looked at or clicked. Paths
// are the menus' own texts, with their '&' and any "\t" shortcut ("&File", "&Save Report\tCtrl+S").
#pragma once

#include <QString>
#include <vector>

class QAction;
class QMainWindow;

namespace workbench::test {

using MenuPath = std::vector<QString>;

// The item at the end of the path after opening the popups before it; null (with a failure)
// when a popup or the item is missing.
QAction* openMenuItem(QMainWindow* window, const MenuPath& path);

// Whether the item is enabled once its popups are open; false when it is missing.
bool menuItemEnabled(QMainWindow* window, const MenuPath& path);

// Clicks the item once its popups are open; false (with a failure) when it is missing or greyed.
bool chooseMenuItem(QMainWindow* window, const MenuPath& path);

}  // namespace workbench::test
