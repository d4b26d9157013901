// The TEL detail view's window.
#include "workbench/tel_detail_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/dialog_support.h"
#include "workbench/shell_events.h"
#include "workbench/tel_display_list.h"

namespace workbench {

CTelDetailForm::CTelDetailForm(QWidget* parent)
    : CView(ViewKind::TelDetail, parent), model_(static_cast<QWidget*>(this)) {
    setObjectName(QStringLiteral("107"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const std::pair<unsigned, const char*> fields[] = {
        {1095, "Target System:"}, {1081, "DMI Command:"},     {1082, "Component ID:"},
        {1083, "Group ID:"},      {1084, "Attribute ID:"},    {1085, "Key Value(s):"},
        {1086, "Max Count:"},     {1092, "Attribute Value:"}, {1089, "Class/Lang String:"},
        {1088, "Install File:"},  {1080, "Iteration Count:"}, {1093, "Modifiers:"},
        {1094, "Error:"}};
    int row = 0;
    for (const auto& [id, label] : fields) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        setControlId(edit, id);
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(edit, row, 1);
        fields_[id] = edit;
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    prev_ = new QPushButton(QStringLiteral("Prev"), this);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    setControlId(prev_, 1090);
    setControlId(next_, 1091);
    buttons->addWidget(prev_);
    buttons->addWidget(next_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    listLabel_ = new QLabel(this);
    setControlId(listLabel_, 1096);
    list_ = new QComboBox(this);
    setControlId(list_, 1087);
    layout->addWidget(listLabel_);
    layout->addWidget(list_);
    layout->addStretch(1);
    prev_->setEnabled(false);
    next_->setEnabled(false);

    QObject::connect(prev_, &QPushButton::clicked, this, [this] {
        model_.prev();
        refresh();
    });
    QObject::connect(next_, &QPushButton::clicked, this, [this] {
        model_.next();
        refresh();
    });
    QObject::connect(list_, &QComboBox::currentIndexChanged, this, [this](int line) {
        if (refreshing_) return;
        model_.selectLine(line);
        refresh();
    });
}

void CTelDetailForm::showStep(const TelDisplayEntry* entry) {
    if (entry) {
        model_.showEntry(entry->tel, entry->stepKey);
    } else {
        model_.clear();
    }
    refresh();
}

void CTelDetailForm::onUpdate(CView*, long hint) {
    model_.updateWithoutRecord(hint);
    refresh();
}

QString CTelDetailForm::fieldText(unsigned id) const {
    auto it = fields_.find(id);
    return it == fields_.end() ? QString() : it->second->text();
}

void CTelDetailForm::refresh() {
    refreshing_ = true;
    const TelDetailFields& f = model_.fields();
    const std::pair<unsigned, const std::string*> texts[] = {
        {1095, &f.target},      {1081, &f.command},        {1082, &f.component},
        {1083, &f.group},       {1084, &f.attribute},      {1085, &f.keyValues},
        {1086, &f.maxCount},    {1092, &f.value},          {1089, &f.classOrLanguage},
        {1088, &f.installFile}, {1080, &f.iterationCount}, {1093, &f.modifiers},
        {1094, &f.error}};
    for (const auto& [id, text] : texts) fields_[id]->setText(fromBytes(*text));
    listLabel_->setText(fromBytes(f.listLabel));
    list_->clear();
    for (const TelDetailLine& line : f.lines) list_->addItem(fromBytes(line.text), line.item);
    list_->setCurrentIndex(f.selectedLine);
    prev_->setEnabled(f.prevEnabled);
    next_->setEnabled(f.nextEnabled);
    refreshing_ = false;
}

void registerTelDetailView() {
    if (!hasViewFactory(ViewKind::TelDetail)) {
        setViewFactory(ViewKind::TelDetail, [](QWidget* parent) -> CView* { return new CTelDetailForm(parent); });
    }
}

}  // namespace workbench
