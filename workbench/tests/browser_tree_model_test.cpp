// The browser's tree model without a window, over a fixture database, checked by Qt's model
// tester after every change: the component listing, the fill of an expanded node's children and
// a collapse that drops them (so the next expansion reads again), the please-wait lines of each
// fill, and the engine's updates placing nodes in id order.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <memory>
#include <string>
#include <vector>

#include "browser_fixture_queries.h"
#include "workbench/browser_tree_model.h"

namespace workbench::test {
namespace {

// The caption is set when a box opens. The three lines start empty and are overwritten as the fill
// goes on, so what stays is the last text shown.
struct Lines {
    std::string caption, line1, line2, line3;
};

class RecordingProgress final : public BrowserFillProgress {
public:
    bool begin(const std::string& caption) override {
        // A second box while one is open is refused and not recorded, so the size of shown counts
        // accepted boxes.
        if (open) return false;
        open = true;
        shown.push_back({caption, {}, {}, {}});
        return true;
    }
    void setLines(const std::string& a, const std::string& b, const std::string& c) override {
        // Needs an accepted begin() first: back() on an empty vector is undefined behaviour.
        shown.back().line1 = a;
        shown.back().line2 = b;
        shown.back().line3 = c;
        ++lineChanges;
    }
    // The record stays in shown after the box closes, which lets a test read it once the fill has
    // returned.
    void end() override { open = false; }

    bool open = false;
    int lineChanges = 0;
    std::vector<Lines> shown;  // the last lines of each box opened
};

FixtureAttribute attribute(std::uint32_t id, const std::string& name) {
    FixtureAttribute a;
    a.id = id;
    a.name = name;
    return a;
}

class BrowserTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The ids leave gaps on purpose: components 1, 4, 9 and Beta's groups 1 and 5 give the
        // update tests room to insert 3 in between. Beta is the one not marked installed, and
        // Gamma has no groups.
        db.components = {
            {1, "Alpha", 1, {{1, "ComponentID", {}, {attribute(1, "Manufacturer"), attribute(2, "Product")}}}},
            {4, "Beta", 0,
             {{1, "ComponentID", {}, {attribute(1, "Manufacturer")}}, {5, "Ports", {1}, {attribute(1, "Index")}}}},
            {9, "Gamma", 1, {}},
        };
        // Setting the database reads nothing; the tree stays empty until fillComponents().
        model.setDatabase(&db, nullptr, browse_kind::kServiceProvider);
        model.setProgress(&progress);
    }
    // Reads one level only, in row order. The default parent is the invalid index, which stands
    // for the top level.
    std::vector<std::string> names(const QModelIndex& parent = QModelIndex()) const {
        std::vector<std::string> out;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            out.push_back(model.data(model.index(r, 0, parent)).toString().toStdString());
        }
        return out;
    }

    // Members are destroyed in reverse order, so db and progress, which the model is given by
    // pointer, outlive it.
    FixtureQueries db;
    RecordingProgress progress;
    BrowserTreeModel model;
    // Declared after the model because it takes its address. In Fatal mode a broken model rule
    // ends the test program at once instead of failing a single expectation.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(BrowserTree, ComponentsInTheOrderTheDatabaseListsThemWithTheirImages) {
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.hasChildren());
    model.fillComponents();
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(model.data(model.index(0, 0), BrowserTreeModel::kImageRole).toInt(), browser_image::kInstalledComponent);
    EXPECT_EQ(model.data(model.index(1, 0), BrowserTreeModel::kImageRole).toInt(), browser_image::kComponent);
    // The three numbers are component, group and attribute id; the levels below the node are 0.
    EXPECT_EQ(model.nodeData(model.index(2, 0)), (BrowserNodeData{9, 0, 0}));
    // Every component offers to expand, even one without groups, and nothing is read before.
    const QModelIndex gamma = model.index(2, 0);
    EXPECT_TRUE(model.hasChildren(gamma));
    EXPECT_EQ(model.rowCount(gamma), 0);
    EXPECT_FALSE(model.childrenRead(gamma));
    EXPECT_EQ(db.groupListings, 0);
    ASSERT_EQ(progress.shown.size(), 1u);
    EXPECT_EQ(progress.shown[0].caption, "Scanning the database");
    EXPECT_EQ(progress.shown[0].line1, "Reading component list from database");
    // The second line names the component read last, so the end of the listing is what remains.
    EXPECT_EQ(progress.shown[0].line2, "Gamma");
    EXPECT_FALSE(progress.open);

    // Filling again reads again and replaces the nodes.
    db.components.erase(db.components.begin());
    model.fillComponents();
    EXPECT_EQ(names(), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_EQ(db.componentListings, 2);
    // Two, not five: the three nodes of the first fill are gone.
    EXPECT_EQ(model.nodeCount(), 2u);
}

