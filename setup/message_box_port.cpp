// The installer's message boxes shown as Qt message boxes with one OK button.
#include "setup/message_box_port.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

namespace setup {
namespace {

// Without a screen (the offscreen and minimal platforms) no box can be answered.
bool screenless() {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

}  // namespace

void QtMessageBoxPort::show(QWidget* owner, BoxIcon icon, const std::string& text,
                            const std::string& caption) {
    // Every box also goes to the standard error stream, so a terminal shows what happened.
    std::string line = text;
    for (char& c : line)
        if (c == '\n') c = ' ';
    std::fprintf(stderr, "ovsetup: %s: %s\n", caption.c_str(), line.c_str());
    if (screenless()) return;
    QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    owner);
    box.setLocale(QLocale(QLocale::English));
    box.exec();
}

}  // namespace setup
