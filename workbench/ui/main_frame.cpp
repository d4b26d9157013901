// CMainFrame: its creation, accelerators, the routing of commands and their states, its events
// and closing.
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
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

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
#include "workbench/tel_edits.h"
#include "workbench/toolbar_images.h"
#include "workbench/velt_app.h"

namespace workbench {

using namespace frame_support;

namespace {

// Holds the main window together: it builds the toolbar, status line and shortcuts, and passes
// commands from menus, keys and posted events to the part of the program that handles them. A
// command id is looked up along a chain of command maps taken from the active view, its document,
// its child frame, the application and this frame; handleCommand serves the frame's own entries.
// The same chain answers whether a command is enabled. Closing first asks each document and then
// closes them all. This pointer is set by the constructor and cleared by the destructor, so
// mainFrame() is null outside that span.
CMainFrame* gMainFrame = nullptr;

constexpr int kIdleUpdateMs = 250;
// The base keeps these contexts above any 16-bit command id: command 100 gives 0x10000 + 100 =
// 65636.
constexpr unsigned kHelpCommandBase = 0x10000;  // help context of a command: base + its id

}  // namespace

CMainFrame* mainFrame() { return gMainFrame; }

// Gives 0 for a null action, a submenu, a separator or an action whose data is not a number.
// Callers take 0 as "no command", which also keeps the window list's entries out of the routing.
unsigned actionCommandId(const QAction* action) {
    if (!action || action->menu() || action->isSeparator()) return 0;
    bool ok = false;
    const unsigned id = action->data().toUInt(&ok);
    return ok ? id : 0;
}


// ---- creation ------------------------------------------------------------------------------

CMainFrame::CMainFrame() : browserSink_(this) {
    gMainFrame = this;
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(text(resources::sid::kMainTitle));
    setWindowIcon(resourceIcon(2));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdi_);
    QObject::connect(mdi_, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* w) { onSubWindowActivated(w); });
    // The hooks let the command rules change the menus when they need to. Without an application
    // object the frame gets no commands of its own.
    if (CVeltApp* app = CVeltApp::instance()) {
        MainFrameMenuHooks hooks{[this] { EnsureScanComponentItem(); }, [this] { RefreshConnectionMenus(); }};
        addMainFrameCommands(commands_, *app, [this](unsigned id) { handleCommand(id); }, hooks);
    }
    resize(960, 680);
}

CMainFrame::~CMainFrame() {
    destroying_ = true;
    // The MDI area is a child widget, destroyed only after this body and the frame's members are
    // gone. Its activation signals must be cut here or they could reach a half-destroyed frame.
    QObject::disconnect(mdi_, nullptr, this, nullptr);
    if (!browserViews_.empty()) engine().unsubscribeChannel(2);
    // The filter is installed only during context help, but the window may go while that mode is
    // on; removing a filter that is not installed does nothing.
    if (qApp) qApp->removeEventFilter(this);
    gMainFrame = nullptr;
}

bool CMainFrame::OnCreate() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(16, 15));
    // Qt offers this action in the window's context menu; disabled, it cannot be used to hide the
    // toolbar.
    toolbar_->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    setButtonSet(2);

    idleLabel_ = new QLabel(text(resources::sid::kIdleMessage), this);
    idleLabel_->setObjectName(QStringLiteral("messageLine"));
    statusBar()->addWidget(idleLabel_, 1);
    statusBar()->setSizeGripEnabled(true);

    updateToolbarMessage();
    showMenu(2);
    createAccelerators();

    idleTimer_ = new QTimer(this);
    QObject::connect(idleTimer_, &QTimer::timeout, this, [this] { updateToolbarButtons(); });
    // The buttons are refreshed by polling, four times a second, so code that changes a state need
    // not tell the toolbar.
    idleTimer_->start(kIdleUpdateMs);
    return true;
}

