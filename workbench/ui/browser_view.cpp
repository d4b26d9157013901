// The database browser's tree pane: choosing a connection, filling on expansion, the expand and
// collapse commands, the engine's database changes, and handing the selected node to the detail
// pane.
#include "workbench/browser_view.h"

#include <QBitmap>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <array>

#include "resources/command_ids.h"
#include "workbench/browse_detail_form.h"
#include "workbench/child_frames.h"
#include "workbench/connection_engine.h"
#include "workbench/connections.h"
#include "workbench/engine_facade.h"
#include "workbench/main_frame.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"

namespace workbench {
namespace {

// Shows the components, groups and attributes of one connected database as a tree and keeps a
// neighbouring detail pane in step with it. Choosing a connection points the tree model at that
// database and refills it; opening a node reads its children and closing it drops them again. A
// node travels as a triple of component, group and attribute numbers, in which zeros mark the
// levels not reached. Two counters decide whether a change of the current node reaches the pane:
// one is raised while the tree control handles the tester's mouse or keys, the other while the
// program itself alters the tree. Change notices from the engine are matched by connection and
// database kind before they touch the model.
constexpr const char* kUnconnected = "-- Unconnected --";
constexpr const char* kSpTitle = "Service Provider DB Browser : ";
constexpr const char* kInternalTitle = "VELT Internal DB Browser : ";
// The please-wait box is repainted at most this often while a fill lists many nodes.
constexpr int kBoxRepaintMs = 40;

// The four images of the tree (11 pixels wide): component, group, attribute, installed component.
QIcon treeImage(int image) {
    // The icons are drawn once, on the first call, and shared afterwards. That call needs a
    // running GUI application, because pixmaps cannot be made without one.
    static const std::array<QIcon, 4> images = [] {
        std::array<QIcon, 4> out;
        for (int i = 0; i < 4; ++i) {
            QPixmap pm(11, 11);
            pm.fill(Qt::white);
            QPainter p(&pm);
            p.setPen(Qt::black);
            switch (i) {
                case browser_image::kComponent:
                case browser_image::kInstalledComponent:
                    p.fillRect(1, 2, 9, 7, QColor(60, 110, 200));
                    // An outline drawn with a one pixel pen reaches one pixel past its width and
                    // height, so 8 by 6 here ends on the same edge, column 9 and row 8, as the 9
                    // by 7 fill.
                    p.drawRect(1, 2, 8, 6);
                    if (i == browser_image::kInstalledComponent) p.fillRect(4, 4, 3, 3, QColor(20, 180, 40));
                    break;
                case browser_image::kGroup:
                    p.fillRect(1, 3, 9, 6, QColor(230, 190, 60));
                    p.drawRect(1, 3, 8, 5);
                    p.drawLine(1, 2, 4, 2);
                    break;
                default:
                    p.setBrush(QColor(20, 140, 40));
                    p.drawEllipse(2, 2, 6, 6);
                    break;
            }
            // Painting has to end before the mask is set, since a pixmap may not be given one
            // while a painter is active on it.
            p.end();
            // White serves as the background and becomes transparent, so a pure white detail in a
            // drawing would turn into a hole.
            QBitmap mask = pm.createMaskFromColor(Qt::white);
            pm.setMask(mask);
            out[static_cast<std::size_t>(i)] = QIcon(pm);
        }
        return out;
    }();
    // The mask keeps the index within the four images whatever number comes in: 5 gives image 1.
    return images[static_cast<std::size_t>(image & 3)];
}

// Whether the node is the removed one or lies below it.
bool within(const BrowserNodeData& node, const BrowserNodeData& removed) {
    // Component 0 stands for no node, which is never inside anything. A removed triple with group
    // 0 covers the whole component: {7,0,0} contains {7,3,2}, while {7,3,0} contains {7,3,2} but
    // not {7,4,0}. The removed attribute is not looked at, so this does not work for single
    // attributes.
    if (node.component == 0 || node.component != removed.component) return false;
    return removed.group == 0 || node.group == removed.group;
}

}  // namespace

// ---- the fill box ------------------------------------------------------------------------------

// The please-wait box of the fills, repainted now and then while a long listing runs.
class CBrowserView::FillBox final : public BrowserFillProgress {
public:
    bool begin(const std::string& caption) override {
        // A box that is already open stays as it is, caption included, and the caller learns from
        // false that it did not open one.
        if (box_) return false;
        box_ = new CPleaseWaitDlg(mainFrame());
        box_->SetCaption(caption);
        // An invalid timer lets the first lines through at once instead of holding them back for
        // the repaint interval.
        shown_.invalidate();
        return true;
    }
    void setLines(const std::string& line1, const std::string& line2, const std::string& line3) override {
        // Lines that come too early are dropped, not kept for later. With calls at 0, 15 and 45
        // ms, the first and third are shown and the second never appears.
        if (!box_ || (shown_.isValid() && shown_.elapsed() < kBoxRepaintMs)) return;
        box_->SetLines(line1, line2, line3);
        shown_.start();
    }
    void end() override {
        if (box_) box_->close();
        box_ = nullptr;
    }

private:
    // The box is a child of the main frame; the guarded pointer turns null if it is destroyed from
    // there, so end() does not touch a dead window.
    QPointer<CPleaseWaitDlg> box_;
    QElapsedTimer shown_;
};

// ---- the tree control --------------------------------------------------------------------------

void BrowserTreeControl::mousePressEvent(QMouseEvent* e) {
    // Qt emits the current-changed, expanded and collapsed signals from inside the base handler,
    // so the view's slots run while this count is raised and can tell the tester's action from the
    // program's. Being a count, it also survives handlers that nest.
    ++byTester_;
    QTreeView::mousePressEvent(e);
    --byTester_;
}

void BrowserTreeControl::mouseReleaseEvent(QMouseEvent* e) {
    ++byTester_;
    QTreeView::mouseReleaseEvent(e);
    --byTester_;
}

void BrowserTreeControl::mouseDoubleClickEvent(QMouseEvent* e) {
    ++byTester_;
    QTreeView::mouseDoubleClickEvent(e);
    --byTester_;
}

void BrowserTreeControl::keyPressEvent(QKeyEvent* e) {
    ++byTester_;
    QTreeView::keyPressEvent(e);
    --byTester_;
}

// ---- the view ----------------------------------------------------------------------------------

void registerBrowserViews() {
    // An existing factory is left in place, so a repeated call changes nothing.
    if (!hasViewFactory(ViewKind::Browser)) {
        setViewFactory(ViewKind::Browser, [](QWidget* parent) -> CView* { return new CBrowserView(parent); });
    }
    if (!hasViewFactory(ViewKind::BrowseDetail)) {
        setViewFactory(ViewKind::BrowseDetail, [](QWidget* parent) -> CView* { return new CBrowseDetailForm(parent); });
    }
}

CBrowserView::CBrowserView(QWidget* parent)
    : CView(ViewKind::Browser, parent), fillBox_(std::make_unique<FillBox>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new BrowserTreeControl(this);
    tree_->setObjectName(QStringLiteral("BrowserTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setIconSize(QSize(11, 11));
    tree_->setExpandsOnDoubleClick(true);
    layout->addWidget(tree_);

    model_ = new BrowserTreeModel(this);
    // The model gets a plain pointer; the view keeps ownership of the box.
    model_->setProgress(fillBox_.get());
    model_->setDecoration([](int image) { return QVariant(treeImage(image)); });
    tree_->setModel(model_);
    // setModel() gives the tree a new selection model, so this connection has to come after it.
    QObject::connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& current) { onCurrentChanged(current); });
    QObject::connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& i) { onExpanded(i); });
    QObject::connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { onCollapsed(i); });

    commands_.onCommand(cmd::kExpandComponent, [this](unsigned) { OnExpandComponent(); });
    commands_.onCommand(cmd::kExpandAll, [this](unsigned) { OnExpandAll(); });
    commands_.onCommand(cmd::kCollapseAll, [this](unsigned) { OnCollapseAll(); });
    // Greyed while there is nothing for them to expand or collapse.
    commands_.onUpdate(cmd::kExpandComponent, [this](CommandUpdate& u) { u.enable(selectionExpands()); });
    commands_.onUpdate(cmd::kExpandAll, [this](CommandUpdate& u) { u.enable(model_->rowCount() > 0); });
    commands_.onUpdate(cmd::kCollapseAll, [this](CommandUpdate& u) { u.enable(anyComponentOpen()); });
    commands_.onCommand(cmd::kNewConnection, [this](unsigned) { OnNewConnection(); });
    commands_.onCommand(cmd::kConnectionFirst, cmd::kConnectionLast, [this](unsigned id) { OnChooseConnection(id); });
}

