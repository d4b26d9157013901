// The program's pictures, drawn rather than loaded: the five strip pictures (adapter card,
// chip, two stations, information, exit door), the icon and the about box's logo.
#include <QPainter>
#include <QPainterPath>

#include "diag/diag_dialogs.h"

namespace diag {

namespace {

// Draws each picture in code on a 64 by 64 pixel canvas. diagPicture prepares the background,
// smoothing and a thin outline pen, then hands the painter to one drawing helper chosen by index;
// the icon is a scaled copy of picture 0, and the logo is painted separately. A pixmap needs a
// QGuiApplication, so none of these may be called before it exists.
constexpr int kPictureSize = 64;

void drawCard(QPainter& p)
{
    p.setBrush(QColor(0, 110, 60));
    p.drawRoundedRect(6, 16, 52, 32, 3, 3);
    p.setBrush(QColor(200, 170, 40));
    // Eight contacts, at x 10, 16 and so on to 52; the last ends at 56, still inside the card's
    // right edge at 58.
    for (int x = 10; x < 54; x += 6) p.drawRect(x, 48, 4, 6);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(24, 22, 16, 16);
}

void drawChip(QPainter& p)
{
    p.setBrush(QColor(40, 40, 48));
    p.drawRect(16, 16, 32, 32);
    p.setPen(QPen(QColor(180, 180, 180), 2));
    for (int k = 20; k <= 44; k += 6) {
        p.drawLine(k, 10, k, 16);
        p.drawLine(k, 48, k, 54);
        p.drawLine(10, k, 16, k);
        p.drawLine(48, k, 54, k);
    }
}

void drawStations(QPainter& p)
{
    p.setBrush(QColor(70, 110, 180));
    p.drawRect(4, 14, 22, 18);
    p.drawRect(38, 14, 22, 18);
    p.setPen(QPen(QColor(200, 40, 40), 3));
    p.drawLine(15, 32, 15, 48);
    p.drawLine(49, 32, 49, 48);
    p.drawLine(15, 48, 49, 48);
}

void drawInfo(QPainter& p)
{
    p.setBrush(QColor(30, 90, 200));
    p.drawEllipse(10, 10, 44, 44);
    p.setPen(QPen(Qt::white, 5));
    p.drawPoint(32, 21);
    p.drawLine(32, 29, 32, 45);
}

void drawExit(QPainter& p)
{
    p.setBrush(QColor(140, 90, 40));
    p.drawRect(18, 8, 28, 48);
    p.setBrush(QColor(230, 200, 60));
    p.drawEllipse(38, 30, 4, 4);
}

}  // namespace

QPixmap diagPicture(int index)
{
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(QColor(236, 236, 236));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Helpers draw outlines with this pen unless they set their own; none restores it, as each
    // picture has its own painter.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    switch (index) {
    case 0: drawCard(p); break;
    case 1: drawChip(p); break;
    case 2: drawStations(p); break;
    case 3: drawInfo(p); break;
    // Index 4 and any index out of range give the door.
    default: drawExit(p); break;
    }
    return picture;
}

QPixmap diagIcon() { return diagPicture(0).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation); }

QPixmap diagLogo()
{
    QPixmap logo(96, 48);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 70, 150), 3));
    p.setFont(QFont(QStringLiteral("Sans"), 18, QFont::Bold));
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("ORVA"));
    return logo;
}

}  // namespace diag
