// The browse detail form: its controls, the fields of a component, group and attribute, value
// reads of one row, the row buttons, the enumeration list and Set.
#include "workbench/browse_detail_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/dte_connection.h"
#include "resources/string_table.h"
#include "workbench/browse_texts.h"
#include "workbench/browse_value_check.h"
#include "workbench/dialog_support.h"
#include "workbench/dropdown_arrow.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/value_texts.h"

namespace workbench {
namespace {

constexpr unsigned kFormDialogId = 109;
constexpr const char* kScanningCaption = "Scanning the database";
constexpr const char* kReadingValue = "Reading Attribute Value";
constexpr int kEnumerationRows = 6;
constexpr int kNoLengthLimit = 32767;  // the line edit's own largest length

std::string textOf(const char* t) { return t ? std::string(t) : std::string(); }

// A Service Provider's value calls wait inside the client library: the window goes on painting.
template <typename Call>
void spCall(int kind, Call&& call) {
    if (kind == browse_kind::kServiceProvider) {
        RunBlockingCall(call);
    } else {
        call();
    }
}

// The DMI value of a typed value for an attribute of the type; the strings and the date point
// into the typed value.
struct ValueToSet {
    DmiDataUnion data{};
    DmiString string{};
    DmiDate date{};
};

void fillValue(ValueToSet& out, TypedValue& typed, std::uint32_t attributeType) {
    out.data.type = typed.dataType;
    switch (typed.dataType) {
        case dmi_type::kCounter:
        case dmi_type::kGauge:
        case dmi_type::kInteger:
            // An enumeration's entry is an Integer: it goes as a number of the attribute's type.
            if (attributeType == dmi_type::kCounter || attributeType == dmi_type::kGauge ||
                attributeType == dmi_type::kInteger) {
                out.data.type = attributeType;
            }
            out.data.value.counter = typed.u32;
            break;
        case dmi_type::kCounter64:
        case dmi_type::kInteger64: out.data.value.counter64 = typed.u64; break;
        case dmi_type::kOctetString:
        case dmi_type::kDisplayString:
            out.string.size = static_cast<std::uint32_t>(typed.dmiString.size());
            out.string.body = typed.dmiString.data();
            out.data.value.str = &out.string;
            break;
        case dmi_type::kDate:
            std::copy(typed.date.begin(), typed.date.end(), out.date.bytes);
            out.data.value.date = &out.date;
            break;
        default: break;
    }
}

QGroupBox* makeBox(QWidget* parent, unsigned id, const char* title) {
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    setControlId(box, id);
    return box;
}

}  // namespace

// ---- the drop-down button -------------------------------------------------------------------

void CDropDownArrowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.save();
    const DropDownArrowDrawing d = dropDownArrowDrawing(0, 0, width(), height());
    p.fillRect(rect(), QColor(192, 192, 192));
    auto polyline = [&p](const std::array<DrawPoint, 3>& pts, const QColor& color) {
        p.setPen(color);
        const QPoint line[3] = {{pts[0].x, pts[0].y}, {pts[1].x, pts[1].y}, {pts[2].x, pts[2].y}};
        p.drawPolyline(line, 3);
    };
    polyline(d.whiteLine, Qt::white);
    polyline(d.blackLine, Qt::black);
    const QPoint arrow[3] = {{d.triangle[0].x, d.triangle[0].y},
                             {d.triangle[1].x, d.triangle[1].y},
                             {d.triangle[2].x, d.triangle[2].y}};
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 3);
    p.restore();
}

// ---- the form -------------------------------------------------------------------------------

QLineEdit* CBrowseDetailForm::makeEdit(QWidget* parent, unsigned id, bool editable) {
    auto* edit = new QLineEdit(parent);
    setControlId(edit, id);
    edit->setReadOnly(!editable);
    return edit;
}

