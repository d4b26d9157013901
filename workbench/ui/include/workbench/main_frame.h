// CMainFrame: the workbench's main window with its multiple-document area, one toolbar whose
// button set follows the active child window, the status line and the connection combo.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workbench/command_router.h"
#include "workbench/qt_channel_sink.h"

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QTimer;

namespace workbench {

class CChildFrame;
class CView;
class BrowserUpdate;

class CMainFrame : public QMainWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The creation steps (toolbar, status line, toolbar message); false fails the start-up.
    bool OnCreate();

    QMdiArea* mdiArea() const { return mdi_; }
    QToolBar* toolBar() const { return toolbar_; }
    QLabel* messageLine() const { return idleLabel_; }
    QComboBox* connectionCombo() const { return combo_; }
    unsigned currentToolbarId() const { return currentToolbarId_; }
    unsigned currentMenuId() const { return currentMenuId_; }
    // The popups of the menu bar now shown.
    const std::vector<QMenu*>& currentMenu() const;
    bool closingFlag() const { return closing_; }
    const CommandMap& commands() const { return commands_; }

    void addChildFrame(CChildFrame* frame);
    void removeChildFrame(CChildFrame* frame);
    void activateChildFrame(CChildFrame* frame);
    // The child window that commands go to (null when none is open).
    CChildFrame* activeChildFrame() const;

    // Command routing from the active window, from a given frame and from a given view.
    void routeCommand(unsigned id);
    void routeCommandFromFrame(CChildFrame* frame, unsigned id);
    void routeCommandFromView(CView* view, unsigned id);
    CommandState commandState(unsigned id) const;
    // One idle-time pass over the toolbar buttons.
    void updateToolbarButtons();
    // Applies the update rules to the items of a popup (as when it opens).
    void updateMenuItems(QMenu* menu);

    // Switches the button set; -1 when the combo could not be made.
    int OnUpdateToolbar(unsigned toolbarId);
    void OnBrowserUpdate(std::unique_ptr<BrowserUpdate> record);

    unsigned FillConnectionCombo(int index);
    void SelectConnectionInCombo(const std::string& systemName);
    void RegisterBrowserView(CView* view);
    void UnregisterBrowserView(CView* view);
    const std::vector<CView*>& browserViews() const { return browserViews_; }
    void ForgetMonitorView(CView* view);
    CView* testMonitorView() const { return testMonitorView_; }
    CView* eventMonitorView() const { return eventMonitorView_; }
    void OpenDatabaseBrowser(int databaseKind);
    void OpenEventMonitor();
    void OpenTestMonitor();
    // Refills "C&onnections" and "Disconnect S&ystem" of the current menu.
    void RefreshConnectionMenus();
    void EnsureScanComponentItem();

    // Hooks for the install, uninstall and scan dialogs.
    std::function<void()> installCommand, uninstallCommand, scanCommand;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnClose(QCloseEvent* e);
    // The command targets seen from a child window (and one of its views; null: its active one).
    RoutingTargets targetsFrom(CChildFrame* frame, CView* view) const;
    void onSubWindowActivated(QMdiSubWindow* window);
    void showMenu(unsigned menuId);
    std::vector<QMenu*> buildMenu(unsigned menuId);
    void setButtonSet(unsigned toolbarId);
    void handleCommand(unsigned id);
    void fillRecentFiles(QMenu* fileMenu);
    void fillWindowList(QMenu* windowMenu);
    void createAccelerators();

    QMdiArea* mdi_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* idleLabel_ = nullptr;
    QComboBox* combo_ = nullptr;
    QTimer* idleTimer_ = nullptr;
    int comboIndex_ = 0;
    bool closing_ = false;
    bool destroying_ = false;
    unsigned currentToolbarId_ = 0;
    unsigned currentMenuId_ = 0;
    std::map<unsigned, std::vector<QMenu*>> menus_;
    std::vector<CView*> browserViews_;
    CView* testMonitorView_ = nullptr;
    CView* eventMonitorView_ = nullptr;
    QPointer<CChildFrame> lastActive_;
    CommandMap commands_;
    QtChannelSink browserSink_;
};

// The one main window (null before it is created and after it is gone).
CMainFrame* mainFrame();

// Menu helpers shared by the windows.
QMenu* FindSubMenuByText(const std::vector<QMenu*>& menuBar, const QString& text);
QMenu* FindSubMenuByText(QMenu* menu, const QString& text);
void FillConnectionMenu(QMenu* menu, unsigned baseId);
// Posts the command to the session's TEL list view; nothing when there is none.
void PostToTelListForm(unsigned id);
// The command id an action stands for (0 for separators and popups).
unsigned actionCommandId(const QAction* action);

}  // namespace workbench
