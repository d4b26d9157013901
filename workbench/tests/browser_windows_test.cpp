// Database browsers offscreen against a real Service Provider, driven as a tester drives them:
// the browser opened from the menu, a system chosen in the toolbar combo, nodes expanded and
// selected with the keyboard and the mouse, rows stepped to the row after the last, values set
// (typed and picked from the enumeration) and read back from the Service Provider, refused texts,
// the engine's database changes arriving through the main frame, and closed browsers.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "browse_fixture_engine.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "engine/dte_connection.h"
#include "engine/dte_database.h"
#include "resources/command_ids.h"
#include "system_fixture.h"
#include "workbench/browse_detail_form.h"
#include "workbench/browser_view.h"
#include "workbench/main_frame.h"
#include "workbench/shell_events.h"

namespace workbench::test {
namespace {

// A component of every kind of attribute the form shows: a keyless group of settings (a counter,
// an enumeration, a 64-bit counter, a write-only number, a date), a table of three ports and a
// table of one spare slot (whose row a test deletes, leaving a table without rows).
const char* const kLabMif = R"(Start Component
  Name = "Lab Adapter"
  Description = "An adapter for the browser tests"
  Pragma = "SNMP:1.3.6.1.4.1.9999"
  Start Group
    Name = "ComponentID"
    Class = "DMTF|ComponentID|001"
    ID = 1
    Start Attribute
      Name = "Manufacturer"
      ID = 1
      Access = Read-Only
      Type = String(64)
      Value = "Lab Works"
    End Attribute
  End Group
  Start Group
    Name = "Settings"
    Class = "Lab|Settings|001"
    ID = 2
    Description = "What the adapter is set to"
    Pragma = "settings pragma"
    Start Attribute
      Name = "Speed"
      ID = 1
      Description = "Megabits per second"
      Access = Read-Write
      Type = Counter
      Value = 100
    End Attribute
    Start Attribute
      Name = "Mode"
      ID = 2
      Access = Read-Write
      Storage = Specific
      Type = Start Enum
        1 = "Auto"
        2 = "Manual"
        3 = "Off"
      End Enum
      Value = 2
    End Attribute
    Start Attribute
      Name = "Frames"
      ID = 3
      Access = Read-Only
      Type = Counter64
      Value = 4294967298
    End Attribute
    Start Attribute
      Name = "Secret"
      ID = 4
      Access = Write-Only
      Type = Integer
    End Attribute
    Start Attribute
      Name = "Installed"
      ID = 5
      Access = Read-Write
      Type = Date
      Value = "19980302140509.123000-300"
    End Attribute
  End Group
  Start Group
    Name = "Ports"
    Class = "Lab|Ports|001"
    Key = 1
    Start Attribute
      Name = "Index"
      ID = 1
      Access = Read-Only
      Type = Integer
      Value = 0
    End Attribute
    Start Attribute
      Name = "Label"
      ID = 2
      Access = Read-Write
      Storage = Common
      Type = String(16)
      Value = ""
    End Attribute
  End Group
  Start Table
    Name = "Ports"
    Class = "Lab|Ports|001"
    ID = 3
    {1, "p1"}
    {2, "p2"}
    {3, "p3"}
  End Table
  Start Group
    Name = "Spares"
    Class = "Lab|Spares|001"
    Key = 1
    Start Attribute
      Name = "Slot"
      ID = 1
      Access = Read-Only
      Type = Integer
      Value = 0
    End Attribute
  End Group
  Start Table
    Name = "Spares"
    Class = "Lab|Spares|001"
    ID = 4
    {5}
  End Table
End Component
)";

class BrowserWindows : public SystemWindows {
protected:
    void TearDown() override {
        if (other_) DmiUnregister(other_);
        SystemWindows::TearDown();
    }

