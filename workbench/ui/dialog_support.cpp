// Shared dialog behaviour: ids, centring, help buttons, context help and refused fields.
#include "workbench/dialog_support.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "resources/string_table.h"
#include "workbench/message_port.h"
#include "workbench/number_fields.h"
#include "workbench/shell_events.h"
#include "workbench/velt_app.h"

namespace workbench {

CHelpDialog::CHelpDialog(QWidget* parent, unsigned dialogId, unsigned helpContext)
    : QDialog(parent), helpContext_(helpContext) {
    setObjectName(QString::number(dialogId));
}

void CHelpDialog::centreOnParent() {
    adjustSize();
    QRect area;
    if (parentWidget()) {
        area = parentWidget()->window()->geometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
}

bool CHelpDialog::event(QEvent* e) {
    // Context help inside the dialog is answered as handled and does nothing.
    if (e->type() == QEvent::WhatsThis || e->type() == QEvent::EnterWhatsThisMode) return true;
    return QDialog::event(e);
}

QPushButton* CHelpDialog::makeButton(unsigned controlId, const QString& text) {
    auto* button = new QPushButton(text, this);
    setControlId(button, controlId);
    button->setAutoDefault(false);
    return button;
}

QPushButton* CHelpDialog::makeHelpButton(unsigned controlId, const QString& text) {
    QPushButton* button = makeButton(controlId, text);
    const unsigned context = helpContext_;
    QObject::connect(button, &QPushButton::clicked, this, [context] { CVeltApp::showHelp(context); });
    return button;
}

bool readCountField(QLineEdit* field, std::uint32_t& value) {
    const NumberFieldCheck check = checkUnsignedField(toBytes(field->text()), 1, 65535);
    if (!check.ok) {
        refuseField(field, check.message);
        return false;
    }
    value = check.value;
    return true;
}

void setControlId(QWidget* widget, unsigned controlId) { widget->setObjectName(QString::number(controlId)); }

void refuseField(QLineEdit* field, const std::string& message) {
    messageBoxPort().show(field ? field->window() : nullptr, BoxIcon::Exclamation, BoxButtons::Ok,
                          std::string(resources::loadString(resources::sid::kMainTitle)), message);
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

}  // namespace workbench
