// CMainFrame's child windows: adding, activating and removing them, the monitors and database
// browsers it opens, and the browser updates it hands on.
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
#include "workbench/browser_view.h"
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

namespace {

// A new document of the template (none: nothing) in a new frame of its own, shown and active;
// the frame, or null when the document or the frame could not be made (the document then goes).
CChildFrame* openNewDocumentFrame(CDocTemplate* tmpl) {
    if (!tmpl) return nullptr;
    CDocument* doc = tmpl->createDocument();
    if (!doc) return nullptr;
    CChildFrame* frame = tmpl->createNewFrame(doc);
    if (!frame) {
        delete doc;
        return nullptr;
    }
    doc->onNewDocument();
    tmpl->initialUpdateFrame(frame, doc, true);
    return frame;
}

}  // namespace

// ---- child windows -------------------------------------------------------------------------

void CMainFrame::addChildFrame(CChildFrame* frame) {
    mdi_->addSubWindow(frame);
    const QSize area = mdi_->viewport()->size();
    frame->resize(std::max(420, area.width() * 3 / 4), std::max(300, area.height() * 3 / 4));
    QObject::connect(frame, &QObject::destroyed, this, [this] {
        // destroyed is sent from within the frame's destruction. The zero timer waits until that
        // is finished before asking for the current window, and drops the call if the main window
        // is gone by then.
        QTimer::singleShot(0, this, [this] { onSubWindowActivated(mdi_->currentSubWindow()); });
    });
}

// QMdiArea only detaches the window and clears its parent; it does not delete it, so ownership
// goes back to the caller.
void CMainFrame::removeChildFrame(CChildFrame* frame) { mdi_->removeSubWindow(frame); }

void CMainFrame::activateChildFrame(CChildFrame* frame) {
    if (!frame) return;
    if (frame->isMinimized()) frame->showNormal();
    mdi_->setActiveSubWindow(frame);
    // Offscreen or without focus the area may not report the change: make it known here.
    onSubWindowActivated(frame);
}

// Asks for the current rather than the active window, so there is still an answer while the
// program is not in front. A hidden frame counts as none.
CChildFrame* CMainFrame::activeChildFrame() const {
    auto* frame = dynamic_cast<CChildFrame*>(mdi_->currentSubWindow());
    if (frame && !frame->isVisible()) return nullptr;
    return frame;
}

// May be called twice for one change, by the area's signal and by activateChildFrame. The second
// call finds the menu already shown and the frame equal to lastActive_, so nothing is repeated.
void CMainFrame::onSubWindowActivated(QMdiSubWindow* window) {
    if (destroying_) return;
    auto* frame = dynamic_cast<CChildFrame*>(window);
    if (frame && !frame->isVisible()) frame = nullptr;
    if (frame) {
        // The class library's activation (the menu of the window's kind) comes first.
        if (frame->docTemplate()) showMenu(frame->docTemplate()->id());
        if (frame != lastActive_.data()) {
            if (lastActive_) lastActive_->onActivate(false);
            // Set before onActivate(true), so a nested activation of the same frame does not
            // notify it again. The old frame hears of its loss first.
            lastActive_ = frame;
            if (frame->docTemplate()) frame->setWindowIcon(resourceIcon(frame->docTemplate()->id()));
            frame->onActivate(true);
        }
        return;
    }
    bool anyOpen = false;
    // A null window does not prove that all are closed. Menu 2 comes back only when no child
    // window is visible; otherwise the last active frame keeps its role.
    for (QMdiSubWindow* w : mdi_->subWindowList()) anyOpen = anyOpen || w->isVisible();
    if (!anyOpen) {
        lastActive_ = nullptr;
        showMenu(2);
    }
}

void CMainFrame::OpenEventMonitor() {
    if (eventMonitorView_) {
        activateChildFrame(eventMonitorView_->frame());
        return;
    }
    CVeltApp* app = CVeltApp::instance();
    if (CChildFrame* frame = openNewDocumentFrame(app ? app->eventMonitorTemplate() : nullptr)) {
        eventMonitorView_ = frame->activeView();
    }
}

void CMainFrame::OpenTestMonitor() {
    if (testMonitorView_) {
        activateChildFrame(testMonitorView_->frame());
        return;
    }
    CVeltApp* app = CVeltApp::instance();
    if (!app || !app->testMonitorTemplate() || !app->sessionTemplate()) return;
    // The test monitor has no document of its own: it shares the first session document, and one
    // is created only if there is none. The frame still comes from the test monitor's template.
    CDocument* doc = app->sessionTemplate()->documents().empty() ? nullptr
                                                                 : app->sessionTemplate()->documents().front();
    if (!doc) doc = app->sessionTemplate()->createDocument();
    if (!doc) return;
    CChildFrame* frame = app->testMonitorTemplate()->createNewFrame(doc);
    if (!frame) return;
    app->testMonitorTemplate()->initialUpdateFrame(frame, doc, true);
    testMonitorView_ = frame->activeView();
}

void CMainFrame::OpenDatabaseBrowser(int databaseKind) {
    CVeltApp* app = CVeltApp::instance();
    CChildFrame* frame = openNewDocumentFrame(app ? app->browserTemplate() : nullptr);
    if (!frame) return;
    if (auto* view = dynamic_cast<CBrowserView*>(frame->activeView())) view->SetBrowserConnection(nullptr, databaseKind);
}

// The first view opens channel 2 for all of them. Register a view once only, since a second entry
// would bring it each update twice.
void CMainFrame::RegisterBrowserView(CView* view) {
    browserViews_.push_back(view);
    if (browserViews_.size() == 1) engine().subscribeChannel(2, &browserSink_, browserUpdateMessage());
}

void CMainFrame::UnregisterBrowserView(CView* view) {
    auto it = std::find(browserViews_.begin(), browserViews_.end(), view);
    // An unknown view leaves before the count is tested, so it cannot end the subscription of the
    // one view still registered.
    if (it == browserViews_.end()) return;
    if (browserViews_.size() == 1) engine().unsubscribeChannel(2);
    browserViews_.erase(it);
}

void CMainFrame::ForgetMonitorView(CView* view) {
    if (!view) return;
    if (view == eventMonitorView_) {
        eventMonitorView_ = nullptr;
    } else if (view == testMonitorView_) {
        testMonitorView_ = nullptr;
    }
}

void CMainFrame::OnBrowserUpdate(std::unique_ptr<BrowserUpdate> record) {
    if (!record) return;
    const bool internal = record->database != 0;
    const std::vector<CView*> views = browserViews_;
    for (CView* view : views) {
        // A view that went meanwhile (its window closed while an earlier one handled the change)
        // gets nothing more.
        if (std::find(browserViews_.begin(), browserViews_.end(), view) == browserViews_.end()) continue;
        auto* receiver = dynamic_cast<BrowserUpdateReceiver*>(view);
        if (!receiver) continue;
        switch (record->kind) {
            case 1: receiver->OnComponentAdded(record->connectionId, internal, record->componentId); break;
            case 2: receiver->OnComponentRemoved(record->connectionId, internal, record->componentId); break;
            case 3:
                receiver->OnGroupAdded(record->connectionId, internal, record->componentId, record->groupId);
                break;
            case 4:
                receiver->OnGroupDeleted(record->connectionId, internal, record->componentId, record->groupId);
                break;
            default: break;
        }
    }
}  // the record is freed here

}  // namespace workbench
