// Views and their factories by kind, the split pane widths, and documents: titles, paths, open,
// save and close, and updates of their views.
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
#include "workbench/file_dialogs.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/shell_support.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

// Stands in for a view whose window is not built yet: an empty client area.
class BlankView final : public CView {
public:
    BlankView(ViewKind kind, QWidget* parent) : CView(kind, parent) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setMinimumSize(1, 1);
    }
    QSize sizeHint() const override { return {320, 240}; }
};

// Created on first use, so factories can be registered even during static initialization of other
// files.
std::map<ViewKind, ViewFactory>& viewFactories() {
    static std::map<ViewKind, ViewFactory> factories;
    return factories;
}

std::string fileTitle(const std::string& path) {
    const platform::PathParts parts = platform::splitPath(path);
    return parts.name + parts.extension;
}

}  // namespace

// ---- views ---------------------------------------------------------------------------------

CView::CView(ViewKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

CView::~CView() {
    if (document_) document_->removeView(this);
}

// Climbs the whole parent chain because a view in a split window sits inside a splitter. The
// result is null until the view has been placed in a frame.
CChildFrame* CView::frame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<CChildFrame*>(w)) return f;
    }
    return nullptr;
}

void CView::onUpdate(CView*, long) { update(); }

bool CView::event(QEvent* e) {
    if (HoldWhileBlocked(this, e)) return true;
    if (e->type() == commandEventType()) {
        if (CMainFrame* main = mainFrame()) main->routeCommandFromView(this, static_cast<CommandEvent*>(e)->id());
        return true;
    }
    return QWidget::event(e);
}

ViewFactory viewFactory(ViewKind kind) {
    auto it = viewFactories().find(kind);
    // A kind registered with an empty factory falls back to the blank view, just like an unknown
    // one.
    if (it != viewFactories().end() && it->second) return it->second;
    return [kind](QWidget* parent) -> CView* { return new BlankView(kind, parent); };
}

void setViewFactory(ViewKind kind, ViewFactory factory) { viewFactories()[kind] = std::move(factory); }

bool hasViewFactory(ViewKind kind) {
    auto it = viewFactories().find(kind);
    return it != viewFactories().end() && it->second;
}

// The division comes first and rounds down: a width of 1003 gives 200 * 2 = 400 and 200 * 3 = 600,
// leaving 3 pixels unassigned.
std::pair<int, int> splitPaneWidths(int clientWidth) { return {clientWidth / 5 * 2, clientWidth / 5 * 3}; }

// ---- documents -----------------------------------------------------------------------------

CDocument::CDocument() {
    commands_.onCommand(cmd::kFileClose, [this](unsigned) {
        // The save question belongs here because onCloseDocument does not ask.
        if (saveModified()) onCloseDocument();
    });
    commands_.onCommand(cmd::kFileSave, [this](unsigned) { doFileSave(); });
    commands_.onCommand(cmd::kFileSaveAs, [this](unsigned) { doSave({}, true); });
}

CDocument::~CDocument() {
    // Sets the pointers directly, since removeView would erase from the list during the loop.
    for (CView* v : views_) v->document_ = nullptr;
    if (template_) template_->removeDocument(this);
}

CView* CDocument::firstViewOfKind(ViewKind kind) const {
    for (CView* v : views_) {
        if (v->kind() == kind) return v;
    }
    return nullptr;
}

void CDocument::setTitle(const std::string& title) { title_ = title; }

void CDocument::setPathName(const std::string& path) {
    path_ = path;
    title_ = fileTitle(path);
}

bool CDocument::onNewDocument() {
    path_.clear();
    modified_ = false;
    return true;
}

bool CDocument::onOpenDocument(const std::string&) {
    modified_ = false;
    return true;
}

// The base class cannot save, so doSave fails until a derived document overrides this. Answering
// Yes to the save question then also stops the close.
bool CDocument::onSaveDocument(const std::string&) { return false; }

void CDocument::onCloseDocument() {
    if (closing_) return;
    closing_ = true;
    // frames() returns a separate list, so the loop is not disturbed when closing windows take
    // their views off the document.
    for (CChildFrame* f : frames()) f->closeForDocument();
    if (template_) template_->removeDocument(this);
    // Deletion waits for the event loop because the caller may be this document's own close
    // command or a frame's closeEvent. The template lets go of the document before that and so
    // will not delete it a second time.
    deleteLater();
}

bool CDocument::saveModified() {
    if (!modified_) return true;
    // A file name is cut to 19 bytes for the prompt: session_report_2001.txt is shown as
    // session_report_2001. A title is used uncut.
    std::string name = path_.empty() ? title_ : fileTitle(path_).substr(0, 19);
    if (name.empty()) name = resources::loadString(resources::sid::kUntitled);
    const BoxAnswer answer =
        messageBoxPort().show(nullptr, BoxIcon::Question, BoxButtons::YesNoCancel,
                              std::string(resources::loadString(resources::sid::kMainTitle)),
                              resources::formatString(resources::sid::kSaveChangesPrompt, name));
    if (answer == BoxAnswer::Cancel) return false;
    if (answer == BoxAnswer::Yes) return doFileSave();
    return true;
}

bool CDocument::canCloseFrame(CChildFrame* frame) {
    for (CChildFrame* f : frames()) {
        // While another window shows the document, this one may close without a question.
        if (f != frame) return true;
    }
    return saveModified();
}

void CDocument::updateAllViews(CView* sender, long hint) {
    for (CView* v : views_) {
        // The view that made the change is skipped; a null sender updates them all.
        if (v != sender) v->onUpdate(sender, hint);
    }
}

bool CDocument::doFileSave() { return doSave(path_, true); }

bool CDocument::doSave(const std::string& path, bool replace) {
    std::string target = path;
    if (target.empty()) {
        const std::string strings = template_ ? template_->docStrings() : std::string();
        FileDialogSpec spec;
        spec.title = "Save As";
        spec.filter = sessionFileFilter(strings);
        spec.defaultSuffix = docStringField(strings, DocStringField::FilterExt);
        if (!spec.defaultSuffix.empty() && spec.defaultSuffix.front() == '.') spec.defaultSuffix.erase(0, 1);
        spec.fileName = title_;
        spec.askBeforeReplacing = true;
        const std::optional<std::string> chosen = chooseSaveFile(mainFrame(), spec);
        if (!chosen) return false;
        target = *chosen;
    }
    if (!onSaveDocument(target)) return false;
    if (replace) {
        setPathName(target);
        if (CVeltApp* app = CVeltApp::instance()) app->recentFiles().add(target);
    }
    modified_ = false;
    return true;
}

void CDocument::addView(CView* view) {
    // A view listed twice would be updated twice.
    if (std::find(views_.begin(), views_.end(), view) != views_.end()) return;
    views_.push_back(view);
    view->document_ = this;
}

void CDocument::removeView(CView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    view->document_ = nullptr;
}

std::vector<CChildFrame*> CDocument::frames() const {
    std::vector<CChildFrame*> out;
    for (CView* v : views_) {
        CChildFrame* f = v->frame();
        // The two views of a split window yield one frame, and views not placed in a frame are
        // left out. defaultClose relies on this when it counts windows.
        if (f && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

}  // namespace workbench