// Turns each table entry into a window shortcut: key "N" with the Ctrl modifier becomes "Ctrl+N",
// and an entry with neither modifier keeps its bare key.
void CMainFrame::createAccelerators() {
    for (const resources::AcceleratorDef& acc : resources::accelerators()) {
        QString keys = QString::fromLatin1(acc.key);
        if (acc.modifier == resources::AccelModifier::Ctrl) keys.prepend(QStringLiteral("Ctrl+"));
        if (acc.modifier == resources::AccelModifier::Shift) keys.prepend(QStringLiteral("Shift+"));
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        const unsigned id = acc.command;
        QObject::connect(shortcut, &QShortcut::activated, this, [this, id] {
            // The state is asked at the moment of the key press, since a shortcut has no disabled
            // look that follows the command.
            if (commandState(id).enabled) routeCommand(id);
        });
    }
}

// ---- routing -------------------------------------------------------------------------------

void CMainFrame::routeCommand(unsigned id) { routeCommandFromFrame(activeChildFrame(), id); }

// Collects the command maps a command may reach. A missing view is replaced by the frame's active
// one, and the document comes from the view first and from the frame only when the view has none.
// Targets that do not exist stay null.
RoutingTargets CMainFrame::targetsFrom(CChildFrame* frame, CView* view) const {
    CVeltApp* app = CVeltApp::instance();
    RoutingTargets t;
    if (frame && !view) view = frame->activeView();
    t.view = view ? &view->commands() : nullptr;
    t.document = view && view->document() ? &view->document()->commands() : nullptr;
    if (!t.document && frame && frame->document()) t.document = &frame->document()->commands();
    t.childFrame = frame ? &frame->commands() : nullptr;
    t.application = app ? &app->commands() : nullptr;
    t.mainFrame = &commands_;
    return t;
}

void CMainFrame::routeCommandFromFrame(CChildFrame* frame, unsigned id) {
    runCommand(routingChain(targetsFrom(frame, nullptr)), id);
}

// Starts from the given view even when another one is active in its frame. The view must not be
// null.
void CMainFrame::routeCommandFromView(CView* view, unsigned id) {
    CChildFrame* frame = view->frame();
    const RoutingTargets t = targetsFrom(frame, view);
    if (!frame) {
        // A view outside any child window: its own targets, then the application and the main frame.
        const std::array<const CommandMap*, 5> chain{t.view, t.document, t.application, t.mainFrame, nullptr};
        runCommand(chain, id);
        return;
    }
    runCommand(routingChain(t), id);
}

// Uses the same targets as routeCommand, so the state shown belongs to the handler that would run.
CommandState CMainFrame::commandState(unsigned id) const {
    return updateCommand(routingChain(targetsFrom(activeChildFrame(), nullptr)), id);
}

// ---- commands of the main frame ------------------------------------------------------------