QGridLayout* CBrowseDetailForm::addFields(QGroupBox* box, std::initializer_list<FieldRow> rows) {
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (const FieldRow& r : rows) {
        *r.edit = makeEdit(box, r.id);
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), box), row, 0);
        grid->addWidget(*r.edit, row++, 1);
    }
    return grid;
}

CBrowseDetailForm::CBrowseDetailForm(QWidget* parent) : CView(ViewKind::BrowseDetail, parent) {
    setObjectName(QString::number(kFormDialogId));
    auto* layout = new QVBoxLayout(this);

    QGroupBox* component = makeBox(this, 1222, "Component");
    addFields(component, {{"Name:", 1140, &componentName_}, {"Desc:", 1141, &componentDescription_},
                          {"Pragma:", 1142, &componentPragma_}});
    layout->addWidget(component);

    QGroupBox* group = makeBox(this, 1223, "Group");
    addFields(group, {{"Name:", 1143, &groupName_}, {"Class:", 1144, &groupClass_}, {"Desc:", 1145, &groupDescription_},
                      {"Keys:", 1146, &groupKeys_}, {"Pragma:", 1147, &groupPragma_}});
    layout->addWidget(group);

    attributeBox_ = makeBox(this, 1224, "Attribute");
    auto* ag = addFields(attributeBox_, {{"Name:", 1148, &attributeName_}, {"Desc:", 1149, &attributeDescription_},
                                         {"Type:", 1150, &attributeType_}, {"Acc/Sto:", 1151, &accessStorage_},
                                         {"Pragma:", 1152, &attributePragma_}});
    value_ = makeEdit(attributeBox_, 1153, true);
    int row = ag->rowCount();
    ag->addWidget(new QLabel(QStringLiteral("Value:"), attributeBox_), row, 0);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(0);
    valueRow->addWidget(value_);
    dropDown_ = new CDropDownArrowButton(attributeBox_);
    setControlId(dropDown_, 1159);
    dropDown_->setFixedWidth(16);
    valueRow->addWidget(dropDown_);
    ag->addLayout(valueRow, row++, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [this](unsigned id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), attributeBox_);
        setControlId(b, id);
        b->setAutoDefault(false);
        return b;
    };
    set_ = button(1158, "Set");
    firstRow_ = button(1156, "First Row");
    prevRow_ = button(1154, "Prev Row");
    nextRow_ = button(1155, "Next Row");
    for (QPushButton* b : {set_, firstRow_, prevRow_, nextRow_}) buttons->addWidget(b);
    ag->addLayout(buttons, row, 0, 1, 2);
    layout->addWidget(attributeBox_);
    layout->addStretch(1);

    // The list drops down over the value box; it lies outside the layout.
    enumeration_ = new QListWidget(attributeBox_);
    setControlId(enumeration_, 1157);
    enumeration_->hide();

    QObject::connect(set_, &QPushButton::clicked, this, [this] { OnSet(); });
    QObject::connect(firstRow_, &QPushButton::clicked, this, [this] { OnFirstRow(); });
    QObject::connect(prevRow_, &QPushButton::clicked, this, [this] { OnPrevRow(); });
    QObject::connect(nextRow_, &QPushButton::clicked, this, [this] { OnNextRow(); });
    QObject::connect(dropDown_, &QAbstractButton::clicked, this, [this] { OnDropDown(); });
    QObject::connect(enumeration_, &QListWidget::currentRowChanged, this, [this](int entry) {
        if (!fillingList_ && entry >= 0) OnEnumerationChosen(entry);
    });
    QObject::connect(enumeration_, &QListWidget::itemClicked, this,
                     [this](QListWidgetItem* item) { OnEnumerationChosen(enumeration_->row(item)); });

    Clear();
}

void CBrowseDetailForm::onInitialUpdate() {
    // Once the window is laid out: it grows until the form fits.
    QTimer::singleShot(0, this, [this] {
        CChildFrame* f = frame();
        const int missing = sizeHint().height() - height();
        if (f && missing > 0) f->resize(f->width(), f->height() + missing);
    });
}

