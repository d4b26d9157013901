// CMainFrame's menus: built for each menu resource, their item states, the recent files, the
// window list and the connection menus.
#include "workbench/main_frame.h"

#include "main_frame_support.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <vector>

#include "platform/paths.h"
#include "resources/command_ids.h"
#include "resources/help_pages.h"
#include "resources/menus.h"
#include "resources/string_table.h"
#include "resources/toolbars.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/engine_facade.h"
#include "workbench/please_wait.h"
#include "workbench/shell_dialogs.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_rules.h"
#include "workbench/toolbar_images.h"
#include "workbench/velt_app.h"

namespace workbench {

using namespace frame_support;

// Builds each menu bar once from its resource, keeps it for reuse and brings its contents up to
// date when a popup is about to open. Opening a popup runs updateMenuItems, which refills the
// recent files or the window list and then sets each command's state; choosing an item sends its
// id through routeCommand. Popups that change at run time are found by their text, so the texts in
// the menu resources and the string table must agree. The connection popups and the scan item are
// changed only in the bar now shown.
QMenu* FindSubMenuByText(const std::vector<QMenu*>& menuBar, const QString& wanted) {
    for (QMenu* m : menuBar) {
        if (m->title().left(255) == wanted) return m;
    }
    return nullptr;
}

// Looks at the direct items only, not inside nested popups. The text is compared with its "&"
// marks, up to 255 characters.
QMenu* FindSubMenuByText(QMenu* menu, const QString& wanted) {
    if (!menu) return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->menu() && a->text().left(255) == wanted) return a->menu();
    }
    return nullptr;
}

// Replaces everything after the first item with one item per connection, numbered by list
// position. With baseId 100 the first connection gets 101 and the second 102, so the ids are valid
// only until the list changes.
void FillConnectionMenu(QMenu* menu, unsigned baseId) {
    if (!menu) return;
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // Only actions the menu owns are deleted; an action with another parent is merely taken
        // out, as its owner will delete it.
        if (actions[i]->parent() == menu) delete actions[i];
    }
    CVeltApp* app = CVeltApp::instance();
    if (!app) return;
    unsigned id = baseId;
    for (const ConnectionEntry& entry : app->connections().entries()) {
        QAction* a = menu->addAction(fromBytes(connectionName(entry)));
        setCommand(a, ++id);
    }
}

// Posts instead of calling, so the command runs later from the event loop, and Qt then owns the
// event. Only the first CVeltDoc counts: if it has no TelList view, nothing is posted and no other
// document is tried.
void PostToTelListForm(unsigned id) {
    CVeltApp* app = CVeltApp::instance();
    if (!app || !app->sessionTemplate()) return;
    for (CDocument* doc : app->sessionTemplate()->documents()) {
        if (!dynamic_cast<CVeltDoc*>(doc)) continue;
        if (CView* view = doc->firstViewOfKind(ViewKind::TelList)) {
            QCoreApplication::postEvent(view, new CommandEvent(id));
        }
        return;
    }
}

// ---- menus ---------------------------------------------------------------------------------

const std::vector<QMenu*>& CMainFrame::currentMenu() const {
    // The result is a reference, so an unknown menu id needs an empty list that outlives the call.
    static const std::vector<QMenu*> kNone;
    auto it = menus_.find(currentMenuId_);
    return it == menus_.end() ? kNone : it->second;
}

std::vector<QMenu*> CMainFrame::buildMenu(unsigned menuId) {
    std::vector<QMenu*> bar;
    // A std::function because it calls itself for nested popups. It is captured by reference and
    // used only during this call, whereas the aboutToShow handler lives on and therefore holds
    // copies of its pointers.
    std::function<void(QMenu*, const std::vector<resources::MenuItemDef>&)> fill =
        [&](QMenu* menu, const std::vector<resources::MenuItemDef>& items) {
            QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenuItems(menu); });
            for (const resources::MenuItemDef& item : items) {
                if (item.isSeparator()) {
                    menu->addSeparator();
                } else if (item.isPopup()) {
                    QMenu* sub = menu->addMenu(fromBytes(item.text));
                    fill(sub, item.popup);
                } else {
                    setCommand(menu->addAction(fromBytes(item.text)), item.id);
                }
            }
        };
    for (const resources::MenuItemDef& top : resources::menuResource(menuId)) {
        auto* popup = new QMenu(fromBytes(top.text), this);
        fill(popup, top.popup);
        // Actions of submenus reach this signal of their top-level popup too.
        QObject::connect(popup, &QMenu::triggered, this, [this](QAction* a) {
            // Entries of the window list carry no id, so they give 0 here and are left to their
            // own handlers.
            if (const unsigned id = actionCommandId(a)) routeCommand(id);
        });
        bar.push_back(popup);
    }
    return bar;
}