    // A session of another client of the same Service Provider.
    DmiHandle other() {
        if (!other_) {
            EXPECT_EQ(DmiRegister(&other_), 0u);
        }
        return other_;
    }
    std::uint32_t installLab() {
        DmiErrorStatus status = 0;
        std::string messages;
        const DmiId id = enginetest::installMif(other(), kLabMif, &status, &messages);
        EXPECT_NE(id, 0u) << status << " " << messages;
        return id;
    }
    std::string writeMif(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void route(unsigned id) {
        app_->mainFrame()->routeCommand(id);
        pump();
    }
    CBrowserView* openBrowser(int kind) {
        route(kind == 0 ? cmd::kSpDatabase : cmd::kInternalDatabase);
        CChildFrame* frame = app_->mainFrame()->activeChildFrame();
        return frame ? dynamic_cast<CBrowserView*>(frame->activeView()) : nullptr;
    }
    // Picks the system in the toolbar combo as a tester does.
    void chooseInCombo(int position) {
        QComboBox* combo = app_->mainFrame()->connectionCombo();
        ASSERT_TRUE(combo);
        combo->setCurrentIndex(position);
        emit combo->activated(position);
        pump();
    }
    static QModelIndex child(CBrowserView* view, const QModelIndex& parent, const std::string& name) {
        BrowserTreeModel* m = view->model();
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (m->data(i).toString().toStdString() == name) return i;
        }
        return {};
    }
    static std::vector<std::string> names(CBrowserView* view, const QModelIndex& parent = {}) {
        std::vector<std::string> out;
        for (int r = 0; r < view->model()->rowCount(parent); ++r) {
            out.push_back(view->model()->data(view->model()->index(r, 0, parent)).toString().toStdString());
        }
        return out;
    }
    // A click on the node, then the key (Right expands, Left collapses) when one is given.
    void click(CBrowserView* view, const QModelIndex& index, Qt::Key key = Qt::Key_unknown) {
        ASSERT_TRUE(index.isValid());
        QTreeView* tree = view->tree();
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
        if (key != Qt::Key_unknown) QTest::keyClick(tree, key);
        pump();
    }
    static std::string field(CBrowseDetailForm* form, unsigned id) {
        auto* edit = form->findChild<QLineEdit*>(QString::number(id));
        return edit ? toBytes(edit->text()) : "<no field>";
    }
    static QPushButton* button(CBrowseDetailForm* form, unsigned id) {
        return form->findChild<QPushButton*>(QString::number(id));
    }
    static QLineEdit* valueBox(CBrowseDetailForm* form) { return form->findChild<QLineEdit*>(QStringLiteral("1153")); }
    void press(CBrowseDetailForm* form, unsigned id) {
        auto* b = form->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
        pump();
    }
    void typeValue(CBrowseDetailForm* form, const std::string& text) {
        QLineEdit* box = valueBox(form);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, fromBytes(text));
    }
    // The keyless group's value as another client reads it.
    std::uint32_t spNumber(std::uint32_t component, std::uint32_t group, std::uint32_t attribute) {
        DmiDataUnion* value = nullptr;
        EXPECT_EQ(DmiGetAttribute(other(), component, group, attribute, nullptr, &value), 0u);
        const std::uint32_t n = value ? value->value.counter : 0xDEADu;
        ReleaseDmiDataUnion(value, GetMemoryContext(0));
        return n;
    }
    // Opens a Service Provider browser on the first system, its tree filled.
    CBrowserView* browseFirstSystem() {
        CBrowserView* view = openBrowser(0);
        if (!view) return nullptr;
        chooseInCombo(0);
        return view;
    }
    // Selects the attribute by its group and name (expanding the way there with the keyboard).
    void selectAttribute(CBrowserView* view, const std::string& group, const std::string& attribute) {
        const QModelIndex lab = child(view, {}, "Lab Adapter");
        if (!view->model()->childrenRead(lab)) click(view, lab, Qt::Key_Right);
        const QModelIndex g = child(view, child(view, {}, "Lab Adapter"), group);
        if (!view->model()->childrenRead(g)) click(view, g, Qt::Key_Right);
        click(view, child(view, g, attribute));
    }