// Members are destroyed before the base class deletes the child objects, so the fill box is gone
// while the model still exists. Taking the pointer out of the model first keeps it from dangling.
CBrowserView::~CBrowserView() {
    // The model goes with the view: the fill box must not outlive its use.
    model_->setProgress(nullptr);
    // Covers a view that goes away without its frame having announced the closing; after
    // onFrameClosing() this does nothing.
    unregister();
}

void CBrowserView::onInitialUpdate() {
    if (CMainFrame* main = mainFrame(); main && !registered_) {
        main->RegisterBrowserView(this);
        registered_ = true;
    }
    updateTitle();
}

void CBrowserView::onUpdate(CView*, long) { updateTitle(); }

void CBrowserView::onFrameClosing() {
    // Emptying the model moves the current index, and the raised count keeps that from reaching
    // the detail pane of a closing frame.
    ++quietSelection_;
    model_->clear();
    --quietSelection_;
    unregister();
}

void CBrowserView::unregister() {
    if (!registered_) return;
    // Lowered before the call, so that a second call arriving meanwhile returns at once.
    registered_ = false;
    if (CMainFrame* main = mainFrame()) main->UnregisterBrowserView(this);
}

void CBrowserView::updateTitle() {
    CChildFrame* f = frame();
    if (!f) return;
    const char* prefix = kind_ == browse_kind::kInternal ? kInternalTitle : kSpTitle;
    f->setWindowTitle(fromBytes(std::string(prefix) + systemName_));
}

