// The TEL detail view: one record of a step, field by field, with Prev and Next.
#include "workbench/tel_detail_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/dte_tel.h"
#include "resources/string_table.h"
#include "workbench/dialog_support.h"
#include "workbench/message_port.h"
#include "workbench/shell_events.h"
#include "workbench/tel_display_list.h"

namespace workbench {

void registerTelDetailView() {
    if (!hasViewFactory(ViewKind::TelDetail)) {
        setViewFactory(ViewKind::TelDetail, [](QWidget* parent) -> CView* { return new CTelDetailForm(parent); });
    }
}

CTelDetailForm::CTelDetailForm(QWidget* parent)
    : CView(ViewKind::TelDetail, parent), lookups_(makeEngineDetailLookups()) {
    setObjectName(QStringLiteral("107"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const std::pair<unsigned, const char*> fields[] = {
        {1095, "Target System:"}, {1081, "DMI Command:"},    {1082, "Component ID:"},  {1083, "Group ID:"},
        {1084, "Attribute ID:"},  {1085, "Key Value(s):"},   {1086, "Max Count:"},     {1092, "Attribute Value:"},
        {1089, "Class/Lang String:"}, {1088, "Install File:"}, {1080, "Iteration Count:"}, {1093, "Modifiers:"},
        {1094, "Error:"},
    };
    for (const auto& [id, text] : fields) form->addRow(QString::fromLatin1(text), addField(id, text));
    listLabel_ = new QLabel(this);
    setControlId(listLabel_, 1096);
    list_ = new QComboBox(this);
    setControlId(list_, 1087);
    form->addRow(listLabel_, list_);
    auto* buttons = new QHBoxLayout;
    prev_ = new QPushButton(QStringLiteral("Prev"), this);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    setControlId(prev_, 1090);
    setControlId(next_, 1091);
    prev_->setEnabled(false);
    next_->setEnabled(false);
    buttons->addWidget(prev_);
    buttons->addWidget(next_);
    layout->addLayout(buttons);
    layout->addStretch(1);
    cursor_.row = 0;
    QObject::connect(prev_, &QPushButton::clicked, this, [this] { step(-1); });
    QObject::connect(next_, &QPushButton::clicked, this, [this] { step(+1); });
    QObject::connect(list_, QOverload<int>::of(&QComboBox::activated), this, [this](int line) {
        if (line < 0 || !shown_) return;
        selectDetailLine(*shown_, static_cast<std::size_t>(line), texts_, *lookups_);
        writeTexts();
    });
}

CTelDetailForm::~CTelDetailForm() { releaseShown(); }

void CTelDetailForm::releaseShown() {
    if (!shown_) return;
    shown_->count = 1;  // one record, whatever the step's count says
    DteFreeTelCommands(shown_, 1);
    shown_ = nullptr;
}

QLineEdit* CTelDetailForm::addField(unsigned id, const char*) {
    auto* e = new QLineEdit(this);
    setControlId(e, id);
    e->setReadOnly(true);
    return e;
}

QString CTelDetailForm::field(unsigned id) const {
    auto* e = findChild<QLineEdit*>(QString::number(id));
    return e ? e->text() : QString();
}

void CTelDetailForm::showStep(const TelDisplayEntry* entry) {
    if (!entry) {
        record_ = nullptr;
        releaseShown();
        clearFields();
        onUpdate(nullptr, 0);
        return;
    }
    DteRequestBlock cursor;
    cursor.target = entry->tel;
    cursor.cursorKey = entry->stepKey;
    cursor.row = 0;
    const DteTelCommand* record = DteGetTelCommand(&cursor);
    if (!record) return;
    cursor_ = cursor;
    record_ = record;
    count_ = record->count;
    showRecord(0);
}

void CTelDetailForm::step(int by) {
    if (!record_) return;
    DteRequestBlock cursor = cursor_;
    if (by < 0 && cursor.row == 0) return;
    cursor.row = static_cast<std::uint32_t>(static_cast<int>(cursor.row) + by);
    const DteTelCommand* record = DteGetTelCommand(&cursor);
    if (!record) return;
    cursor_ = cursor;
    record_ = record;
    showRecord(0);
}

void CTelDetailForm::onUpdate(CView*, long hint) {
    if (!record_) {
        if (hint != 1) {
            prev_->setEnabled(false);
            next_->setEnabled(false);
        }
        return;
    }
    // A save or a title change keeps the record shown and Prev and Next as they are.
}

void CTelDetailForm::showRecord(long) {
    releaseShown();
    shown_ = DteNewTelCommand();
    if (!shown_ || DteCopyTelCommand(shown_, record_) == 0) {
        releaseShown();
        ShowOutOfMemoryBox(nullptr);
        return;
    }
    texts_ = describeTelRecord(*shown_, cursor_.row, count_, *lookups_);
    if (texts_.componentMissing) {
        clearFields();
        ShowWarningBox(nullptr, resources::loadString(resources::sid::kInvalidRequest),
                       resources::loadString(24611));
        return;
    }
    list_->clear();
    for (const TelDetailLine& l : texts_.list) list_->addItem(fromBytes(l.text), QVariant::fromValue<qulonglong>(l.data));
    if (!texts_.list.empty()) list_->setCurrentIndex(0);
    listLabel_->setText(fromBytes(texts_.listLabel));
    writeTexts();
}

void CTelDetailForm::clearFields() {
    const std::string list = texts_.listLabel;
    const std::string modifiers = texts_.modifiers, maxCount = texts_.maxCount;
    texts_ = TelDetailTexts{};
    // Modifiers, Max Count, the list label and the list stay as they were.
    texts_.listLabel = list;
    texts_.modifiers = modifiers;
    texts_.maxCount = maxCount;
    writeTexts();
}

void CTelDetailForm::writeTexts() {
    const std::pair<unsigned, const std::string*> fields[] = {
        {1095, &texts_.target},    {1081, &texts_.command},    {1082, &texts_.component},
        {1083, &texts_.group},     {1084, &texts_.attribute},  {1085, &texts_.keys},
        {1086, &texts_.maxCount},  {1092, &texts_.value},      {1089, &texts_.classOrLanguage},
        {1088, &texts_.installFile}, {1080, &texts_.iterations}, {1093, &texts_.modifiers},
        {1094, &texts_.error},
    };
    for (const auto& [id, text] : fields) {
        if (auto* e = findChild<QLineEdit*>(QString::number(id))) e->setText(fromBytes(*text));
    }
    prev_->setEnabled(texts_.prevEnabled);
    next_->setEnabled(texts_.nextEnabled);
}

}  // namespace workbench
