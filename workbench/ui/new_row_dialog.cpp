// Dialog 118, "Enter Attribute Values For New Row": the values of a new table row for the
// wizard's DmiAddRow, one attribute at a time, checked against each attribute's data type; OK
// asks the engine whether the key values are new for the group.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "dmi/dmistruct.h"
#include "engine/dte_queries.h"
#include "resources/string_table.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/shell_events.h"
#include "workbench/value_texts.h"
#include "workbench/wizard_dialogs.h"

namespace workbench {
namespace {

constexpr unsigned kNewRowHelpContext = 503;
constexpr unsigned kDataTypeNameIds[12] = {24719, 24705, 24708, 24706, 24719, 24704,
                                           24707, 24710, 24709, 24719, 24719, 24711};

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

// The parser's typed value as the entry's data union (strings and dates its own).
bool takeValue(const TypedValue& v, DmiDataUnion& out) {
    DmiDataUnion u{};
    u.type = out.type;
    switch (v.dataType) {
        case 1:
        case 3:
        case 5: u.value.counter = v.u32; break;
        case 2:
        case 6: u.value.counter64 = v.u64; break;
        case 7:
        case 8: {
            DmiString text{static_cast<std::uint32_t>(v.dmiString.size()), const_cast<char*>(v.dmiString.data())};
            if (DteCopyDmiString(&u.value.str, &text) == 0) return false;
            break;
        }
        case 11: {
            u.value.date = static_cast<DmiDate*>(std::malloc(sizeof(DmiDate)));
            if (!u.value.date) return false;
            std::memcpy(u.value.date->bytes, v.date.data(), sizeof u.value.date->bytes);
            break;
        }
        default: break;
    }
    DteFreeDataUnion(&out, 0);
    out = u;
    return true;
}

}  // namespace

CNewRowDlg::CNewRowDlg(QWidget* parent, DteRequestBlock query, DmiAttributeValues* rowValues)
    : CHelpDialog(parent, 118, kNewRowHelpContext), query_(query), values_(rowValues) {
    setWindowTitle(QStringLiteral("Enter Attribute Values For New Row"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Enter a value for each Attribute in the new row.  Use the \"Previous\" "
                                            "and \"Next\" buttons to step through the attribute list."),
                             this);
    setControlId(intro, 1225);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    label_ = new QLabel(this);
    setControlId(label_, 1181);
    layout->addWidget(label_);
    edit_ = new QLineEdit(this);
    setControlId(edit_, 1180);
    layout->addWidget(edit_);
    auto* stepping = new QHBoxLayout;
    prev_ = makeButton(1182, QStringLiteral("&Previous"));
    next_ = makeButton(1183, QStringLiteral("&Next"));
    stepping->addWidget(prev_);
    stepping->addWidget(next_);
    layout->addLayout(stepping);
    auto* ending = new QHBoxLayout;
    ok_ = makeButton(1, QStringLiteral("OK"));
    QPushButton* cancel = makeButton(2, QStringLiteral("Cancel"));
    ending->addWidget(ok_);
    ending->addWidget(cancel);
    ending->addWidget(makeHelpButton(1226, QStringLiteral("&Help")));
    layout->addLayout(ending);
    QObject::connect(next_, &QPushButton::clicked, this, [this] { onNextAttribute(); });
    QObject::connect(prev_, &QPushButton::clicked, this, [this] { onPrevAttribute(); });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The group's key attributes (none when the group is not found).
    if (const DteGroupInfo* g = DteDbFindGroup(&query_)) {
        for (std::uint32_t k = 0; g->keys && k < g->keyCount; ++k) keyIds_.push_back(g->keys[k].attributeId);
    }
    const std::size_t count = values_ ? values_->count : 0;
    showAttribute();
    prev_->setEnabled(false);
    next_->setEnabled(count > 1);
    ok_->setEnabled(count <= 1);
    setDefault(count > 1 ? next_ : ok_);
    centreOnParent();
}

CNewRowDlg::~CNewRowDlg() { delete keyList_; }

DteKeyValueList* CNewRowDlg::takeKeyList() {
    DteKeyValueList* list = keyList_;
    keyList_ = nullptr;
    return list;
}

QString CNewRowDlg::attributeLabel() const { return label_->text(); }

void CNewRowDlg::setDefault(QPushButton* button) {
    for (QPushButton* b : {prev_, next_, ok_}) b->setDefault(b == button);
}

void CNewRowDlg::showAttribute() {
    if (!values_ || index_ >= values_->count) return;
    const DmiAttributeData& entry = values_->list[index_];
    const std::uint32_t type = entry.data.type;
    const std::string typeName = str(type < 12 ? kDataTypeNameIds[type] : 24719);
    DteRequestBlock find = query_;
    find.attributeId = entry.id;
    const DteAttributeInfo* a = DteDbFindAttribute(&find);
    bool key = false;
    for (DmiId id : keyIds_) key = key || id == entry.id;
    char head[32];
    std::snprintf(head, sizeof head, "[%lu] ", static_cast<unsigned long>(entry.id));
    label_->setText(fromBytes(head + std::string(a && a->name ? a->name : "") + " (" + typeName + ")" +
                              (key ? str(24788) : std::string())));
    char value[48] = "";
    switch (type) {
        case 1:
        case 3:
        case 5: std::snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(entry.data.value.counter)); break;
        case 2:
        case 6:
            std::snprintf(value, sizeof value, "0x%x:0x%x", static_cast<unsigned>(entry.data.value.counter64 >> 32),
                          static_cast<unsigned>(entry.data.value.counter64 & 0xFFFFFFFFu));
            break;
        default: break;
    }
    if (type == 7 || type == 8) {
        const DmiString* s = entry.data.value.str;
        std::string text = s && s->body ? std::string(s->body, s->size) : std::string();
        if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        edit_->setText(fromBytes(text));
    } else if (type == 11) {
        edit_->setText(fromBytes(CurrentDmiDate()));  // the current date, whatever was typed before
    } else if (value[0] != '\0') {
        edit_->setText(QString::fromLatin1(value));
    }
    edit_->setFocus();
    edit_->selectAll();
}