    // The application started, the component installed, the system connected and browsed: lab_,
    // view_ and form_ are the component, the browser and its form.
    bool browseLab() {
        startLinked();
        lab_ = installLab();
        if (lab_ == 0 || connectThroughTheDialog("lab") == 0) return false;
        view_ = browseFirstSystem();
        form_ = view_ ? view_->detailForm() : nullptr;
        return form_ != nullptr;
    }

    DmiHandle other_ = 0;
    std::uint32_t lab_ = 0;
    CBrowserView* view_ = nullptr;
    CBrowseDetailForm* form_ = nullptr;
};

TEST_F(BrowserWindows, ATesterBrowsesTheServiceProvidersDatabase) {
    startLinked();
    const std::uint32_t lab = installLab();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    CBrowserView* view = openBrowser(0);
    ASSERT_TRUE(view);
    CChildFrame* frame = view->frame();
    EXPECT_EQ(toBytes(frame->windowTitle()), "Service Provider DB Browser : -- Unconnected --");
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(app_->mainFrame()->browserViews().size(), 1u);

    chooseInCombo(0);
    EXPECT_EQ(toBytes(frame->windowTitle()), "Service Provider DB Browser : lab");
    EXPECT_EQ(names(view), (std::vector<std::string>{"DMI Service Provider", "Lab Adapter"}));
    CBrowseDetailForm* form = view->detailForm();
    ASSERT_TRUE(form);
    // The first node is selected and shown.
    EXPECT_EQ(view->tree()->currentIndex(), view->model()->index(0, 0));
    EXPECT_EQ(field(form, 1140), "DMI Service Provider [ID = 1]");

    const QModelIndex component = child(view, {}, "Lab Adapter");
    click(view, component);
    EXPECT_EQ(field(form, 1140), "Lab Adapter [ID = " + std::to_string(lab) + "]");
    EXPECT_EQ(field(form, 1141), "An adapter for the browser tests");
    EXPECT_EQ(field(form, 1142), "SNMP:1.3.6.1.4.1.9999");
    EXPECT_FALSE(button(form, 1158)->isEnabled());

    QTest::keyClick(view->tree(), Qt::Key_Right);  // expands: the groups are read
    pump();
    EXPECT_EQ(names(view, component), (std::vector<std::string>{"ComponentID", "Settings", "Ports", "Spares"}));
    const QModelIndex ports = child(view, component, "Ports");
    click(view, ports, Qt::Key_Right);
    EXPECT_EQ(field(form, 1143), "Ports [ID = 3]");
    EXPECT_EQ(field(form, 1144), "Lab|Ports|001");
    EXPECT_EQ(field(form, 1146), "1");
    EXPECT_EQ(names(view, ports), (std::vector<std::string>{"Index", "Label"}));

    // A row at a time, up to the row after the last.
    click(view, child(view, ports, "Label"));
    EXPECT_EQ(field(form, 1148), "Label [ID = 2]");
    EXPECT_EQ(field(form, 1150), "Display String");
    EXPECT_EQ(field(form, 1151), "Read-Write, Common");
    EXPECT_EQ(field(form, 1153), "p1");
    EXPECT_TRUE(button(form, 1156)->isEnabled());
    EXPECT_FALSE(button(form, 1154)->isEnabled());
    EXPECT_TRUE(button(form, 1155)->isEnabled());
    press(form, 1155);
    EXPECT_EQ(field(form, 1153), "p2");
    press(form, 1155);
    EXPECT_EQ(field(form, 1153), "p3");
    press(form, 1155);  // the Service Provider answers 266: back on the last row
    EXPECT_EQ(field(form, 1153), "p3");
    EXPECT_EQ(form->rows().rowIndex(), 2u);
    EXPECT_EQ(form->rows().lastRow(), 2u);
    EXPECT_FALSE(button(form, 1155)->isEnabled());
    EXPECT_TRUE(boxes_.shown.empty());
    // Another attribute of the same table keeps the row.
    click(view, child(view, ports, "Index"));
    EXPECT_EQ(field(form, 1153), "3");
    EXPECT_EQ(field(form, 1151), "Read-Only, Specific");
    EXPECT_TRUE(valueBox(form)->isReadOnly());
    EXPECT_FALSE(button(form, 1158)->isEnabled());
    press(form, 1154);
    EXPECT_EQ(field(form, 1153), "2");
    press(form, 1156);
    EXPECT_EQ(field(form, 1153), "1");
    EXPECT_FALSE(button(form, 1154)->isEnabled());
    press(form, 1155);
    EXPECT_EQ(field(form, 1153), "2");

    // A collapse by the tester's mouse (on the node's button) drops the children and shows the
    // collapsed node, which becomes the selection.
    EXPECT_EQ(field(form, 1148), "Index [ID = 1]");
    QTreeView* tree = view->tree();
    const QRect at = tree->visualRect(ports);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(at.x() - tree->indentation() / 2, at.center().y()));
    pump();
    EXPECT_EQ(view->model()->rowCount(ports), 0);
    EXPECT_EQ(tree->currentIndex(), ports);
    EXPECT_EQ(field(form, 1143), "Ports [ID = 3]");
    EXPECT_EQ(field(form, 1148), "");
    // Another group shown in between: the table starts on the first row again.
    selectAttribute(view, "Settings", "Speed");
    selectAttribute(view, "Ports", "Label");
    EXPECT_EQ(field(form, 1153), "p1");
}