CBrowseDetailForm* CBrowserView::detailForm() const {
    // The pane is looked up on every use instead of being stored. The result is null when the
    // frame is not split or its right side holds another view, and callers have to check for that.
    auto* split = dynamic_cast<CSplitFrame*>(frame());
    return split ? dynamic_cast<CBrowseDetailForm*>(split->rightPane()) : nullptr;
}

// ---- connections -------------------------------------------------------------------------------

void CBrowserView::SetBrowserConnection(const ConnectionEntry* entry, int databaseKind) {
    kind_ = databaseKind == browse_kind::kInternal ? browse_kind::kInternal : browse_kind::kServiceProvider;
    // Without an entry the present connection stays and only the database kind changes. The id is
    // kept beside the connection because the engine's change notices are compared with it in
    // concerns().
    if (entry) {
        connection_ = entry->engineConnection;
        connectionId_ = connectionEngine().connectionId(connection_);
        systemName_ = engine().connectionTarget(connection_);
    }
    // With no connection the model is given no queries either. The tree is not refilled here; that
    // is left to FillBrowserComponents().
    model_->setDatabase(connection_ ? &linkedBrowseQueries(kind_) : nullptr, static_cast<DteConnection*>(connection_),
                        kind_);
    updateTitle();
}

void CBrowserView::OnChooseConnection(unsigned commandId) {
    // The subtraction below is unsigned, so a smaller id would wrap round to a huge index.
    if (commandId < kFirstConnectionCommand) return;
    const ConnectionEntry* entry = FindConnection(commandId - kFirstConnectionCommand);
    if (!entry) return;
    // Goes first because it sets systemName_, by which the combo entry is selected next. The
    // database kind stays as it was.
    SetBrowserConnection(entry, kind_);
    if (CMainFrame* main = mainFrame()) main->SelectConnectionInCombo(systemName_);
    FillBrowserComponents();
    updateTitle();
}

void CBrowserView::OnNewConnection() {
    const unsigned id = EstablishConnection();
    if (id == 0) return;
    // The combo is filled again before the choice, which selects the new connection there by name.
    if (CMainFrame* main = mainFrame()) main->FillConnectionCombo(-1);
    OnChooseConnection(id);
}

// ---- the tree ----------------------------------------------------------------------------------