bool CNewRowDlg::storeValue() {
    if (!values_ || index_ >= values_->count) return false;
    DmiAttributeData& entry = values_->list[index_];
    const std::unique_ptr<TypedValue> v = ParseAttributeValue(this, toBytes(edit_->text()), entry.data.type);
    if (!v || !takeValue(*v, entry.data)) {
        ShowWarningBox(this, str(24654), str(24653));
        edit_->setFocus();
        edit_->selectAll();
        return false;
    }
    return true;
}

void CNewRowDlg::onNextAttribute() {
    const std::size_t last = values_ ? values_->count - 1 : 0;
    if (storeValue() && index_ < last) {
        ++index_;
        showAttribute();
    }
    prev_->setEnabled(true);
    next_->setEnabled(index_ < last);
    if (index_ == last) {
        ok_->setEnabled(true);
        setDefault(ok_);
    }
}

void CNewRowDlg::onPrevAttribute() {
    const std::size_t last = values_ ? values_->count - 1 : 0;
    if (storeValue() && index_ > 0) {
        --index_;
        showAttribute();
    }
    prev_->setEnabled(index_ > 0);
    next_->setEnabled(index_ < last);
    setDefault(next_);
}

void CNewRowDlg::onOk() {
    if (!storeValue()) return;
    query_.keyList = values_;
    DteKeyValueList* list = DteCheckNewRowKeys(&query_);
    query_.keyList = nullptr;  // still the caller's
    if (!list) {
        ShowWarningBox(this, str(24656), str(24655));
        return;
    }
    delete keyList_;
    keyList_ = list;
    accept();
}

bool askNewRowValuesWithDialog(const WizardQuery& q, DmiAttributeValues*& values, DteKeyValueList*& keys) {
    DteRequestBlock block;
    block.connection = q.connection;
    block.componentId = q.componentId;
    block.groupId = q.groupId;
    const DteGroupInfo* g = DteDbFindGroup(&block);
    if (!g) return false;
    DmiAttributeValues* row = DteAllocAttributeValues(g->attributeCount);
    if (!row) {
        ShowOutOfMemoryBox(nullptr);
        return false;
    }
    DteRequestBlock walk = block;
    std::uint32_t i = 0;
    for (const DteAttributeInfo* a = DteDbFirstAttribute(&walk); a && i < row->count; a = DteDbNextAttribute(&walk), ++i) {
        row->list[i].id = a->attributeId;
        row->list[i].data.type = a->type;
    }
    CNewRowDlg dialog(mainFrame(), block, row);
    if (dialog.exec() != QDialog::Accepted) {
        DteFreeAttributeValues(row, 1);
        return false;
    }
    values = row;
    keys = dialog.takeKeyList();
    return true;
}

}  // namespace workbench