TEST_F(BrowserWindows, ValuesOfEachKindAndWhatTheirControlsAllow) {
    ASSERT_TRUE(browseLab());
    selectAttribute(view_, "Settings", "Frames");
    EXPECT_EQ(field(form_, 1150), "Counter64");
    EXPECT_EQ(field(form_, 1153), "0x1:0x2");
    EXPECT_TRUE(valueBox(form_)->isReadOnly());
    EXPECT_FALSE(button(form_, 1158)->isEnabled());
    // A group without keys has no row buttons.
    for (unsigned id : {1154u, 1155u, 1156u}) EXPECT_FALSE(button(form_, id)->isEnabled()) << id;

    selectAttribute(view_, "Settings", "Installed");
    EXPECT_EQ(field(form_, 1150), "Date");
    EXPECT_EQ(field(form_, 1153), "19980302140509.123000-300");
    EXPECT_EQ(valueBox(form_)->maxLength(), 28);

    selectAttribute(view_, "Settings", "Secret");
    EXPECT_EQ(field(form_, 1151), "Write-Only, Specific");
    EXPECT_EQ(field(form_, 1153), "");
    EXPECT_FALSE(valueBox(form_)->isReadOnly());
    EXPECT_TRUE(button(form_, 1158)->isEnabled());

    selectAttribute(view_, "Settings", "Mode");
    EXPECT_EQ(field(form_, 1151), "Read-Write, Specific");
    EXPECT_EQ(field(form_, 1153), "Manual");
    EXPECT_TRUE(form_->findChild<QAbstractButton*>(QStringLiteral("1159"))->isVisible());
    EXPECT_TRUE(boxes_.shown.empty());

    // A table without rows: the first row's read answers 266 and the row stays the first.
    DmiAttributeValues* slot = DteAllocAttributeValues(1);
    slot->list[0].id = 1;
    slot->list[0].data.type = DMI_DATATYPE_INTEGER;
    slot->list[0].data.value.integer = 5;
    DmiRowData row{lab_, 4, nullptr, slot, nullptr};
    ASSERT_EQ(DmiDeleteRow(other(), &row), 0u);
    DteFreeAttributeValues(slot, 1);
    selectAttribute(view_, "Spares", "Slot");
    EXPECT_EQ(form_->rows().rowIndex(), 0u);
    EXPECT_EQ(field(form_, 1153), "");
    EXPECT_TRUE(button(form_, 1156)->isEnabled());
    EXPECT_FALSE(button(form_, 1154)->isEnabled());
    EXPECT_FALSE(button(form_, 1155)->isEnabled());
    press(form_, 1156);
    EXPECT_EQ(form_->rows().rowIndex(), 0u);
    EXPECT_TRUE(boxes_.shown.empty());
    QWidget* shot = view_->frame();
    shot->grab().save(QStringLiteral(VELT_ARTEFACT_DIR "/browser_window.png"));

    // A read that fails otherwise: the engine's box, "Unknown" in the value box, the form usable.
    sp_->setFault(0x3003, 0x106, 1, 0);  // the next DmiGetMultiple
    selectAttribute(view_, "Settings", "Speed");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error in the DTE engine");
    EXPECT_EQ(field(form_, 1153), "Unknown");
    EXPECT_TRUE(button(form_, 1158)->isEnabled());
    selectAttribute(view_, "Settings", "Frames");
    EXPECT_EQ(field(form_, 1153), "0x1:0x2");
}