TEST_F(BrowserTree, EachExpansionReadsAndACollapseDropsTheChildren) {
    model.fillComponents();
    const QModelIndex beta = model.index(1, 0);
    model.fillChildren(beta);  // as the window does when the node expands
    EXPECT_EQ(names(beta), (std::vector<std::string>{"ComponentID", "Ports"}));
    EXPECT_EQ(db.groupListings, 1);
    EXPECT_TRUE(model.childrenRead(beta));
    EXPECT_EQ(model.nodeData(model.index(1, 0, beta)), (BrowserNodeData{4, 5, 0}));
    EXPECT_EQ(model.data(model.index(1, 0, beta), BrowserTreeModel::kImageRole).toInt(), browser_image::kGroup);
    EXPECT_EQ(progress.shown.back().line1, "Reading Group information for Component:");
    EXPECT_EQ(progress.shown.back().line2, "Beta");
    EXPECT_EQ(progress.shown.back().line3, "Ports");

    const QModelIndex ports = model.index(1, 0, beta);
    model.fillChildren(ports);
    ASSERT_EQ(model.rowCount(ports), 1);
    const QModelIndex index = model.index(0, 0, ports);
    // The row is 0 but the attribute id is 1: node data carries database ids, not positions.
    EXPECT_EQ(model.nodeData(index), (BrowserNodeData{4, 5, 1}));
    EXPECT_FALSE(model.hasChildren(index));
    model.fillChildren(index);  // an attribute has nothing to read
    // Still the one listing made for Ports; filling the attribute started none.
    EXPECT_EQ(db.attributeListings, 1);
    EXPECT_EQ(progress.shown.back().line1, "Reading Attribute information for Group:");
    // Here the second and third lines name the component and group being read, whereas a group
    // fill puts the group read last in the third.
    EXPECT_EQ(progress.shown.back().line2, "Beta");
    EXPECT_EQ(progress.shown.back().line3, "Ports");
    // Three components, Beta's two groups and one attribute. ComponentID was not filled, so its
    // attribute does not count.
    EXPECT_EQ(model.nodeCount(), 3u + 2u + 1u);

    // A collapse drops the subtree; a group added meanwhile shows at the next expansion.
    model.dropChildren(beta);
    // No rows, yet hasChildren() stays true, or the node could not be expanded again. beta itself
    // remains valid because only rows below it went; ports and index must not be used from here
    // on.
    EXPECT_EQ(model.rowCount(beta), 0);
    EXPECT_FALSE(model.childrenRead(beta));
    EXPECT_TRUE(model.hasChildren(beta));
    EXPECT_EQ(model.nodeCount(), 3u);
    db.component(4)->groups.push_back({7, "Totals", {}, {}});
    model.fillChildren(beta);
    EXPECT_EQ(names(beta), (std::vector<std::string>{"ComponentID", "Ports", "Totals"}));
    EXPECT_EQ(db.groupListings, 2);
    // A fill of read children replaces them.
    model.fillChildren(beta);
    EXPECT_EQ(db.groupListings, 3);
    EXPECT_EQ(model.rowCount(beta), 3);
    EXPECT_EQ(model.nodeCount(), 3u + 3u);
}

TEST_F(BrowserTree, ADatabaseThatCannotBeReadGivesAnEmptyTree) {
    FixtureQueries empty;
    model.setDatabase(&empty, nullptr, browse_kind::kInternal);
    model.fillComponents();
    EXPECT_EQ(model.rowCount(), 0);
    // Tells a level that was read and found empty from one that was never read.
    EXPECT_TRUE(model.childrenRead(QModelIndex()));
    // Without a database nothing is read at all.
    model.setDatabase(nullptr, nullptr, browse_kind::kInternal);
    model.fillComponents();
    // The count is from the first fill; the one without a database added nothing.
    EXPECT_EQ(empty.componentListings, 1);
}

