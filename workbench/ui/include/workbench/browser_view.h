// CBrowserView: the left pane of a database browser window. A tree of the components of one
// database (the Service Provider's or the internal one) of one connected system, their groups and
// their attributes, filled as the tester expands it; the right pane (CBrowseDetailForm) shows the
// node selected. The main frame hands the engine's database changes to every registered browser
// view, which applies those of its own connection and database. Window thread only.
#pragma once

#include <QTreeView>
#include <cstdint>
#include <memory>
#include <string>

#include "workbench/browser_tree_model.h"
#include "workbench/doc_view.h"

namespace workbench {

class CBrowseDetailForm;
struct ConnectionEntry;

// The tree control: it tells whether the change it is making comes from the tester's mouse or
// keyboard.
class BrowserTreeControl final : public QTreeView {
public:
    explicit BrowserTreeControl(QWidget* parent) : QTreeView(parent) {}
    bool byTester() const { return byTester_ > 0; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int byTester_ = 0;
};

// Makes the browser template show this view and the detail form beside it (unless a test has
// put its own in place).
void registerBrowserViews();

class CBrowserView final : public CView, public BrowserUpdateReceiver {
public:
    explicit CBrowserView(QWidget* parent);
    ~CBrowserView() override;

    // Creates nothing more; registers with the main frame (the first registration subscribes it
    // to the engine's database changes) and sets the title.
    void onInitialUpdate() override;
    // The title update.
    void onUpdate(CView* sender, long hint) override;
    // The window closes: every node goes and the view takes no more database changes.
    void onFrameClosing() override;
    std::string systemName() const override { return systemName_; }
    void* engineConnection() const override { return connection_; }

    // Stores the database kind and, with an entry, its connection and system name; sets the
    // title. The tree is not filled.
    void SetBrowserConnection(const ConnectionEntry* entry, int databaseKind);
    int databaseKind() const { return kind_; }
    // Choose connection i (36865 + i): nothing when the list has no entry i.
    void OnChooseConnection(unsigned commandId);
    // New connection (36864): the connection dialog; a new connection is then chosen.
    void OnNewConnection();
    void FillBrowserComponents();
    void OnExpandComponent();
    void OnExpandAll();
    void OnCollapseAll();
    // Shows the node in the detail pane (component 0: clears it).
    void ShowBrowserNodeDetails(const BrowserNodeData& node);

    void OnComponentAdded(std::uint32_t connectionId, bool internal, std::uint32_t component) override;
    void OnComponentRemoved(std::uint32_t connectionId, bool internal, std::uint32_t component) override;
    void OnGroupAdded(std::uint32_t connectionId, bool internal, std::uint32_t component,
                      std::uint32_t group) override;
    void OnGroupDeleted(std::uint32_t connectionId, bool internal, std::uint32_t component,
                        std::uint32_t group) override;

    BrowserTreeControl* tree() const { return tree_; }
    BrowserTreeModel* model() const { return model_; }
    CBrowseDetailForm* detailForm() const;

private:
    class FillBox;

    bool concerns(std::uint32_t connectionId, bool internal) const;
    void updateTitle();
    // A selection the program makes: the detail pane is not told here.
    void selectQuietly(const QModelIndex& index);
    void onCurrentChanged(const QModelIndex& current);
    void onExpanded(const QModelIndex& index);
    void onCollapsed(const QModelIndex& index);
    void expandWithChildren(const QModelIndex& index);
    // Whether the selected node is a component or a group (something Expand Component opens).
    bool selectionExpands() const;
    // Whether some component node shows its groups (something Collapse All closes).
    bool anyComponentOpen() const;
    // Where the selection goes when the node is deleted: the sibling above, else the one below,
    // else the parent (none for a component).
    QModelIndex successorOf(const QModelIndex& index) const;
    // After a node went: the detail pane follows the selection, and shows nothing when what it
    // showed went and nothing is selected.
    void afterRemoval(const BrowserNodeData& selectedBefore, const BrowserNodeData& removed);
    void unregister();

    BrowserTreeControl* tree_ = nullptr;
    BrowserTreeModel* model_ = nullptr;
    std::unique_ptr<FillBox> fillBox_;
    void* connection_ = nullptr;
    std::uint32_t connectionId_ = 0;
    std::string systemName_ = "-- Unconnected --";
    int kind_ = 0;
    bool registered_ = false;
    int quietSelection_ = 0;
    int filling_ = 0;
};

}  // namespace workbench