void CMainFrame::handleCommand(unsigned id) {
    switch (id) {
        case cmd::kEventMonitor: OpenEventMonitor(); break;
        case cmd::kTestMonitor: OpenTestMonitor(); break;
        case cmd::kSpDatabase: OpenDatabaseBrowser(0); break;
        case cmd::kInternalDatabase: OpenDatabaseBrowser(1); break;
        case cmd::kInstall:
            // Set before the install hook runs, and also when no hook is in place.
            engine().setAutoAlignment(1);
            if (installCommand) installCommand();
            break;
        case cmd::kUninstall:
            if (uninstallCommand) uninstallCommand();
            break;
        case cmd::kScanComponent:
            if (scanCommand) scanCommand();
            break;
        case cmd::kWindowCascade: mdi_->cascadeSubWindows(); break;
        case cmd::kWindowTile: mdi_->tileSubWindows(); break;
        case cmd::kHelpFinder:
        case cmd::kDefaultHelp:
        case cmd::kHelp: CVeltApp::showHelp(resources::kHelpContents); break;
        case cmd::kHelpUsing: CVeltApp::showHelp(resources::kHelpUsingHelp); break;
        // Enters the help mode, which lasts until the next mouse press or key press. The filter on
        // the application object sees events for all widgets, and the cursor pushed here is taken
        // off again by eventFilter.
        case cmd::kContextHelp:
            statusBar()->showMessage(text(resources::sid::kHelpModeMessage));
            QApplication::setOverrideCursor(Qt::WhatsThisCursor);
            qApp->installEventFilter(this);
            break;
        default: break;
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) {
        // The mode ends before the help opens, so input to the help window is no longer caught.
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        statusBar()->clearMessage();
        if (e->type() == QEvent::KeyPress) return true;  // any key leaves the help mode
        unsigned context = resources::kHelpContents;
        // Only a toolbar button with a command gets its own page; a press elsewhere, or on a
        // button without a default action, opens the contents.
        if (auto* button = dynamic_cast<QToolButton*>(watched)) {
            if (const unsigned id = actionCommandId(button->defaultAction())) context = kHelpCommandBase + id;
        }
        CVeltApp::showHelp(context);
        // Swallows the press, so asking for help on a button does not also run its command.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- messages and closing ------------------------------------------------------------------

bool CMainFrame::event(QEvent* e) {
    // This check comes first, so an event it holds back reaches neither the command routing nor
    // the message handlers below.
    if (HoldWhileBlocked(this, e)) return true;
    if (e->type() == commandEventType()) {
        routeCommand(static_cast<CommandEvent*>(e)->id());
        return true;
    }
    if (e->type() == shellMessageEventType()) {
        auto* m = static_cast<ShellMessageEvent*>(e);
        if (m->message() == updateToolbarMessage()) {
            OnUpdateToolbar(m->payload().wParam);
        } else if (m->message() == browserUpdateMessage()) {
            // The update is moved out of the event's payload and must not be read from there
            // afterwards.
            OnBrowserUpdate(std::move(m->payload().browserUpdate));
        }
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::changeEvent(QEvent* e) {
    // A maximised child window writes its own title into the main window's caption; the
    // caption stays the program's.
    if (e->type() == QEvent::WindowTitleChange) {
        const QString title = text(resources::sid::kMainTitle);
        // setWindowTitle raises this same event again; the comparison ends the recursion on the
        // second pass.
        if (windowTitle() != title) setWindowTitle(title);
    }
    QMainWindow::changeEvent(e);
}

void CMainFrame::closeEvent(QCloseEvent* e) { OnClose(e); }

void CMainFrame::OnClose(QCloseEvent* e) {
    // Nothing has been asked or closed yet, so a refused close leaves the documents and closing_
    // as they were.
    if (TelRunGoing()) {
        e->ignore();
        return;
    }
    closing_ = true;
    CVeltApp* app = CVeltApp::instance();
    // Documents are asked and closed in this order: sessions, browsers, test monitors, event
    // monitors. Without an application the four entries are null and are skipped.
    const std::array<CDocTemplate*, 4> templates =
        app ? std::array<CDocTemplate*, 4>{app->sessionTemplate(), app->browserTemplate(),
                                           app->testMonitorTemplate(), app->eventMonitorTemplate()}
            : std::array<CDocTemplate*, 4>{};
    for (CDocTemplate* tmpl : templates) {
        if (!tmpl) continue;
        const std::vector<CDocument*> docs = tmpl->documents();
        for (CDocument* doc : docs) {
            // All documents are asked before one is closed. If the third refuses, the first two
            // are still open and closing_ is taken back.
            if (!doc->saveModified()) {
                closing_ = false;
                e->ignore();
                return;
            }
        }
    }
    for (CDocTemplate* tmpl : templates) {
        if (!tmpl) continue;
        // Works on a copy of the list, because closing a document may take it out of its
        // template's own list.
        const std::vector<CDocument*> docs = tmpl->documents();
        for (CDocument* doc : docs) doc->onCloseDocument();
    }
    if (idleTimer_) idleTimer_->stop();
    HelpWindow::hideIfOpen();
    e->accept();
    QCoreApplication::quit();
}

}  // namespace workbench
