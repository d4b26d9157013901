// Dialogs that take the context-help request without answering it.
#include "workbench/quiet_help_dialog.h"

#include <QEvent>

namespace workbench {

CQuietHelpDialog::CQuietHelpDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

bool CQuietHelpDialog::event(QEvent* e) {
    if (e->type() == QEvent::WhatsThis || e->type() == QEvent::EnterWhatsThisMode) return true;
    return QDialog::event(e);
}

}  // namespace workbench