TEST_F(BrowserWindows, SetStoresTypedAndPickedValuesAndRefusesTextsThatDoNotFit) {
    ASSERT_TRUE(browseLab());
    selectAttribute(view_, "Settings", "Speed");
    EXPECT_EQ(field(form_, 1153), "100");
    typeValue(form_, "250");
    press(form_, 1158);
    EXPECT_EQ(field(form_, 1153), "250");  // read back
    EXPECT_EQ(spNumber(lab_, 2, 1), 250u);

    // Texts that are no Counter: a box, nothing sent, the value read back and selected.
    for (const char* text : {"12abc", "99999999999"}) {
        boxes_.shown.clear();
        typeValue(form_, text);
        press(form_, 1158);
        ASSERT_EQ(boxes_.shown.size(), 1u) << text;
        EXPECT_EQ(boxes_.shown[0].caption, "Invalid Request");
        EXPECT_EQ(boxes_.shown[0].text.rfind("\"" + std::string(text) + "\" is not a value for a Counter32", 0), 0u)
            << boxes_.shown[0].text;
        EXPECT_EQ(field(form_, 1153), "250");
        EXPECT_EQ(toBytes(valueBox(form_)->selectedText()), "250");
        EXPECT_EQ(spNumber(lab_, 2, 1), 250u) << text;
    }
    // A text the number check refuses says so once.
    boxes_.shown.clear();
    typeValue(form_, "-5");
    press(form_, 1158);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "This is not a numeric value!");

    // The enumeration: the list drops down over the value box, an entry is picked and set.
    selectAttribute(view_, "Settings", "Mode");
    press(form_, 1159);
    auto* list = form_->findChild<QListWidget*>(QStringLiteral("1157"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(valueBox(form_)->isVisible());
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(2)).center());
    pump();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(valueBox(form_)->isVisible());
    EXPECT_EQ(field(form_, 1153), "Off");
    press(form_, 1158);
    EXPECT_EQ(field(form_, 1153), "Off");
    EXPECT_EQ(spNumber(lab_, 2, 2), 3u);
    // A name that is no entry and no number is refused before anything is sent.
    boxes_.shown.clear();
    typeValue(form_, "Offline");
    press(form_, 1158);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Invalid Request");
    EXPECT_EQ(spNumber(lab_, 2, 2), 3u);
    // A number the Service Provider refuses: the engine's box, and what it holds is shown.
    boxes_.shown.clear();
    typeValue(form_, "7");
    press(form_, 1158);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error in the DTE engine");
    EXPECT_EQ(field(form_, 1153), "Off");
    EXPECT_EQ(spNumber(lab_, 2, 2), 3u);

    // A date goes as its 25 characters.
    selectAttribute(view_, "Settings", "Installed");
    typeValue(form_, "20240307090501.042000+060");
    press(form_, 1158);
    EXPECT_EQ(field(form_, 1153), "20240307090501.042000+060");
    boxes_.shown.clear();
    typeValue(form_, "yesterday");
    press(form_, 1158);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(field(form_, 1153), "20240307090501.042000+060");
}

