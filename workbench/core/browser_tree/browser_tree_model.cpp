// The browser tree's nodes, their fills from the browse queries and the engine's updates.
#include "workbench/browser_tree_model.h"

#include <algorithm>

namespace workbench {
namespace {

constexpr const char* kScanningCaption = "Scanning the database";
constexpr const char* kReadingComponents = "Reading component list from database";
constexpr const char* kReadingGroups = "Reading Group information for Component:";
constexpr const char* kReadingAttributes = "Reading Attribute information for Group:";

std::string textOf(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

struct BrowserTreeModel::Node {
    BrowserNodeData ids;
    QString name;
    Node* parent = nullptr;
    int row = 0;
    Level level = Level::Root;
    std::uint8_t image = 0;
    bool childrenRead = false;
    std::vector<std::unique_ptr<Node>> children;

    std::uint32_t ownId() const {
        switch (level) {
            case Level::Component: return ids.component;
            case Level::Group: return ids.group;
            case Level::Attribute: return ids.attribute;
            default: return 0;
        }
    }
    bool expandable() const { return level == Level::Component || level == Level::Group; }
};

// A node about to be inserted, as a fill read it.
struct BrowserTreeModel::Seed {
    BrowserNodeData ids;
    QString name;
    Level level;
    std::uint8_t image;

    static Seed of(const DteComponentInfo& c) {
        return {{c.id, 0, 0},
                QString::fromLatin1(c.name ? c.name : ""),
                Level::Component,
                static_cast<std::uint8_t>(c.installed == 1 ? browser_image::kInstalledComponent
                                                           : browser_image::kComponent)};
    }
    static Seed of(std::uint32_t component, const DteGroupInfo& g) {
        return {{component, g.groupId, 0}, QString::fromLatin1(g.name ? g.name : ""), Level::Group,
                static_cast<std::uint8_t>(browser_image::kGroup)};
    }
    static Seed of(std::uint32_t component, std::uint32_t group, const DteAttributeInfo& a) {
        return {{component, group, a.attributeId}, QString::fromLatin1(a.name ? a.name : ""), Level::Attribute,
                static_cast<std::uint8_t>(browser_image::kAttribute)};
    }
};

BrowserTreeModel::BrowserTreeModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

BrowserTreeModel::~BrowserTreeModel() = default;

void BrowserTreeModel::setDatabase(BrowseQueries* queries, DteConnection* connection, int kind) {
    clear();
    queries_ = queries;
    connection_ = connection;
    kind_ = kind;
}

DteRequestBlock BrowserTreeModel::block(std::uint32_t component, std::uint32_t group) const {
    return browseBlock(connection_, kind_, component, group);
}

void BrowserTreeModel::showLines(const std::string& line1, const std::string& line2, const std::string& line3) {
    if (progress_) progress_->setLines(line1, line2, line3);
}

// ---- nodes ------------------------------------------------------------------------------------

BrowserTreeModel::Node* BrowserTreeModel::nodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex BrowserTreeModel::indexOfNode(const Node* node) const {
    if (!node || node == root_.get()) return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

BrowserTreeModel::Node* BrowserTreeModel::findChild(const Node& parent, std::uint32_t id) const {
    for (const auto& child : parent.children) {
        if (child->ownId() == id) return child.get();
    }
    return nullptr;
}

std::size_t BrowserTreeModel::countNodes(const std::vector<std::unique_ptr<Node>>& children) {
    std::size_t n = children.size();
    for (const auto& child : children) n += countNodes(child->children);
    return n;
}

void BrowserTreeModel::removeChildren(Node& node) {
    if (node.children.empty()) return;
    beginRemoveRows(indexOfNode(&node), 0, static_cast<int>(node.children.size()) - 1);
    nodeCount_ -= countNodes(node.children);
    node.children.clear();
    endRemoveRows();
}

void BrowserTreeModel::removeNode(Node& node) {
    Node* parent = node.parent;
    const int row = node.row;
    beginRemoveRows(indexOfNode(parent), row, row);
    nodeCount_ -= 1 + countNodes(node.children);
    parent->children.erase(parent->children.begin() + row);
    for (std::size_t i = static_cast<std::size_t>(row); i < parent->children.size(); ++i) {
        parent->children[i]->row = static_cast<int>(i);
    }
    endRemoveRows();
}

void BrowserTreeModel::insertSeeds(Node& parent, std::size_t at, std::vector<Seed> seeds) {
    if (seeds.empty()) return;
    const int first = static_cast<int>(at);
    beginInsertRows(indexOfNode(&parent), first, first + static_cast<int>(seeds.size()) - 1);
    std::vector<std::unique_ptr<Node>> made;
    made.reserve(seeds.size());
    for (Seed& seed : seeds) {
        auto node = std::make_unique<Node>();
        node->ids = seed.ids;
        node->name = std::move(seed.name);
        node->parent = &parent;
        node->level = seed.level;
        node->image = seed.image;
        made.push_back(std::move(node));
    }
    parent.children.insert(parent.children.begin() + first, std::make_move_iterator(made.begin()),
                           std::make_move_iterator(made.end()));
    for (std::size_t i = at; i < parent.children.size(); ++i) parent.children[i]->row = static_cast<int>(i);
    nodeCount_ += seeds.size();
    endInsertRows();
}

// ---- fills ------------------------------------------------------------------------------------

void BrowserTreeModel::clear() {
    removeChildren(*root_);
    root_->childrenRead = false;
}

void BrowserTreeModel::fillComponents() {
    clear();
    if (!queries_) return;
    const bool opened = progress_ && progress_->begin(kScanningCaption);
    showLines(kReadingComponents, {}, {});
    std::vector<Seed> seeds;
    DteRequestBlock b = block();
    for (const DteComponentInfo* c = queries_->firstComponent(b); c; c = queries_->nextComponent(b)) {
        if (progress_) showLines(kReadingComponents, textOf(c->name), {});
        seeds.push_back(Seed::of(*c));
    }
    insertSeeds(*root_, 0, std::move(seeds));
    root_->childrenRead = true;
    if (opened) progress_->end();
}

void BrowserTreeModel::fillChildren(const QModelIndex& index) {
    Node* node = nodeOf(index);
    if (!node || !queries_) return;
    if (node->level == Level::Component) fillGroups(*node);
    if (node->level == Level::Group) fillAttributes(*node);
}

void BrowserTreeModel::fillGroups(Node& component) {
    const bool opened = progress_ && progress_->begin(kScanningCaption);
    DteRequestBlock find = block(component.ids.component);
    const DteComponentInfo* c = queries_->findComponent(find);
    const std::string componentName = c ? textOf(c->name) : std::string();
    showLines(kReadingGroups, componentName, {});
    std::vector<Seed> seeds;
    DteRequestBlock b = block(component.ids.component);
    for (const DteGroupInfo* g = queries_->firstGroup(b); g; g = queries_->nextGroup(b)) {
        if (progress_) showLines(kReadingGroups, componentName, textOf(g->name));
        seeds.push_back(Seed::of(component.ids.component, *g));
    }
    removeChildren(component);
    insertSeeds(component, 0, std::move(seeds));
    component.childrenRead = true;
    if (opened) progress_->end();
}

void BrowserTreeModel::fillAttributes(Node& group) {
    const bool opened = progress_ && progress_->begin(kScanningCaption);
    DteRequestBlock findComponent = block(group.ids.component);
    const DteComponentInfo* c = queries_->findComponent(findComponent);
    const std::string componentName = c ? textOf(c->name) : std::string();
    DteRequestBlock findGroup = block(group.ids.component, group.ids.group);
    const DteGroupInfo* g = queries_->findGroup(findGroup);
    const std::string groupName = g ? textOf(g->name) : std::string();
    showLines(kReadingAttributes, groupName, {});
    std::vector<Seed> seeds;
    DteRequestBlock b = block(group.ids.component, group.ids.group);
    for (const DteAttributeInfo* a = queries_->firstAttribute(b); a; a = queries_->nextAttribute(b)) {
        showLines(kReadingAttributes, componentName, groupName);
        seeds.push_back(Seed::of(group.ids.component, group.ids.group, *a));
    }
    removeChildren(group);
    insertSeeds(group, 0, std::move(seeds));
    group.childrenRead = true;
    if (opened) progress_->end();
}

void BrowserTreeModel::dropChildren(const QModelIndex& index) {
    Node* node = nodeOf(index);
    if (!node || !node->expandable()) return;
    removeChildren(*node);
    node->childrenRead = false;
}

bool BrowserTreeModel::childrenRead(const QModelIndex& index) const {
    const Node* node = index.isValid() ? nodeOf(index) : root_.get();
    return node && node->childrenRead;
}

// ---- updates ----------------------------------------------------------------------------------

QModelIndex BrowserTreeModel::addComponent(std::uint32_t component) {
    if (!queries_ || findChild(*root_, component)) return {};
    // After the last node whose id is smaller; first when there is none.
    std::size_t at = 0;
    for (const auto& node : root_->children) {
        if (node->ids.component < component) at = static_cast<std::size_t>(node->row) + 1;
    }
    DteRequestBlock find = block(component);
    const DteComponentInfo* c = queries_->findComponent(find);
    if (!c) return {};
    insertSeeds(*root_, at, {Seed::of(*c)});
    return index(static_cast<int>(at), 0);
}

bool BrowserTreeModel::removeComponent(std::uint32_t component) {
    Node* node = findChild(*root_, component);
    if (!node) return false;
    removeNode(*node);
    return true;
}

QModelIndex BrowserTreeModel::addGroup(std::uint32_t component, std::uint32_t group) {
    Node* c = findChild(*root_, component);
    // A component whose groups were never read gets them when it is expanded.
    if (!queries_ || !c || !c->childrenRead || findChild(*c, group)) return {};
    // Before the first node whose id is larger; last when there is none.
    std::size_t at = c->children.size();
    for (const auto& node : c->children) {
        if (node->ids.group > group) {
            at = static_cast<std::size_t>(node->row);
            break;
        }
    }
    DteRequestBlock find = block(component, group);
    const DteGroupInfo* g = queries_->findGroup(find);
    if (!g) return {};
    insertSeeds(*c, at, {Seed::of(component, *g)});
    return index(static_cast<int>(at), 0, indexOfNode(c));
}

bool BrowserTreeModel::removeGroup(std::uint32_t component, std::uint32_t group) {
    Node* c = findChild(*root_, component);
    Node* g = c ? findChild(*c, group) : nullptr;
    if (!g) return false;
    removeNode(*g);
    return true;
}

// ---- lookups ----------------------------------------------------------------------------------

BrowserNodeData BrowserTreeModel::nodeData(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node ? node->ids : BrowserNodeData{};
}

QModelIndex BrowserTreeModel::componentIndex(std::uint32_t component) const {
    return indexOfNode(findChild(*root_, component));
}

QModelIndex BrowserTreeModel::groupIndex(std::uint32_t component, std::uint32_t group) const {
    const Node* c = findChild(*root_, component);
    return c ? indexOfNode(findChild(*c, group)) : QModelIndex();
}

QModelIndex BrowserTreeModel::indexOf(const BrowserNodeData& ids) const {
    const Node* node = ids.component ? findChild(*root_, ids.component) : nullptr;
    if (node && ids.group) node = findChild(*node, ids.group);
    if (node && ids.group && ids.attribute) node = findChild(*node, ids.attribute);
    return indexOfNode(node);
}

// ---- the item model ---------------------------------------------------------------------------

QModelIndex BrowserTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    if (!p || column != 0 || row < 0 || static_cast<std::size_t>(row) >= p->children.size()) return {};
    return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex BrowserTreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    if (!node || !node->parent) return {};
    return indexOfNode(node->parent);
}

int BrowserTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Node* node = parent.isValid() ? nodeOf(parent) : root_.get();
    return node ? static_cast<int>(node->children.size()) : 0;
}

int BrowserTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool BrowserTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = parent.isValid() ? nodeOf(parent) : root_.get();
    if (!node) return false;
    if (node->level == Level::Root) return !node->children.empty();
    return node->expandable();
}

QVariant BrowserTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole: return node->name;
        case kImageRole: return static_cast<int>(node->image);
        case Qt::DecorationRole: return decoration_ ? decoration_(node->image) : QVariant();
        default: return {};
    }
}

Qt::ItemFlags BrowserTreeModel::flags(const QModelIndex& index) const {
    return nodeOf(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace workbench
