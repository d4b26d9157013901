// The child frame: its views, activation, close requests and the commands posted to it.
#include "workbench/doc_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QSplitter>
#include <algorithm>
#include <map>

#include "platform/paths.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/shell_support.h"

namespace workbench {

// ---- child frames --------------------------------------------------------------------------

CChildFrame::CChildFrame() { setAttribute(Qt::WA_DeleteOnClose); }

CChildFrame::~CChildFrame() = default;

bool CChildFrame::create(CDocument* doc, CDocTemplate* tmpl) {
    document_ = doc;
    template_ = tmpl;
    return createClient(viewFactory(tmpl->viewKind()));
}

CView* CChildFrame::addView(QWidget* parent, const ViewFactory& factory) {
    CView* view = factory ? factory(parent) : nullptr;
    if (view && document_) document_->addView(view);
    return view;
}

bool CChildFrame::createClient(const ViewFactory& primary) {
    CView* view = addView(nullptr, primary);
    if (!view) return false;
    setWidget(view);
    activeView_ = view;
    return true;
}

void CChildFrame::onActivate(bool active) {
    if (activeView_) activeView_->onActivateView(active);
}

void CChildFrame::closeForDocument() {
    // Must be set before close(), since closeEvent reads it to skip the question.
    closingForDocument_ = true;
    close();
}

void CChildFrame::postCommand(unsigned id) { QCoreApplication::postEvent(this, new CommandEvent(id)); }

bool CChildFrame::onCloseRequest() { return defaultClose(); }

bool CChildFrame::defaultClose() {
    CDocument* doc = document_;
    if (!doc) return true;
    if (!doc->canCloseFrame(this)) return false;
    const std::vector<CChildFrame*> frames = doc->frames();
    // Only the document's last window closes the document. onCloseDocument then calls
    // closeForDocument on this same frame while its closeEvent is still running.
    if (frames.size() == 1 && frames.front() == this) doc->onCloseDocument();
    return true;
}

void CChildFrame::closeEvent(QCloseEvent* e) {
    if (closingForDocument_ || closeAccepted_) {
        e->accept();
        QMdiSubWindow::closeEvent(e);
        detachViews();
        return;
    }
    if (!onCloseRequest()) {
        e->ignore();
        return;
    }
    closeAccepted_ = true;
    e->accept();
    QMdiSubWindow::closeEvent(e);
    detachViews();
}

void CChildFrame::detachViews() {
    // A closed window no longer shows its document, even before it is deleted.
    if (!document_) return;
    // Works on a copy because removeView erases from the document's own list. Views in other
    // windows of the document stay registered.
    const std::vector<CView*> views = document_->views();
    for (CView* v : views) {
        if (v->frame() == this) document_->removeView(v);
    }
}

bool CChildFrame::event(QEvent* e) {
    if (HoldWhileBlocked(this, e)) return true;
    if (e->type() == commandEventType()) {
        if (CMainFrame* main = mainFrame()) main->routeCommandFromFrame(this, static_cast<CommandEvent*>(e)->id());
        return true;
    }
    return QMdiSubWindow::event(e);
}

}  // namespace workbench