void CBrowserView::FillBrowserComponents() {
    ++quietSelection_;
    model_->fillComponents();
    --quietSelection_;
    if (model_->rowCount() == 0) return;  // the detail pane stays as it was
    const QModelIndex first = model_->index(0, 0);
    // Selected quietly and then shown by an explicit call, so the pane is filled exactly once.
    selectQuietly(first);
    ShowBrowserNodeDetails(model_->nodeData(first));
}

void CBrowserView::selectQuietly(const QModelIndex& index) {
    ++quietSelection_;
    if (index.isValid()) {
        tree_->setCurrentIndex(index);
    } else {
        tree_->selectionModel()->clear();
    }
    --quietSelection_;
}

void CBrowserView::onCurrentChanged(const QModelIndex& current) {
    // Both tests are needed. When the tester closes a node with the mouse, dropping its children
    // can move the current index while byTester() is still true, and only the quiet count stops
    // that change.
    if (quietSelection_ > 0 || !tree_->byTester()) return;  // the program's selections show nothing here
    ShowBrowserNodeDetails(model_->nodeData(current));
}

void CBrowserView::onExpanded(const QModelIndex& index) {
    // Every expansion reads the node's children again.
    ++quietSelection_;
    model_->fillChildren(index);
    --quietSelection_;
}

void CBrowserView::onCollapsed(const QModelIndex& index) {
    const bool byTester = tree_->byTester();
    // Has to be worked out before the children are dropped, because the current index moves when
    // its row disappears. The closed node itself counts as within(), hence the second test.
    const bool selectionInside = within(model_->nodeData(tree_->currentIndex()), model_->nodeData(index)) &&
                                 tree_->currentIndex() != index;
    ++quietSelection_;
    model_->dropChildren(index);
    --quietSelection_;
    if (selectionInside) selectQuietly(index);
    // The pane follows the node the tester closed even if the selection is elsewhere, so pane and
    // selection can differ from here on; afterRemoval() allows for that.
    if (byTester) ShowBrowserNodeDetails(model_->nodeData(index));
}

void CBrowserView::expandWithChildren(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The expanded signal runs onExpanded() before this returns, so the loop below already counts
    // the freshly read children. A node that is open already emits no signal and is not read
    // again.
    tree_->expand(index);
    const QPersistentModelIndex parent(index);
    // Reading children changes the model, so the parent is held by a persistent index and the row
    // count is asked for on every pass. Only one level below the node is opened: for a component
    // that shows its groups and their attributes.
    for (int r = 0; parent.isValid() && r < model_->rowCount(parent); ++r) tree_->expand(model_->index(r, 0, parent));
}

bool CBrowserView::selectionExpands() const {
    const BrowserNodeData node = model_->nodeData(tree_->currentIndex());
    // Components and groups can be expanded; an attribute or an empty selection cannot.
    return node.component != 0 && node.attribute == 0;
}

bool CBrowserView::anyComponentOpen() const {
    for (int r = 0; r < model_->rowCount(); ++r) {
        // Judged by whether children have been read, not by the tree's own expanded state, which
        // is why collapsing has to drop them.
        if (model_->childrenRead(model_->index(r, 0))) return true;
    }
    return false;
}

void CBrowserView::OnExpandComponent() { expandWithChildren(tree_->currentIndex()); }

void CBrowserView::OnExpandAll() {
    for (int r = 0; r < model_->rowCount(); ++r) expandWithChildren(model_->index(r, 0));
}

void CBrowserView::OnCollapseAll() {
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex component = model_->index(r, 0);
        tree_->collapse(component);
        // A component that is not expanded emits no collapsed signal, so children it may still
        // hold are dropped here. Otherwise anyComponentOpen() could keep the command enabled.
        model_->dropChildren(component);
    }
}

void CBrowserView::ShowBrowserNodeDetails(const BrowserNodeData& node) {
    CBrowseDetailForm* form = detailForm();
    if (!form) return;
    auto* connection = static_cast<DteConnection*>(connection_);
    // The first zero gives the depth, so the order of the tests matters: {7,0,0} shows a
    // component, {7,3,0} a group, {7,3,2} an attribute, and component 0 clears the pane.
    if (node.component == 0) {
        form->Clear();
    } else if (node.group == 0) {
        form->ShowComponent(connection, kind_, node.component);
    } else if (node.attribute == 0) {
        form->ShowGroup(connection, kind_, node.component, node.group);
    } else {
        form->ShowAttribute(connection, kind_, node.component, node.group, node.attribute);
    }
}

