// Menu items that have nothing to act on are greyed, and the main window keeps its caption, seen
// through the menus as a tester uses them: Preferences with and without the session's TEL list,
// the browser's expand and collapse commands as its tree fills and empties, and a maximised
// child window under the main window's caption.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

#include "menu_driver.h"
#include "resources/command_ids.h"
#include "system_fixture.h"
#include "workbench/browser_view.h"
#include "workbench/child_frames.h"
#include "workbench/main_frame.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"

namespace workbench::test {
namespace {

const MenuPath kPreferences{QStringLiteral("&Options"), QStringLiteral("&Preferences...")};
const MenuPath kExpandComponent{QStringLiteral("&Database"), QStringLiteral("E&xpand Component")};
const MenuPath kExpandAll{QStringLiteral("&Database"), QStringLiteral("&Expand All")};
const MenuPath kCollapseAll{QStringLiteral("&Database"), QStringLiteral("&Collapse All")};

class MenuItems : public SystemWindows {
protected:
    CMainFrame* main() const { return app_->mainFrame(); }
    bool choose(const MenuPath& path) {
        const bool chosen = chooseMenuItem(main(), path);
        pump();
        return chosen;
    }
    bool enabled(const MenuPath& path) { return menuItemEnabled(main(), path); }
    // The toolbar button of the command after an idle-time pass; false when it is missing.
    bool buttonEnabled(unsigned id) {
        main()->updateToolbarButtons();
        for (QAction* a : main()->toolBar()->actions()) {
            if (actionCommandId(a) == id) return a->isEnabled();
        }
        ADD_FAILURE() << "no toolbar button " << id;
        return false;
    }
    CTestFrame* sessionWindow() const {
        for (QMdiSubWindow* w : main()->mdiArea()->subWindowList()) {
            if (auto* frame = dynamic_cast<CTestFrame*>(w)) return frame;
        }
        return nullptr;
    }
    CBrowserView* activeBrowser() const {
        CChildFrame* frame = main()->activeChildFrame();
        return frame ? dynamic_cast<CBrowserView*>(frame->activeView()) : nullptr;
    }
    void click(CBrowserView* view, const QModelIndex& index) {
        ASSERT_TRUE(index.isValid());
        view->tree()->scrollTo(index);
        QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->tree()->visualRect(index).center());
        pump();
    }
};

TEST_F(MenuItems, PreferencesAreGreyedWhereNoSessionListCanTakeThem) {
    startLinked();
    ASSERT_TRUE(choose({QStringLiteral("&Database"), QStringLiteral("&Service Provider Database")}));
    ASSERT_TRUE(activeBrowser());

    // With the session open, the browser hands Preferences on to the session's TEL list.
    bool opened = false;
    modals_.then([&](QDialog* d) {
        opened = d->windowTitle() == QStringLiteral("Preferences");
        d->reject();
    });
    ASSERT_TRUE(choose(kPreferences));
    ASSERT_TRUE(pumpUntil([&] { return modals_.pending() == 0; }));
    EXPECT_TRUE(opened);

    // The session window closed, nobody takes them: greyed in the browser and the Event Monitor.
    SessionSettings.ConfirmSessionClosure = 0;
    ASSERT_TRUE(sessionWindow());
    sessionWindow()->close();
    pump();
    ASSERT_EQ(sessionWindow(), nullptr);
    ASSERT_TRUE(activeBrowser());
    EXPECT_FALSE(enabled(kPreferences));
    ASSERT_TRUE(choose({QStringLiteral("&Window"), QStringLiteral("&Event Monitor")}));
    ASSERT_TRUE(main()->eventMonitorView());
    EXPECT_FALSE(enabled(kPreferences));

    // A new session brings them back.
    ASSERT_TRUE(choose({QStringLiteral("&File"), QStringLiteral("&New Session\tCtrl+N")}));
    ASSERT_TRUE(sessionWindow());
    main()->activateChildFrame(main()->eventMonitorView()->frame());
    pump();
    EXPECT_TRUE(enabled(kPreferences));
}

TEST_F(MenuItems, ExpandAndCollapseAreGreyedWhileTheTreeHasNothingForThem) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    ASSERT_TRUE(choose({QStringLiteral("&Database"), QStringLiteral("&Service Provider Database")}));
    CBrowserView* view = activeBrowser();
    ASSERT_TRUE(view);

