// The split child frame and the three kinds of child window: the session window, the database
// browser and the monitors.
#include "workbench/child_frames.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSplitter>

#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/engine_facade.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_rules.h"
#include "workbench/tel_edits.h"

namespace workbench {
namespace {

// Posted rather than sent, so the main frame handles it from the event loop after the activation
// or close code has returned.
void postToolbarMessage(unsigned toolbarId) {
    if (CMainFrame* main = mainFrame()) {
        QCoreApplication::postEvent(main, new ShellMessageEvent(updateToolbarMessage(), toolbarId, 0));
    }
}

}  // namespace

// ---- split frames --------------------------------------------------------------------------

CSplitFrame::CSplitFrame(ViewKind rightPane) : rightKind_(rightPane) {
    addSplitterFrameCommands(commands_, [this](unsigned) { switchPane(); });
}

bool CSplitFrame::createClient(const ViewFactory& primary) {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    left_ = addView(splitter, primary);
    right_ = left_ ? addView(splitter, viewFactory(rightKind_)) : nullptr;
    if (!left_ || !right_) {
        // Views parented to the splitter are deleted with it, and the CView destructor takes them
        // off the document. The pointers are then cleared so that switchPane finds nothing to
        // switch to.
        delete splitter;
        left_ = right_ = nullptr;
        return false;
    }
    splitter->addWidget(left_);
    splitter->addWidget(right_);
    const int clientWidth = contentsRect().width();
    const auto [leftWidth, rightWidth] = splitPaneWidths(clientWidth);
    splitter->setSizes({leftWidth, rightWidth});
    setWidget(splitter);
    splitter_ = splitter;
    setActiveView(left_);
    return true;
}

void CSplitFrame::switchPane() {
    // When neither pane is active, the left one is chosen.
    CView* next = activeView() == left_ ? right_ : left_;
    if (!next) return;
    setActiveView(next);
    next->setFocus();
}

// ---- session window ------------------------------------------------------------------------

CTestFrame::CTestFrame() : CSplitFrame(ViewKind::TelDetail) {}

void CTestFrame::onActivate(bool active) {
    if (active) postToolbarMessage(3);
    CSplitFrame::onActivate(active);
}

bool CTestFrame::onCloseRequest() {
    if (TelRunGoing()) return false;
    if (SessionSettings.ConfirmSessionClosure &&
        !AskYesNo(this, resources::loadString(resources::sid::kConfirmClosureCaption),
                  resources::loadString(resources::sid::kConfirmClosureText))) {
        return false;
    }
    postToolbarMessage(2);
    return defaultClose();
}

// ---- browser window ------------------------------------------------------------------------

CBrowserFrame::CBrowserFrame() : CSplitFrame(ViewKind::BrowseDetail) {
    QMenu* system = systemMenu();
    if (!system) return;
    connections_ = new QMenu(fromBytes(resources::loadString(resources::sid::kConnectionsPopup)), this);
    QAction* newItem = connections_->addAction(fromBytes(resources::loadString(resources::sid::kNewEllipsis)));
    newItem->setData(cmd::kNewConnection);
    system->addSeparator();
    system->addMenu(connections_);
    // The connection list is rebuilt each time the system menu opens, so it needs no update while
    // closed.
    QObject::connect(system, &QMenu::aboutToShow, this, [this] { refillSystemMenu(); });
    QObject::connect(connections_, &QMenu::triggered, this, [this](QAction* a) {
        const unsigned id = actionCommandId(a);
        // Entries whose id lies outside this range are ignored.
        if (id >= cmd::kNewConnection && id <= 36991) postCommand(id);
    });
}

void CBrowserFrame::refillSystemMenu() {
    if (connections_) FillConnectionMenu(connections_, cmd::kNewConnection);
}

void CBrowserFrame::onActivate(bool active) {
    CSplitFrame::onActivate(active);
    CMainFrame* main = mainFrame();
    if (!active || !main) return;
    CView* view = activeView();
    // The connection is selected only if the browser pane is the active one; with the detail pane
    // active the selection is left alone.
    if (view && view->kind() == ViewKind::Browser) {
        main->SelectConnectionInCombo(view->systemName());
    }
    postToolbarMessage(4);
    main->RefreshConnectionMenus();
}

bool CBrowserFrame::onCloseRequest() {
    // The tree pane lets go of its nodes and of the database changes, whichever pane is active.
    CView* view = leftPane();
    if (view && view->kind() == ViewKind::Browser) view->onFrameClosing();
    return defaultClose();
}

// ---- monitor windows -----------------------------------------------------------------------

CListFrame::CListFrame() = default;

CListFrame::~CListFrame() {
    // Repeats the step of onCloseRequest because a window closed by its document skips that
    // method. The view can still be passed here, since Qt deletes child widgets later, in the
    // QWidget destructor.
    if (CMainFrame* main = mainFrame()) main->ForgetMonitorView(activeView());
}

void CListFrame::onActivate(bool active) {
    if (active) postToolbarMessage(5);
    CChildFrame::onActivate(active);
}

bool CListFrame::onCloseRequest() {
    if (CMainFrame* main = mainFrame()) main->ForgetMonitorView(activeView());
    return defaultClose();
}

}  // namespace workbench
