// Documents, views, child frames and document templates: the small document/view layer of the
// workbench on top of Qt's multiple-document area.
#pragma once

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workbench/command_router.h"

class QSplitter;

namespace workbench {

class CDocTemplate;
class CChildFrame;
class CView;

// What a view is, so that other windows can look for one kind (the TEL list view, a browser).
enum class ViewKind { TelList, TelDetail, Browser, BrowseDetail, TestMonitor, EventMonitor, Other };

class CDocument : public QObject {
public:
    CDocument();
    ~CDocument() override;

    CDocTemplate* docTemplate() const { return template_; }
    const std::vector<CView*>& views() const { return views_; }
    CView* firstViewOfKind(ViewKind kind) const;
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::string& pathName() const { return path_; }
    void setPathName(const std::string& path);
    bool isModified() const { return modified_; }
    void setModified(bool on = true) { modified_ = on; }

    const CommandMap& commands() const { return commands_; }

    // The class library's steps, each overridable.
    virtual bool onNewDocument();
    virtual bool onOpenDocument(const std::string& path);
    virtual bool onSaveDocument(const std::string& path);
    // Closes every window of the document and destroys it.
    virtual void onCloseDocument();
    // The save prompt; true lets a close go on.
    virtual bool saveModified();
    // May this frame close? True when another window still shows the document; otherwise the
    // save prompt decides.
    virtual bool canCloseFrame(CChildFrame* frame);
    void updateAllViews(CView* sender, long hint);

    // Save and Save As of the File menu.
    bool doFileSave();
    bool doSave(const std::string& path, bool replace);

    void addView(CView* view);
    void removeView(CView* view);
    std::vector<CChildFrame*> frames() const;

protected:
    CommandMap commands_;

private:
    friend class CDocTemplate;
    CDocTemplate* template_ = nullptr;
    std::vector<CView*> views_;
    std::string title_;
    std::string path_;
    bool modified_ = false;
    bool closing_ = false;
};

class CView : public QWidget {
public:
    explicit CView(ViewKind kind, QWidget* parent = nullptr);
    ~CView() override;

    ViewKind kind() const { return kind_; }
    CDocument* document() const { return document_; }
    CChildFrame* frame() const;
    const CommandMap& commands() const { return commands_; }

    virtual void onInitialUpdate() {}
    virtual void onUpdate(CView* sender, long hint);
    // The view's window became (or stopped being) the active one.
    virtual void onActivateView(bool) {}
    // The frame is about to close (the browser frees its tree here).
    virtual void onFrameClosing() {}
    // The system a browser view shows (empty for other views) and its engine connection.
    virtual std::string systemName() const { return {}; }
    virtual void* engineConnection() const { return nullptr; }

protected:
    bool event(QEvent* e) override;
    CommandMap commands_;

private:
    friend class CDocument;
    ViewKind kind_;
    CDocument* document_ = nullptr;
};

// A view that follows database changes (the browser); the main frame hands each change to every
// registered view, which decides itself whether it concerns it.
class BrowserUpdateReceiver {
public:
    virtual ~BrowserUpdateReceiver() = default;
    virtual void OnComponentAdded(std::uint32_t connectionId, bool internal, std::uint32_t component) = 0;
    virtual void OnComponentRemoved(std::uint32_t connectionId, bool internal, std::uint32_t component) = 0;
    virtual void OnGroupAdded(std::uint32_t connectionId, bool internal, std::uint32_t component,
                              std::uint32_t group) = 0;
    virtual void OnGroupDeleted(std::uint32_t connectionId, bool internal, std::uint32_t component,
                                std::uint32_t group) = 0;
};

using ViewFactory = std::function<CView*(QWidget* parent)>;

class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame();
    ~CChildFrame() override;

    CDocument* document() const { return document_; }
    CDocTemplate* docTemplate() const { return template_; }
    CView* activeView() const { return activeView_; }
    void setActiveView(CView* view) { activeView_ = view; }
    const CommandMap& commands() const { return commands_; }

    // Creates the window's client (its views) for the document; false when a pane failed.
    bool create(CDocument* doc, CDocTemplate* tmpl);
    // The main frame calls this when the window becomes (or stops being) the active one.
    virtual void onActivate(bool active);
    // Closes the window as the document's close does: no questions.
    void closeForDocument();
    // Routes a command as if chosen while this window is active.
    void postCommand(unsigned id);

protected:
    virtual bool createClient(const ViewFactory& primary);
    // The close of a child window: false keeps it open.
    virtual bool onCloseRequest();
    // The class library's close: the document's rule, then the window goes.
    bool defaultClose();
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    CView* addView(QWidget* parent, const ViewFactory& factory);
    void detachViews();

    CommandMap commands_;

private:
    CDocument* document_ = nullptr;
    CDocTemplate* template_ = nullptr;
    CView* activeView_ = nullptr;
    bool closingForDocument_ = false;
    bool closeAccepted_ = false;
};

// Creates the view of a template's window (or of a second pane).
ViewFactory viewFactory(ViewKind kind);
// Each window registers its views here; until then a blank view stands in.
void setViewFactory(ViewKind kind, ViewFactory factory);
bool hasViewFactory(ViewKind kind);

// Width of the two panes of a 1x2 split window: client width / 5 * 2 and / 5 * 3.
std::pair<int, int> splitPaneWidths(int clientWidth);

class CDocTemplate {
public:
    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CChildFrame*()>;

    CDocTemplate(unsigned id, DocumentFactory makeDocument, FrameFactory makeFrame, ViewKind view);
    ~CDocTemplate();

    unsigned id() const { return id_; }
    const std::string& docStrings() const { return docStrings_; }
    ViewKind viewKind() const { return view_; }
    const std::vector<CDocument*>& documents() const { return documents_; }

    // A new document (no path) or the file at the path, in a new visible window; null when
    // the document could not be made or read.
    CDocument* openDocumentFile(const std::optional<std::string>& path, bool makeVisible = true);
    // A bare document of this template, without its new-document step.
    CDocument* createDocument();
    CChildFrame* createNewFrame(CDocument* doc);
    void initialUpdateFrame(CChildFrame* frame, CDocument* doc, bool makeVisible);

    void addDocument(CDocument* doc);
    void removeDocument(CDocument* doc);

private:
    unsigned id_;
    std::string docStrings_;
    DocumentFactory makeDocument_;
    FrameFactory makeFrame_;
    ViewKind view_;
    std::vector<CDocument*> documents_;
    unsigned untitledCount_ = 0;
};

}  // namespace workbench