void CBrowseDetailForm::onUpdate(CView*, long hint) {
    if (hint == 2) return;
    enumeration_->hide();
    dropDown_->hide();
    applyStates(NodeControlStates());
}

void CBrowseDetailForm::remember(DteConnection* connection, int kind) {
    kind_ = kind;
    connectionId_ = DteConnectionId(connection);
}

DteConnection* CBrowseDetailForm::connection() const { return DteConnectionById(connectionId_); }

// ---- the fields -----------------------------------------------------------------------------

void CBrowseDetailForm::Clear() {
    fields_ = Fields{};
    shown_ = {};
    enumeration_->hide();
    dropDown_->hide();
    showValueBox();
    putFields();
    applyStates(NodeControlStates());
}

void CBrowseDetailForm::componentFields() {
    dropDown_->hide();
    DteRequestBlock b = browseBlock(connection(), kind_, shown_.component);
    const DteComponentInfo* c = linkedBrowseQueries(kind_).findComponent(b);
    fields_.componentName = NameWithId(c ? c->name : nullptr, shown_.component);
    fields_.componentDescription = c ? textOf(c->description) : std::string();
    fields_.componentPragma = c ? textOf(c->pragma) : std::string();
}

void CBrowseDetailForm::groupFields() {
    dropDown_->hide();
    rows_.showGroup(shown_.component, shown_.group);
    DteRequestBlock b = browseBlock(connection(), kind_, shown_.component, shown_.group);
    const DteGroupInfo* g = linkedBrowseQueries(kind_).findGroup(b);
    keyCount_ = g ? g->keyCount : 0;
    fields_.groupName = NameWithId(g ? g->name : nullptr, shown_.group);
    fields_.groupClass = g ? textOf(g->className) : std::string();
    fields_.groupDescription = g ? textOf(g->description) : std::string();
    fields_.groupPragma = g ? textOf(g->pragma) : std::string();
    fields_.groupKeys = g ? GroupKeysText(*g) : std::string();
}

void CBrowseDetailForm::attributeFields() {
    const AttributeFacts a = attributeFacts();
    fields_.attributeName = NameWithId(a.found ? a.name.c_str() : nullptr, shown_.attribute);
    fields_.attributeDescription = a.description;
    fields_.attributePragma = a.pragma;
    dataType_ = a.type;
    fields_.attributeType = BrowseTypeText(a.type);
    const std::size_t limit = ValueBoxLimit(a.type);
    value_->setMaxLength(limit ? static_cast<int>(limit) : kNoLengthLimit);
    readOnly_ = false;
    enumFilled_ = false;
    fields_.accessStorage = AccessStorageText(a.access, a.storage);
    showValueBox();
    dropDown_->hide();
    putFields();
    if (!a.found) {
        // Nothing to read or set: the attribute is gone.
        applyStates(NodeControlStates());
        return;
    }
    switch (ValueReadingFor(a.access)) {
        case ValueReading::Read: readValue(a); break;
        case ValueReading::WriteOnly:
            fields_.value.clear();
            if (!a.values.empty()) fillEnumeration(a, false, 0);
            break;
        case ValueReading::Nothing: break;
    }
    readOnly_ = a.access == 1;
    applyStates(AttributeControlStates(a.access, keyCount_, rows_));
}

CBrowseDetailForm::AttributeFacts CBrowseDetailForm::attributeFacts() const {
    AttributeFacts facts;
    DteRequestBlock b = browseBlock(connection(), kind_, shown_.component, shown_.group, shown_.attribute);
    const DteAttributeInfo* a = linkedBrowseQueries(kind_).findAttribute(b);
    if (!a) return facts;
    // The record is the engine's until its next attribute read: what is needed is taken now.
    facts.found = true;
    facts.name = textOf(a->name);
    facts.description = textOf(a->description);
    facts.pragma = textOf(a->pragma);
    facts.type = a->type;
    facts.access = a->access;
    facts.storage = a->storage;
    for (std::uint32_t i = 0; a->enumeration && i < a->enumCount; ++i) {
        facts.values.push_back(a->enumeration[i].value);
        facts.names.push_back(textOf(a->enumeration[i].name));
    }
    return facts;
}