    // Unconnected: an empty tree.
    ASSERT_EQ(view->model()->rowCount(), 0);
    for (const MenuPath& item : {kExpandComponent, kExpandAll, kCollapseAll}) {
        EXPECT_FALSE(enabled(item)) << item.back().toStdString();
    }
    for (unsigned id : {cmd::kExpandComponent, cmd::kExpandAll, cmd::kCollapseAll}) {
        EXPECT_FALSE(buttonEnabled(id)) << id;
    }

    // The system chosen: the first component is selected, nothing is open yet.
    ASSERT_TRUE(choose({QStringLiteral("&Database"), QStringLiteral("C&onnections"), QStringLiteral("lab")}));
    ASSERT_GT(view->model()->rowCount(), 0);
    EXPECT_TRUE(enabled(kExpandComponent));
    EXPECT_TRUE(enabled(kExpandAll));
    EXPECT_FALSE(enabled(kCollapseAll));
    EXPECT_TRUE(buttonEnabled(cmd::kExpandAll));
    EXPECT_FALSE(buttonEnabled(cmd::kCollapseAll));

    ASSERT_TRUE(choose(kExpandComponent));
    const QModelIndex component = view->model()->index(0, 0);
    ASSERT_GT(view->model()->rowCount(component), 0);
    EXPECT_TRUE(enabled(kCollapseAll));
    EXPECT_TRUE(buttonEnabled(cmd::kCollapseAll));

    // An attribute has nothing to expand.
    const QModelIndex group = view->model()->index(0, 0, component);
    ASSERT_GT(view->model()->rowCount(group), 0);
    click(view, view->model()->index(0, 0, group));
    EXPECT_NE(view->model()->nodeData(view->tree()->currentIndex()).attribute, 0u);
    EXPECT_FALSE(enabled(kExpandComponent));
    EXPECT_FALSE(buttonEnabled(cmd::kExpandComponent));
    click(view, group);
    EXPECT_TRUE(enabled(kExpandComponent));

    ASSERT_TRUE(choose(kCollapseAll));
    EXPECT_FALSE(enabled(kCollapseAll));
    EXPECT_TRUE(enabled(kExpandAll));
}

TEST_F(MenuItems, TheCaptionStaysTheProgramsWhileAChildWindowIsMaximised) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    const std::string caption = "Velt Workbench";
    ASSERT_EQ(toBytes(main()->windowTitle()), caption);
    ASSERT_TRUE(sessionWindow());
    sessionWindow()->showMaximized();  // the maximise button of the session window
    pump();
    ASSERT_TRUE(sessionWindow()->isMaximized());
    EXPECT_EQ(toBytes(main()->windowTitle()), caption);

    // A window opened meanwhile opens maximised, and a title that changes is not taken either.
    ASSERT_TRUE(choose({QStringLiteral("&Database"), QStringLiteral("&Service Provider Database")}));
    ASSERT_TRUE(activeBrowser());
    EXPECT_TRUE(main()->activeChildFrame()->isMaximized());
    EXPECT_EQ(toBytes(main()->windowTitle()), caption);
    ASSERT_TRUE(choose({QStringLiteral("&Database"), QStringLiteral("C&onnections"), QStringLiteral("lab")}));
    ASSERT_EQ(toBytes(main()->activeChildFrame()->windowTitle()), "Service Provider DB Browser : lab");
    EXPECT_EQ(toBytes(main()->windowTitle()), caption);

    main()->activeChildFrame()->showNormal();
    pump();
    EXPECT_EQ(toBytes(main()->windowTitle()), caption);
}

}  // namespace
}  // namespace workbench::test
