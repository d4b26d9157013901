// Window pictures saved for the README.
#include "screenshots.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace acceptance {

bool snap(QWidget* window, const std::string& name) {
    const char* folder = std::getenv("VELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0' || window == nullptr) return true;
    QCoreApplication::processEvents();  // the latest texts painted
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
    return picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/") + QString::fromStdString(name) +
                            QStringLiteral(".png"),
                        "PNG", 0);
}

}  // namespace acceptance
