// Opening the menu bar's popups and clicking their items.
#include "menu_driver.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace workbench::test {
namespace {

std::string shown(const MenuPath& path) {
    std::string out;
    for (const QString& p : path) out += (out.empty() ? "" : " > ") + p.toStdString();
    return out;
}

// The match is exact, '&' and any "\t" shortcut included, and the first hit wins.
QAction* itemWithText(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions) {
        if (!a->isSeparator() && a->text() == text) return a;
    }
    return nullptr;
}

}  // namespace

QAction* openMenuItem(QMainWindow* window, const MenuPath& path) {
    // A null window or empty path gives null without recording a failure; past here path.back() is
    // valid.
    if (!window || path.empty()) return nullptr;
    QList<QAction*> actions = window->menuBar()->actions();
    // Stops one short of the end: three texts open two popups, while a single text is looked up on
    // the menu bar itself.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        QAction* popup = itemWithText(actions, path[i]);
        if (!popup || !popup->menu()) {
            ADD_FAILURE() << "no menu \"" << path[i].toStdString() << "\" on the way to " << shown(path);
            return nullptr;
        }
        // Must come before actions() is read, since handlers of this signal may change the items
        // or their enabled state.
        emit popup->menu()->aboutToShow();  // what dropping it down does
        actions = popup->menu()->actions();
    }
    QAction* item = itemWithText(actions, path.back());
    if (!item) ADD_FAILURE() << "no menu item " << shown(path);
    return item;
}

bool menuItemEnabled(QMainWindow* window, const MenuPath& path) {
    QAction* item = openMenuItem(window, path);
    // A greyed item gives a plain false; a missing one has already recorded its failure in
    // openMenuItem.
    return item && item->isEnabled();
}

bool chooseMenuItem(QMainWindow* window, const MenuPath& path) {
    QAction* item = openMenuItem(window, path);
    if (!item) return false;
    if (!item->isEnabled()) {
        ADD_FAILURE() << "the menu item " << shown(path) << " is greyed";
        return false;
    }
    // Directly connected handlers run inside this call, before true is returned.
    item->trigger();
    return true;
}

}  // namespace workbench::test