// ---- the engine's database changes -------------------------------------------------------------

bool CBrowserView::concerns(std::uint32_t connectionId, bool internal) const {
    return connection_ && connectionId == connectionId_ && (internal ? browse_kind::kInternal : browse_kind::kServiceProvider) == kind_;
}

// Must be called before the removal, while the rows still stand. Row 2 gives row 1, row 0 of
// several gives row 1, and an only child gives its parent. For the last component that parent is
// the invalid index, which leads to an empty selection.
QModelIndex CBrowserView::successorOf(const QModelIndex& index) const {
    const QModelIndex parent = index.parent();
    if (index.row() > 0) return model_->index(index.row() - 1, 0, parent);
    if (index.row() + 1 < model_->rowCount(parent)) return model_->index(index.row() + 1, 0, parent);
    return parent;
}

void CBrowserView::OnComponentAdded(std::uint32_t connectionId, bool internal, std::uint32_t component) {
    if (!concerns(connectionId, internal)) return;
    // Read before the component is added. The first one in an empty tree is selected and shown as
    // after a fill; later ones leave selection and pane alone.
    const bool wasEmpty = model_->rowCount() == 0;
    const QModelIndex added = model_->addComponent(component);
    if (!added.isValid() || !wasEmpty) return;
    selectQuietly(added);
    ShowBrowserNodeDetails(model_->nodeData(added));
}

void CBrowserView::OnComponentRemoved(std::uint32_t connectionId, bool internal, std::uint32_t component) {
    if (!concerns(connectionId, internal)) return;
    const QModelIndex node = model_->componentIndex(component);
    if (!node.isValid()) return;
    const BrowserNodeData removed{component, 0, 0};
    const BrowserNodeData before = model_->nodeData(tree_->currentIndex());
    // The successor is kept as numbers, not as an index, because rows shift. If row 0 goes, its
    // successor at row 1 moves up to row 0, and indexOf() finds it there.
    const BrowserNodeData successor = within(before, removed) ? model_->nodeData(successorOf(node)) : before;
    ++quietSelection_;
    model_->removeComponent(component);
    --quietSelection_;
    // Tests the selection from before the removal, since the current index may have moved along
    // with the vanished row.
    if (within(before, removed)) selectQuietly(model_->indexOf(successor));
    afterRemoval(before, removed);
}

void CBrowserView::OnGroupAdded(std::uint32_t connectionId, bool internal, std::uint32_t component, std::uint32_t group) {
    if (!concerns(connectionId, internal)) return;
    model_->addGroup(component, group);
}

void CBrowserView::OnGroupDeleted(std::uint32_t connectionId, bool internal, std::uint32_t component,
                                  std::uint32_t group) {
    if (!concerns(connectionId, internal)) return;
    const QModelIndex node = model_->groupIndex(component, group);
    if (!node.isValid()) return;
    const BrowserNodeData removed{component, group, 0};
    const BrowserNodeData before = model_->nodeData(tree_->currentIndex());
    // When the only group of a component goes, the successor is the component itself.
    const BrowserNodeData successor = within(before, removed) ? model_->nodeData(successorOf(node)) : before;
    ++quietSelection_;
    model_->removeGroup(component, group);
    --quietSelection_;
    if (within(before, removed)) selectQuietly(model_->indexOf(successor));
    afterRemoval(before, removed);
}

void CBrowserView::afterRemoval(const BrowserNodeData& selectedBefore, const BrowserNodeData& removed) {
    const BrowserNodeData now = model_->nodeData(tree_->currentIndex());
    // The selection has moved to another node, and showing that one replaces whatever the pane
    // held.
    if (now.component != 0 && !(now == selectedBefore)) {
        ShowBrowserNodeDetails(now);
        return;
    }
    // The pane must not go on showing what is gone.
    CBrowseDetailForm* form = detailForm();
    // The selection did not move or is now empty, yet the pane may show a removed node that was
    // not the selected one. It then goes back to the selection, or is cleared if there is none.
    if (form && within(form->shownNode(), removed)) ShowBrowserNodeDetails(now);
}

}  // namespace workbench