TEST_F(BrowserWindows, TheInternalDatabaseFollowsInstallsAndUninstalls) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    auto* connection = static_cast<DteConnection*>(app_->connections().entries().front().engineConnection);
    CBrowserView* spView = browseFirstSystem();
    ASSERT_TRUE(spView);
    CBrowserView* view = openBrowser(1);
    ASSERT_TRUE(view);
    EXPECT_EQ(toBytes(view->frame()->windowTitle()), "VELT Internal DB Browser : -- Unconnected --");
    CBrowseDetailForm* form = view->detailForm();
    chooseInCombo(0);
    // No internal database was built: an empty tree, the pane as it was.
    EXPECT_EQ(toBytes(view->frame()->windowTitle()), "VELT Internal DB Browser : lab");
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(field(form, 1140), "");

    // An install posts the change: the component appears, selected and shown.
    const std::string mif = writeMif("lab.mif", kLabMif);
    std::uint32_t id = 0;
    ASSERT_EQ(DteDbInstallComponent(mif.c_str(), connection, &id), 0u);
    ASSERT_TRUE(pumpUntil([&] { return view->model()->rowCount() == 1; }));
    EXPECT_EQ(names(view), (std::vector<std::string>{"Lab Adapter"}));
    EXPECT_EQ(view->tree()->currentIndex(), view->model()->index(0, 0));
    EXPECT_EQ(field(form, 1140), "Lab Adapter [ID = " + std::to_string(id) + "]");
    EXPECT_EQ(names(spView), (std::vector<std::string>{"DMI Service Provider"})) << "the other database";

    // The internal database's values: set and read back.
    selectAttribute(view, "Settings", "Speed");
    EXPECT_EQ(field(form, 1153), "100");
    typeValue(form, "0x20");
    press(form, 1158);
    EXPECT_EQ(field(form, 1153), "32");
    // A number without an entry of the enumeration is stored and shown as the number.
    selectAttribute(view, "Settings", "Mode");
    EXPECT_EQ(field(form, 1153), "Manual");
    typeValue(form, "7");
    press(form, 1158);
    EXPECT_EQ(field(form, 1153), "7");
    selectAttribute(view, "Ports", "Label");
    press(form, 1155);
    press(form, 1155);
    press(form, 1155);
    EXPECT_EQ(field(form, 1153), "p3");
    EXPECT_EQ(form->rows().lastRow(), 2u);

    // The uninstall of the component being shown: the node goes, nothing is selected, and the
    // pane shows nothing of it any more.
    ASSERT_EQ(DteDbUninstallComponent(id, connection), 1u);
    ASSERT_TRUE(pumpUntil([&] { return view->model()->rowCount() == 0; }));
    EXPECT_FALSE(view->tree()->currentIndex().isValid());
    EXPECT_EQ(field(form, 1140), "");
    EXPECT_EQ(field(form, 1153), "");
    EXPECT_EQ(form->shownNode().component, 0u);
    EXPECT_FALSE(button(form, 1158)->isEnabled());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(BrowserWindows, AnotherClientsComponentsComeAndGoWhileTheyAreShown) {
    ASSERT_TRUE(browseLab());
    // Another client installs a component: the Service Provider tells the engine, and the tree
    // shows it in the place of its id.
    const std::uint32_t spare = enginetest::installMif(other(), enginetest::generatedMif("Spare Adapter", 2, 2));
    ASSERT_NE(spare, 0u);
    ASSERT_TRUE(pumpUntil([&] { return view_->model()->rowCount() == 3; }));
    EXPECT_EQ(names(view_), (std::vector<std::string>{"DMI Service Provider", "Lab Adapter", "Spare Adapter"}));
    EXPECT_EQ(view_->model()->nodeData(view_->model()->index(2, 0)).component, spare);

    // Its attribute shown, the other client deletes it: the node goes while selected, and the
    // selection and the pane move to the component before it.
    const QModelIndex node = child(view_, {}, "Spare Adapter");
    click(view_, node, Qt::Key_Right);
    const QModelIndex group = child(view_, node, "Group 2");
    click(view_, group, Qt::Key_Right);
    click(view_, child(view_, group, "Attribute 1"));
    EXPECT_EQ(field(form_, 1148), "Attribute 1 [ID = 1]");
    ASSERT_EQ(DmiDeleteComponent(other(), spare), 0u);
    ASSERT_TRUE(pumpUntil([&] { return view_->model()->rowCount() == 2; }));
    EXPECT_EQ(view_->model()->nodeData(view_->tree()->currentIndex()), (BrowserNodeData{lab_, 0, 0}));
    EXPECT_EQ(field(form_, 1140), "Lab Adapter [ID = " + std::to_string(lab_) + "]");
    EXPECT_EQ(field(form_, 1148), "");
    EXPECT_EQ(form_->shownNode(), (BrowserNodeData{lab_, 0, 0}));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(BrowserWindows, UpdatesReachOnlyOpenBrowsersOfTheirConnectionAndDatabase) {
    startLinked();
    installLab();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    ASSERT_NE(connectThroughTheDialog("twin"), 0u);
    void* lab = app_->connections().entries()[0].engineConnection;
    const std::uint32_t labId = DteConnectionId(static_cast<DteConnection*>(lab));
    const std::uint32_t twinId = DteConnectionId(static_cast<DteConnection*>(app_->connections().entries()[1].engineConnection));
    CBrowserView* view = browseFirstSystem();
    ASSERT_TRUE(view);
    CMainFrame* main = app_->mainFrame();
    const std::uint32_t labComponent = view->model()->nodeData(child(view, {}, "Lab Adapter")).component;
    auto update = [&](std::uint32_t connection, std::uint16_t database, std::uint16_t kind, std::uint32_t component,
                      std::uint32_t group = 0) {
        auto r = std::make_unique<BrowserUpdate>();
        *r = BrowserUpdate{connection, database, kind, component, group};
        main->OnBrowserUpdate(std::move(r));
    };
    // Removals for the other system or the other database change nothing.
    update(twinId, 0, 2, labComponent);
    update(labId, 1, 2, labComponent);
    EXPECT_EQ(view->model()->rowCount(), 2);
    // A group added to a component that was never expanded changes nothing; expanded, a group
    // deleted goes.
    update(labId, 0, 3, labComponent, 3);
    EXPECT_EQ(view->model()->rowCount(child(view, {}, "Lab Adapter")), 0);
    selectAttribute(view, "Ports", "Label");
    CBrowseDetailForm* form = view->detailForm();
    update(labId, 0, 4, labComponent, 3);
    const QModelIndex component = child(view, {}, "Lab Adapter");
    EXPECT_EQ(names(view, component), (std::vector<std::string>{"ComponentID", "Settings", "Spares"}));
    // The selection moved to the group before it, and the pane follows it.
    EXPECT_EQ(view->model()->nodeData(view->tree()->currentIndex()), (BrowserNodeData{labComponent, 2, 0}));
    EXPECT_EQ(field(form, 1143), "Settings [ID = 2]");
    // The group comes back where its id belongs.
    update(labId, 0, 3, labComponent, 3);
    EXPECT_EQ(names(view, component), (std::vector<std::string>{"ComponentID", "Settings", "Ports", "Spares"}));

    // A component removed while one of its groups is selected: the selection and the pane move on.
    update(labId, 0, 2, labComponent);
    EXPECT_EQ(names(view), (std::vector<std::string>{"DMI Service Provider"}));
    EXPECT_EQ(view->tree()->currentIndex(), view->model()->index(0, 0));
    EXPECT_EQ(field(form, 1140), "DMI Service Provider [ID = 1]");

    // A closed browser takes no more changes, even before its window is deleted.
    QPointer<CBrowserView> closed(view);
    view->frame()->close();
    EXPECT_TRUE(main->browserViews().empty());
    update(labId, 0, 1, labComponent);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->model()->rowCount(), 0);
    pump();
    EXPECT_FALSE(closed);
    update(labId, 0, 1, labComponent);  // nobody is there: the record is just freed
}