std::vector<EnumEntry> CBrowseDetailForm::AttributeFacts::table() const {
    std::vector<EnumEntry> out;
    for (std::size_t i = 0; i < values.size(); ++i) out.push_back({values[i], names[i]});
    return out;
}

void CBrowseDetailForm::readValue(const AttributeFacts& a) {
    auto* box = new CPleaseWaitDlg(mainFrame());
    box->SetCaption(kScanningCaption);
    box->SetText(kReadingValue);
    DteRequestBlock b = browseBlock(connection(), kind_, shown_.component, shown_.group, shown_.attribute,
                                    rows_.rowIndex());
    const DteValueRecord* value = nullptr;
    spCall(kind_, [&] { value = linkedBrowseQueries(kind_).getValue(b); });
    box->close();
    if (b.status == kRowNotFoundStatus) {
        rows_.afterRead(b.status);  // the value shown stays
        return;
    }
    if (!value || !value->value) {
        ShowEngineErrorBox(this, b.status);
        fields_.value = "Unknown";
        return;
    }
    if (a.values.empty()) {
        fields_.value = BrowseValueText(*value->value);
        return;
    }
    const std::uint32_t number = EnumNumberOf(*value->value);
    const int entry = fillEnumeration(a, true, number);
    fields_.value = entry >= 0 ? a.names[static_cast<std::size_t>(entry)] : std::to_string(number);
    dropDown_->show();
}

int CBrowseDetailForm::fillEnumeration(const AttributeFacts& a, bool select, std::uint32_t current) {
    enumFilled_ = true;
    fillingList_ = true;
    enumeration_->clear();
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        auto* item = new QListWidgetItem(fromBytes(a.names[i]), enumeration_);
        item->setData(Qt::UserRole, a.values[i]);
    }
    const int entry = select ? EnumEntryIndexOf(a.table(), current) : -1;
    enumeration_->setCurrentRow(entry);
    fillingList_ = false;
    return entry;
}

void CBrowseDetailForm::putFields() {
    const std::pair<QLineEdit*, const std::string*> pairs[] = {
        {accessStorage_, &fields_.accessStorage},         {attributeDescription_, &fields_.attributeDescription},
        {attributeName_, &fields_.attributeName},         {attributePragma_, &fields_.attributePragma},
        {attributeType_, &fields_.attributeType},         {value_, &fields_.value},
        {componentDescription_, &fields_.componentDescription}, {componentName_, &fields_.componentName},
        {componentPragma_, &fields_.componentPragma},     {groupClass_, &fields_.groupClass},
        {groupDescription_, &fields_.groupDescription},   {groupKeys_, &fields_.groupKeys},
        {groupName_, &fields_.groupName},                 {groupPragma_, &fields_.groupPragma},
    };
    for (const auto& [edit, text] : pairs) {
        edit->setText(fromBytes(*text));
        edit->setCursorPosition(0);
    }
}

void CBrowseDetailForm::applyStates(const DetailControlStates& s) {
    value_->setReadOnly(s.valueReadOnly);
    set_->setEnabled(s.setEnabled);
    firstRow_->setEnabled(s.firstRowEnabled);
    prevRow_->setEnabled(s.prevRowEnabled);
    nextRow_->setEnabled(s.nextRowEnabled);
}

void CBrowseDetailForm::showValueBox() {
    enumeration_->hide();
    value_->show();
}

// ---- showing a node -------------------------------------------------------------------------

void CBrowseDetailForm::ShowComponent(DteConnection* connection, int kind, std::uint32_t component) {
    remember(connection, kind);
    fields_ = Fields{};
    shown_ = {component, 0, 0};
    enumFilled_ = false;
    showValueBox();
    componentFields();
    applyStates(NodeControlStates());
    putFields();
}