TEST_F(BrowserTree, ComponentUpdatesGoInIdOrder) {
    model.fillComponents();  // 1 Alpha, 4 Beta, 9 Gamma
    struct Case {
        const char* name;
        std::uint32_t id;
        int row;  // -1: nothing added
    };
    // Added after the fill, so the tree still holds 1, 4, 9 and learns of these through
    // addComponent(). They are deliberately not listed in id order.
    db.components.push_back({12, "Delta", 1, {}});
    db.components.push_back({3, "Epsilon", 0, {}});
    db.components.push_back({0xFFFFFFFF, "Last", 1, {}});
    db.components.insert(db.components.begin(), FixtureComponent{{}, "Zero", 1, {}});
    // The cases build on one another. From 1, 4, 9: 12 goes to row 3, 3 to row 1, the largest id
    // to row 5 behind 12, and 0 to row 0. Ids must compare as unsigned: as a signed number
    // 0xFFFFFFFF would be -1 and sort first.
    const Case cases[] = {
        {"larger than every shown id: appended", 12, 3},
        {"between two: after the last smaller one", 3, 1},
        {"an id shown already", 4, -1},
        {"not in the database", 77, -1},
        {"the largest id", 0xFFFFFFFF, 5},
        {"smaller than every id: first", 0, 0},
    };
    for (const Case& c : cases) {
        const QModelIndex added = model.addComponent(c.id);
        EXPECT_EQ(added.isValid() ? added.row() : -1, c.row) << c.name;
        if (added.isValid()) {
            EXPECT_EQ(model.nodeData(added).component, c.id) << c.name;
        }
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Zero", "Alpha", "Epsilon", "Beta", "Gamma", "Delta", "Last"}));
    // Epsilon is not marked installed, so an added node takes its image from the database as a
    // listed one does.
    EXPECT_EQ(model.data(model.componentIndex(3), BrowserTreeModel::kImageRole).toInt(), browser_image::kComponent);

    // Removal takes the first node of the id with its subtree.
    model.fillChildren(model.componentIndex(4));
    // The group can be looked up only because the line before filled its component.
    model.fillChildren(model.groupIndex(4, 5));
    const std::size_t before = model.nodeCount();
    EXPECT_TRUE(model.removeComponent(4));
    // The component, its two groups and the one attribute of Ports: 10 nodes become 6.
    EXPECT_EQ(model.nodeCount(), before - 1 - 2 - 1);
    EXPECT_FALSE(model.componentIndex(4).isValid());
    EXPECT_FALSE(model.removeComponent(4));
}

TEST_F(BrowserTree, GroupUpdatesOnlyWhereTheGroupsWereRead) {
    model.fillComponents();
    db.component(4)->groups.push_back({3, "Middle", {}, {}});
    db.component(4)->groups.insert(db.component(4)->groups.begin(), FixtureGroup{0, "Before", {}, {}});
    db.component(4)->groups.push_back({8, "After", {}, {}});
    // Never expanded: nothing, its groups are read when it is.
    EXPECT_FALSE(model.addGroup(4, 3).isValid());
    EXPECT_FALSE(model.addGroup(33, 3).isValid());
    const QModelIndex beta = model.componentIndex(4);
    model.fillChildren(beta);  // Before(0) ComponentID(1) Ports(5) Middle(3) After(8), as listed
    // Takes the nodes out of the tree but leaves the groups in the database, so addGroup() can
    // find them again below.
    for (std::uint32_t g : {3u, 0u, 8u}) model.removeGroup(4, g);
    EXPECT_EQ(names(beta), (std::vector<std::string>{"ComponentID", "Ports"}));

    struct Case {
        const char* name;
        std::uint32_t group;
        int row;
    };
    // These also build on one another. From 1, 5: 3 goes to row 1, 0 to row 0, and 8 to row 4
    // after 0, 1, 3, 5.
    const Case cases[] = {
        {"between: before the first larger id", 3, 1},
        {"smaller than every id: first", 0, 0},
        {"larger than every id: last", 8, 4},
        {"an id shown already", 5, -1},
        {"not in the database", 40, -1},
    };
    for (const Case& c : cases) {
        const QModelIndex added = model.addGroup(4, c.group);
        EXPECT_EQ(added.isValid() ? added.row() : -1, c.row) << c.name;
    }
    // Id order now, although the database lists Ports (5) before Middle (3).
    EXPECT_EQ(names(beta), (std::vector<std::string>{"Before", "ComponentID", "Middle", "Ports", "After"}));
    EXPECT_EQ(model.nodeData(model.groupIndex(4, 3)), (BrowserNodeData{4, 3, 0}));

    model.fillChildren(model.groupIndex(4, 5));
    EXPECT_TRUE(model.removeGroup(4, 5));
    EXPECT_FALSE(model.groupIndex(4, 5).isValid());
    EXPECT_FALSE(model.removeGroup(4, 5));
    EXPECT_FALSE(model.removeGroup(99, 1));
    // Three components and Beta's four remaining groups; the attribute of Ports went with it.
    EXPECT_EQ(model.nodeCount(), 3u + 4u);
    EXPECT_EQ(model.indexOf({4, 3, 0}), model.groupIndex(4, 3));
    EXPECT_FALSE(model.indexOf({4, 5, 1}).isValid());
}

}  // namespace
}  // namespace workbench::test