void CMainFrame::showMenu(unsigned menuId) {
    // The check for an empty bar lets the first call through even if currentMenuId_ already has
    // the wanted value.
    if (menuId == currentMenuId_ && menuBar()->actions().size() > 0) return;
    if (menus_.find(menuId) == menus_.end()) menus_[menuId] = buildMenu(menuId);
    // Clearing takes the popups off the bar without deleting them: they belong to the main window
    // and stay in menus_ for the next switch.
    menuBar()->clear();
    for (QMenu* popup : menus_[menuId]) menuBar()->addMenu(popup);
    currentMenuId_ = menuId;
}

void CMainFrame::updateMenuItems(QMenu* menu) {
    if (!menu) return;
    // Both lists are refilled before the items are collected below, so that new entries get their
    // state as well. The titles must match exactly, "&" included.
    if (menu->title() == QStringLiteral("&File")) fillRecentFiles(menu);
    if (menu->title() == QStringLiteral("&Window")) fillWindowList(menu);
    // An update rule may refill this very popup (36864 refills the connection popups, and a
    // browser's "C&onnections" popup holds 36864 itself): items it removed are passed over.
    const QList<QAction*> items = menu->actions();
    std::vector<QPointer<QAction>> guarded(items.begin(), items.end());
    for (const QPointer<QAction>& a : guarded) {
        if (!a) continue;
        if (const unsigned id = actionCommandId(a)) {
            applyState(a, commandState(id));
        }
    }
}

// Rebuilds the entries around one lasting item, which marks their place in the menu. With three
// files it shows the first, and the other two are inserted after it with ids kRecentFirst + 1 and
// kRecentFirst + 2.
void CMainFrame::fillRecentFiles(QMenu* fileMenu) {
    QAction* placeholder = nullptr;
    for (QAction* a : fileMenu->actions()) {
        const unsigned id = actionCommandId(a);
        if (id < cmd::kRecentFirst || id > cmd::kRecentLast) continue;
        // The first item in the id range is kept even when the list is empty; without it the next
        // refill would find no place and stop.
        if (!placeholder) {
            placeholder = a;
        } else {
            fileMenu->removeAction(a);
            delete a;
        }
    }
    CVeltApp* app = CVeltApp::instance();
    if (!placeholder || !app) return;
    const RecentFileList& recent = app->recentFiles();
    if (recent.entries().empty()) {
        placeholder->setText(QStringLiteral("Recent File"));
        return;
    }
    placeholder->setText(fromBytes(recent.menuText(0)));
    const QList<QAction*> all = fileMenu->actions();
    const qsizetype at = all.indexOf(placeholder);
    // Each new item goes in front of this same action, which keeps the files in order. When the
    // placeholder is last, the null pointer makes insertAction append.
    QAction* before = at + 1 < all.size() ? all[at + 1] : nullptr;
    for (std::size_t i = 1; i < recent.entries().size(); ++i) {
        auto* a = new QAction(fromBytes(recent.menuText(i)), fileMenu);
        setCommand(a, cmd::kRecentFirst + static_cast<unsigned>(i));
        fileMenu->insertAction(before, a);
    }
}

void CMainFrame::fillWindowList(QMenu* windowMenu) {
    for (QAction* a : windowMenu->actions()) {
        // The property marks what an earlier refill added, the separator included, so the menu's
        // fixed items stay.
        if (a->property("windowList").toBool()) {
            windowMenu->removeAction(a);
            delete a;
        }
    }
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty()) return;
    QAction* sep = windowMenu->addSeparator();
    sep->setProperty("windowList", true);
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        QAction* a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(w == mdi_->currentSubWindow());
        // The window may be closed while its entry still exists; the guarded pointer is then null
        // and the click does nothing.
        QPointer<QMdiSubWindow> target(w);
        QObject::connect(a, &QAction::triggered, this, [this, target] {
            if (target) mdi_->setActiveSubWindow(target);
        });
    }
}

static QMenu* mainMenuDatabasePopup(const std::vector<QMenu*>& menu) {
    return FindSubMenuByText(menu, text(resources::sid::kDatabasePopup));
}

// Refills both connection popups of the current bar, and skips one that the bar does not have.
// Their ids start after kNewConnection and kDisconnectAll, so the same connection has a different
// id in each.
void CMainFrame::RefreshConnectionMenus() {
    QMenu* database = mainMenuDatabasePopup(currentMenu());
    if (!database) return;
    if (QMenu* c = FindSubMenuByText(database, text(resources::sid::kConnectionsPopup))) {
        FillConnectionMenu(c, cmd::kNewConnection);
    }
    if (QMenu* d = FindSubMenuByText(database, text(resources::sid::kDisconnectPopup))) {
        FillConnectionMenu(d, cmd::kDisconnectAll);
    }
}

// May be called repeatedly: the item is looked for by its id first, so neither it nor its
// separator is added twice. Each bar has its own database popup and gets the item when it is the
// current one.
void CMainFrame::EnsureScanComponentItem() {
    QMenu* database = mainMenuDatabasePopup(currentMenu());
    if (!database) return;
    for (QAction* a : database->actions()) {
        if (actionCommandId(a) == cmd::kScanComponent) return;
    }
    database->addSeparator();
    setCommand(database->addAction(text(resources::sid::kScanComponent)), cmd::kScanComponent);
}

}  // namespace workbench
