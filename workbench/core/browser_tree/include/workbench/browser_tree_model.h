// The database browser's tree as an item model: the components of one database of one connection
// at the root, the groups of a component under it and the attributes of a group under that,
// everything read through the browse queries. The tree is filled lazily: the components when a
// connection is chosen, a node's children when the window expands it (fillChildren); a collapse
// drops the children (dropChildren), so the next expansion reads them again. Memory follows the
// nodes shown, never the database: a group's rows are never read here.
//
// Engine updates insert a component or group node in id order or delete one with its subtree.
// Component and group nodes always offer an expand button; attributes never do.
//
// No widgets: the window gives the model a progress sink for its please-wait box and the icons.
// Window thread only; the reads block it while the connection's browse scan catches up.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbench/browse_queries.h"

namespace workbench {

// What every node carries: its component, group (0 on a component) and attribute (0 on a
// component or group).
struct BrowserNodeData {
    std::uint32_t component = 0;
    std::uint32_t group = 0;
    std::uint32_t attribute = 0;
    bool operator==(const BrowserNodeData&) const = default;
};

// Node images: the tree view's image list.
namespace browser_image {
inline constexpr int kComponent = 0;
inline constexpr int kGroup = 1;
inline constexpr int kAttribute = 2;
inline constexpr int kInstalledComponent = 3;
}  // namespace browser_image

// The please-wait box of the fills: begin opens the box with the caption when none is open and
// says whether it did (the fill then ends it).
class BrowserFillProgress {
public:
    virtual ~BrowserFillProgress() = default;
    virtual bool begin(const std::string& caption) = 0;
    virtual void setLines(const std::string& line1, const std::string& line2, const std::string& line3) = 0;
    virtual void end() = 0;
};

class BrowserTreeModel final : public QAbstractItemModel {
public:
    // The node's image number (browser_image).
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit BrowserTreeModel(QObject* parent = nullptr);
    ~BrowserTreeModel() override;

    // The database read from now on; the tree is emptied (not filled).
    void setDatabase(BrowseQueries* queries, DteConnection* connection, int kind);
    DteConnection* connection() const { return connection_; }
    int kind() const { return kind_; }
    void setProgress(BrowserFillProgress* progress) { progress_ = progress; }
    // The icon of an image number, for the decoration role.
    void setDecoration(std::function<QVariant(int image)> decoration) { decoration_ = std::move(decoration); }

    // Deletes every node.
    void clear();
    // Deletes every node and lists the components (in a box of its own).
    void fillComponents();
    // Deletes the node's children and reads them again: a component's groups, a group's
    // attributes; nothing for an attribute.
    void fillChildren(const QModelIndex& index);
    // Deletes the node's children; the next expansion reads them again.
    void dropChildren(const QModelIndex& index);
    // True once the node's children have been read (and not dropped since).
    bool childrenRead(const QModelIndex& index) const;

    // The engine's updates. The added node's index (invalid when nothing was added: the node
    // exists, its parent was never expanded, or the record cannot be read); removals say whether
    // a node went.
    QModelIndex addComponent(std::uint32_t component);
    bool removeComponent(std::uint32_t component);
    QModelIndex addGroup(std::uint32_t component, std::uint32_t group);
    bool removeGroup(std::uint32_t component, std::uint32_t group);

    BrowserNodeData nodeData(const QModelIndex& index) const;
    QModelIndex componentIndex(std::uint32_t component) const;
    QModelIndex groupIndex(std::uint32_t component, std::uint32_t group) const;
    QModelIndex indexOf(const BrowserNodeData& node) const;
    // Nodes in the tree now (the root not counted).
    std::size_t nodeCount() const { return nodeCount_; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    struct Seed;
    enum class Level : std::uint8_t { Root, Component, Group, Attribute };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node) const;
    Node* findChild(const Node& parent, std::uint32_t id) const;
    static std::size_t countNodes(const std::vector<std::unique_ptr<Node>>& children);
    void removeChildren(Node& node);
    void removeNode(Node& node);
    void insertSeeds(Node& parent, std::size_t at, std::vector<Seed> seeds);
    void fillGroups(Node& component);
    void fillAttributes(Node& group);
    void showLines(const std::string& line1, const std::string& line2, const std::string& line3);
    DteRequestBlock block(std::uint32_t component = 0, std::uint32_t group = 0) const;

    std::unique_ptr<Node> root_;
    BrowseQueries* queries_ = nullptr;
    DteConnection* connection_ = nullptr;
    int kind_ = browse_kind::kServiceProvider;
    BrowserFillProgress* progress_ = nullptr;
    std::function<QVariant(int)> decoration_;
    std::size_t nodeCount_ = 0;
};

}  // namespace workbench
