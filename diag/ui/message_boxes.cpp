// The diagnostic program's message boxes shown as Qt message boxes.
#include <QMessageBox>

#include "diag/diag_dialogs.h"

namespace diag {

BoxAnswer QtMessageBoxPort::show(const BoxRequest& box)
{
    const auto icon = box.icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Warning;
    const auto buttons = box.buttons == BoxButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                             : QMessageBox::Ok;
    QMessageBox message(icon, QString::fromLatin1(box.caption.c_str()), QString::fromLatin1(box.text.c_str()),
                        buttons, parent_);
    message.setDefaultButton(box.cancelIsDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    // exec() blocks the caller in a nested event loop until the box is answered; any result other
    // than Ok is reported as Cancel.
    return message.exec() == QMessageBox::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

}  // namespace diag
