// Document templates: creating a document and its frame, opening a document, and the documents a
// template keeps.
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

// ---- templates -----------------------------------------------------------------------------

CDocTemplate::CDocTemplate(unsigned id, DocumentFactory makeDocument, FrameFactory makeFrame, ViewKind view)
    : id_(id),
      docStrings_(resources::loadString(id)),
      makeDocument_(std::move(makeDocument)),
      makeFrame_(std::move(makeFrame)),
      view_(view) {}

CDocTemplate::~CDocTemplate() {
    const std::vector<CDocument*> docs = documents_;
    for (CDocument* d : docs) {
        // With the back pointer cleared, the document's destructor does not call removeDocument on
        // a template that is itself being destroyed.
        d->template_ = nullptr;
        delete d;
    }
}

CDocument* CDocTemplate::createDocument() {
    CDocument* doc = makeDocument_ ? makeDocument_() : nullptr;
    if (doc) addDocument(doc);
    return doc;
}

CChildFrame* CDocTemplate::createNewFrame(CDocument* doc) {
    CMainFrame* main = mainFrame();
    CChildFrame* frame = makeFrame_ ? makeFrame_() : nullptr;
    if (!frame || !main) {
        delete frame;
        return nullptr;
    }
    main->addChildFrame(frame);
    if (!frame->create(doc, this)) {
        // The frame joined the main window before create, so it has to be taken out again before
        // it is deleted.
        main->removeChildFrame(frame);
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::initialUpdateFrame(CChildFrame* frame, CDocument* doc, bool makeVisible) {
    for (CView* v : doc->views()) {
        if (v->frame() == frame) v->onInitialUpdate();
    }
    // A title already set, for instance by a view in onInitialUpdate, is kept.
    if (frame->windowTitle().isEmpty()) {
        frame->setWindowTitle(fromBytes(docStringField(docStrings_, DocStringField::WindowTitle)));
    }
    if (makeVisible) {
        frame->show();
        if (CMainFrame* main = mainFrame()) main->activateChildFrame(frame);
    }
}

CDocument* CDocTemplate::openDocumentFile(const std::optional<std::string>& path, bool makeVisible) {
    CDocument* doc = createDocument();
    if (!doc) return nullptr;
    CChildFrame* frame = createNewFrame(doc);
    if (!frame) {
        delete doc;
        return nullptr;
    }
    bool ok;
    if (!path) {
        // The class library's rule: the document name and a number, else "Untitled".
        const std::string name = docStringField(docStrings_, DocStringField::DocName);
        doc->setTitle(name.empty() ? std::string(resources::loadString(resources::sid::kUntitled))
                                   : name + std::to_string(++untitledCount_));
        ok = doc->onNewDocument();
    } else {
        ok = doc->onOpenDocument(*path);
        if (ok) doc->setPathName(*path);
    }
    if (!ok) {
        frame->closeForDocument();
        delete doc;
        return nullptr;
    }
    initialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CDocTemplate::addDocument(CDocument* doc) {
    doc->template_ = this;
    documents_.push_back(doc);
}

void CDocTemplate::removeDocument(CDocument* doc) {
    documents_.erase(std::remove(documents_.begin(), documents_.end(), doc), documents_.end());
    doc->template_ = nullptr;
}

}  // namespace workbench
