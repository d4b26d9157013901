// Window pictures saved for the README.
#include "screenshots.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace acceptance {

namespace {

constexpr int kSettleMs = 400;

// The picture with a colour table of exactly its own colours when it has at most 256 of them
// (a window's picture mostly has); otherwise as it is. Nothing is dithered or approximated.
QImage withColourTable(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> index;
    QList<QRgb> table;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (index.contains(line[x])) continue;
            if (table.size() == 256) return rgb;
            index.insert(line[x], static_cast<int>(table.size()));
            table.push_back(line[x]);
        }
    }
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) target[x] = static_cast<uchar>(index.value(line[x]));
    }
    return out;
}

}  // namespace

bool snap(QWidget* window, const std::string& name) {
    const char* folder = std::getenv("VELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0' || window == nullptr) return true;
    // What the window does at idle time settles first (a toolbar's new buttons, for one, are
    // painted on the main frame's next idle update): a picture, unlike a test, may wait for it.
    QTest::qWait(kSettleMs);
    const QImage picture = withColourTable(window->grab().toImage());
    return picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/") + QString::fromStdString(name) +
                            QStringLiteral(".png"),
                        "PNG", 0);
}

}  // namespace acceptance
