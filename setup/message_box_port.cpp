/*
 * Shows a modal QMessageBox for each call and returns when it is closed. exec runs an event loop
 * of its own, so calls queued by the workers still reach the window meanwhile.
 */
#include "setup/message_box_port.h"

#include <QMessageBox>
#include <QString>

namespace setup {

void QtMessageBoxPort::show(QWidget* owner, BoxIcon icon, const std::string& text,
                            const std::string& caption) {
    QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    owner);
    box.exec();
}

}  // namespace setup