void CBrowseDetailForm::ShowGroup(DteConnection* connection, int kind, std::uint32_t component, std::uint32_t group) {
    remember(connection, kind);
    fields_ = Fields{};
    shown_ = {component, group, 0};
    enumFilled_ = false;
    showValueBox();
    componentFields();
    groupFields();
    applyStates(NodeControlStates());
    putFields();
}

void CBrowseDetailForm::ShowAttribute(DteConnection* connection, int kind, std::uint32_t component,
                                      std::uint32_t group, std::uint32_t attribute) {
    remember(connection, kind);
    fields_ = Fields{};
    shown_ = {component, group, attribute};
    componentFields();
    groupFields();
    attributeFields();
    putFields();
}

// ---- buttons --------------------------------------------------------------------------------

void CBrowseDetailForm::stepRows(void (BrowseRowCursor::*step)()) {
    if (shown_.attribute == 0 || keyCount_ == 0) return;
    (rows_.*step)();
    attributeFields();
    putFields();
}

void CBrowseDetailForm::OnFirstRow() { stepRows(&BrowseRowCursor::firstRow); }
void CBrowseDetailForm::OnPrevRow() { stepRows(&BrowseRowCursor::prevRow); }
void CBrowseDetailForm::OnNextRow() { stepRows(&BrowseRowCursor::nextRow); }

void CBrowseDetailForm::reselectValue() {
    showValueBox();
    value_->setFocus();
    value_->selectAll();
}

void CBrowseDetailForm::OnSet() {
    if (readOnly_ || shown_.attribute == 0) return;
    const std::string text = toBytes(value_->text());
    const std::string caption(resources::loadString(resources::sid::kInvalidRequest));
    std::unique_ptr<TypedValue> typed;
    if (enumFilled_) {
        const AttributeFacts a = attributeFacts();  // the enumeration, read again
        const std::vector<EnumEntry> table = a.table();
        if (const std::string fault = EnumValueTextFault(text, table); !fault.empty()) {
            ShowWarningBox(this, caption, fault);
        } else {
            typed = LookupEnumValue(text, table);
        }
    } else {
        typed = ParseAttributeValue(this, text, dataType_);
        if (typed) {
            if (const std::string fault = SetValueTextFault(text, dataType_); !fault.empty()) {
                ShowWarningBox(this, caption, fault);
                typed.reset();
            }
        }
    }
    if (!typed) {
        // Nothing is sent: the value is read back and offered for correction.
        attributeFields();
        putFields();
        reselectValue();
        return;
    }
    ValueToSet v;
    fillValue(v, *typed, dataType_);
    const DteValueRecord record{shown_.attribute, dataType_, nullptr, &v.data};
    DteRequestBlock b = browseBlock(connection(), kind_, shown_.component, shown_.group, shown_.attribute,
                                    rows_.rowIndex());
    DteStatus status = 0;
    spCall(kind_, [&] { status = linkedBrowseQueries(kind_).setValue(b, record); });
    if (status != 0) ShowEngineErrorBox(this, status);
    attributeFields();
    putFields();
}

void CBrowseDetailForm::OnDropDown() {
    if (!enumFilled_) return;
    const int rowHeight = enumeration_->fontMetrics().height() + 2;
    const QRect box = value_->geometry();
    enumeration_->setGeometry(box.x(), box.y(), box.width() + dropDown_->width(),
                              rowHeight * kEnumerationRows + 2 * enumeration_->frameWidth());
    value_->hide();
    enumeration_->raise();
    enumeration_->show();
    enumeration_->setFocus();
}

void CBrowseDetailForm::OnEnumerationChosen(int entry) {
    if (entry < 0 || entry >= enumeration_->count()) return;
    fields_.value = toBytes(enumeration_->item(entry)->text());
    showValueBox();
    putFields();
}

}  // namespace workbench