TEST_F(BrowserWindows, ANewConnectionMadeFromTheBrowserIsShownAtOnce) {
    startLinked();
    installLab();
    CBrowserView* view = openBrowser(0);
    ASSERT_TRUE(view);
    answerConnectDialog("lab", "local", "");
    route(cmd::kNewConnection);  // the browser window is active: the command is its own
    ASSERT_EQ(app_->connections().count(), 1u);
    EXPECT_EQ(toBytes(view->frame()->windowTitle()), "Service Provider DB Browser : lab");
    EXPECT_EQ(names(view), (std::vector<std::string>{"DMI Service Provider", "Lab Adapter"}));
    QComboBox* combo = app_->mainFrame()->connectionCombo();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("lab"));
    // A choice of a connection that does not exist changes nothing.
    route(cmd::kConnectionFirst + 5);
    EXPECT_EQ(toBytes(view->frame()->windowTitle()), "Service Provider DB Browser : lab");
    EXPECT_EQ(view->model()->rowCount(), 2);
}

// The Connections popup of a browser window holds "New..." (36864), whose update rule refills that
// same popup: opening it must not touch the items the refill removed.
TEST_F(BrowserWindows, OpeningTheConnectionsPopupOfABrowserListsEverySystem) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    ASSERT_NE(connectThroughTheDialog("bench"), 0u);
    ASSERT_TRUE(openBrowser(0));
    QMenu* database = FindSubMenuByText(app_->mainFrame()->currentMenu(), QStringLiteral("&Database"));
    QMenu* connections = FindSubMenuByText(database, QStringLiteral("C&onnections"));
    ASSERT_TRUE(connections);
    for (int opening = 0; opening < 2; ++opening) {
        emit connections->aboutToShow();  // what opening the popup does
        std::vector<std::string> items;
        for (QAction* a : connections->actions()) items.push_back(toBytes(a->text()));
        EXPECT_EQ(items, (std::vector<std::string>{"New...", "lab", "bench"}));
    }
}

TEST_F(BrowserWindows, TheCommandsExpandAndCollapseAndDisconnectingClosesTheBrowser) {
    ASSERT_TRUE(browseLab());
    const QModelIndex component = child(view_, {}, "Lab Adapter");
    click(view_, component);
    route(cmd::kExpandComponent);
    const QModelIndex ports = child(view_, component, "Ports");
    EXPECT_EQ(names(view_, ports), (std::vector<std::string>{"Index", "Label"}));
    EXPECT_TRUE(view_->tree()->isExpanded(ports));
    route(cmd::kCollapseAll);
    EXPECT_EQ(view_->model()->nodeCount(), 2u);
    route(cmd::kExpandAll);
    EXPECT_GT(view_->model()->nodeCount(), 2u + 4u + 2u);
    EXPECT_TRUE(view_->tree()->isExpanded(child(view_, child(view_, {}, "Lab Adapter"), "Settings")));

    QPointer<CChildFrame> frame(view_->frame());
    route(cmd::kDisconnectAll + 1);
    EXPECT_FALSE(frame);
    EXPECT_TRUE(app_->mainFrame()->browserViews().empty());
}

}  // namespace
}  // namespace workbench::test
