// The toolbar's button images drawn for each command, and the icons of the resources.
#include "workbench/toolbar_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "resources/command_ids.h"

namespace workbench {
namespace {

// Several commands may share a shape and be told apart by colour alone, as the two Database rows
// and the two Disk rows in kImages are.
enum class Glyph { Page, Folder, Disk, Database, Plus, Minus, Tree, Collapse, List, Insert, Add, Delete, Up, Down,
                   Run, Stop, Events, Monitor, About, ContextHelp, Printer, Preview, Blank };

struct ImageDef {
    unsigned command;
    Glyph glyph;
    QColor color;
};

// Searched from the top, and the first row with a matching command wins, so a second row for the
// same command would have no effect.
const ImageDef kImages[] = {
    {cmd::kFileNew, Glyph::Page, QColor(255, 255, 255)},
    {cmd::kFileOpen, Glyph::Folder, QColor(230, 190, 60)},
    {cmd::kFileSave, Glyph::Disk, QColor(40, 70, 160)},
    {cmd::kSaveReport, Glyph::Disk, QColor(40, 120, 60)},
    {cmd::kSpDatabase, Glyph::Database, QColor(60, 110, 200)},
    {cmd::kInternalDatabase, Glyph::Database, QColor(200, 90, 40)},
    {cmd::kInstall, Glyph::Plus, QColor(20, 140, 40)},
    {cmd::kUninstall, Glyph::Minus, QColor(190, 30, 30)},
    {cmd::kExpandComponent, Glyph::Tree, QColor(60, 110, 200)},
    {cmd::kExpandAll, Glyph::Tree, QColor(20, 140, 40)},
    {cmd::kCollapseAll, Glyph::Collapse, QColor(120, 120, 120)},
    {cmd::kBuildTel, Glyph::List, QColor(40, 70, 160)},
    {cmd::kInsertCmd, Glyph::Insert, QColor(20, 140, 40)},
    {cmd::kAddCmd, Glyph::Add, QColor(20, 140, 40)},
    {cmd::kDeleteCmd, Glyph::Delete, QColor(190, 30, 30)},
    {cmd::kMoveCmdUp, Glyph::Up, QColor(40, 70, 160)},
    {cmd::kMoveCmdDown, Glyph::Down, QColor(40, 70, 160)},
    {cmd::kSubmitTel, Glyph::Run, QColor(20, 150, 40)},
    {cmd::kAbortTel, Glyph::Stop, QColor(200, 30, 30)},
    {cmd::kEventMonitor, Glyph::Events, QColor(220, 160, 0)},
    {cmd::kTestMonitor, Glyph::Monitor, QColor(20, 120, 120)},
    {cmd::kAbout, Glyph::About, QColor(40, 70, 160)},
    {cmd::kContextHelp, Glyph::ContextHelp, QColor(40, 70, 160)},
    {cmd::kPrint, Glyph::Printer, QColor(90, 90, 90)},
    {cmd::kPrintPreview, Glyph::Preview, QColor(90, 90, 90)},
};

// Fills a seven-point arrow and outlines it with the current pen. The down arrow is the up arrow
// mirrored by y -> 15 - y: the tip moves from (8,2) to (8,13) and the shaft end from 13 to 2. Keep
// both point lists in step when changing one.
void drawArrow(QPainter& p, bool up, const QColor& c) {
    QPainterPath path;
    if (up) {
        path.moveTo(8, 2); path.lineTo(14, 9); path.lineTo(10, 9); path.lineTo(10, 13);
        path.lineTo(6, 13); path.lineTo(6, 9); path.lineTo(2, 9);
    } else {
        path.moveTo(8, 13); path.lineTo(14, 6); path.lineTo(10, 6); path.lineTo(10, 2);
        path.lineTo(6, 2); path.lineTo(6, 6); path.lineTo(2, 6);
    }
    path.closeSubpath();
    p.fillPath(path, c);
    p.drawPath(path);
}

// Rules lines three pixels apart, down to row 12 at most. A top of 4 gives rows 4, 7 and 10; a top
// of 3 gives four rows, 3, 6, 9 and 12.
void drawLines(QPainter& p, int top) {
    for (int y = top; y <= 12; y += 3) p.drawLine(4, y, 11, y);
}

// Draws one shape and leaves the pen, brush and font as the shape last set them, so a painter
// meant for a second glyph would need its state restored. An outlined drawRect covers one pixel
// more than its width and height: (1, 1, 13, 12) reaches column 14 and row 13, still inside 16x15.
void drawGlyph(QPainter& p, Glyph g, const QColor& c) {
    const QPen outline(QColor(0, 0, 0));
    p.setPen(outline);
    switch (g) {
        case Glyph::Page:
            p.setBrush(c);
            p.drawRect(3, 1, 9, 12);
            drawLines(p, 4);
            break;
        case Glyph::Folder:
            p.setBrush(c);
            p.drawRect(1, 4, 13, 9);
            p.drawRect(1, 2, 5, 2);
            break;
        case Glyph::Disk:
            p.setBrush(c);
            p.drawRect(1, 1, 13, 12);
            // Only the brush changes, so the two white panels keep the black outline.
            p.setBrush(Qt::white);
            p.drawRect(4, 1, 7, 4);
            p.drawRect(3, 8, 9, 5);
            break;
        case Glyph::Database:
            p.setBrush(c);
            // The body goes first so that the filled ellipses cover its straight top and bottom
            // edges and make it look round. The lower ellipse ends on row 14, the last one
            // available.
            p.drawRect(2, 4, 11, 8);
            p.drawEllipse(2, 1, 11, 5);
            p.drawEllipse(2, 9, 11, 5);
            break;
        case Glyph::Plus:
        case Glyph::Minus:
            p.setBrush(QColor(230, 230, 230));
            p.drawRect(1, 1, 13, 12);
            p.fillRect(4, 6, 8, 3, c);
            // The minus bar is common to both; Plus adds an upright across it, on columns 6 to 8
            // and rows 3 to 11.
            if (g == Glyph::Plus) p.fillRect(6, 3, 3, 9, c);
            break;
        case Glyph::Tree:
        case Glyph::Collapse:
            // Connector lines are drawn before the boxes, which then cover the line ends. Collapse
            // has the same connectors but leaves out the lower box.
            p.drawLine(3, 3, 3, 12);
            p.drawLine(3, 7, 8, 7);
            p.drawLine(3, 12, 8, 12);
            p.setBrush(c);
            p.drawRect(1, 1, 4, 3);
            p.drawRect(8, 5, 5, 3);
            if (g == Glyph::Tree) p.drawRect(8, 10, 5, 3);
            break;
        case Glyph::List:
            p.setBrush(Qt::white);
            p.drawRect(2, 1, 11, 12);
            // The page border is already painted in black, so the new pen colours just the text
            // lines.
            p.setPen(QPen(c));
            drawLines(p, 3);
            break;
        case Glyph::Insert:
        case Glyph::Add:
            p.setBrush(Qt::white);
            p.drawRect(2, 1, 9, 12);
            // Both shapes are a page with a small plus sign made of two bars. For Insert the bars
            // cross near the top edge, around rows 2 and 3; for Add they cross lower down, around
            // rows 8 and 9.
            p.fillRect(g == Glyph::Insert ? 8 : 9, g == Glyph::Insert ? 2 : 8, 6, 2, c);
            p.fillRect(g == Glyph::Insert ? 10 : 11, g == Glyph::Insert ? 0 : 6, 2, 6, c);
            break;
        case Glyph::Delete:
            p.setPen(QPen(c, 2));
            p.drawLine(3, 2, 12, 12);
            p.drawLine(12, 2, 3, 12);
            break;
        case Glyph::Up:
        case Glyph::Down:
            p.setBrush(c);
            drawArrow(p, g == Glyph::Up, c);
            break;
        case Glyph::Run: {
            QPainterPath path;
            path.moveTo(4, 1); path.lineTo(13, 7); path.lineTo(4, 13); path.closeSubpath();
            // No brush has been set for this shape, and a new painter has none, so drawPath adds
            // just the outline over the coloured fill.
            p.fillPath(path, c);
            p.drawPath(path);
            break;
        }
        case Glyph::Stop:
            p.setBrush(c);
            p.drawRect(3, 2, 10, 10);
            break;
        case Glyph::Events:
            p.setBrush(c);
            p.drawEllipse(3, 1, 10, 10);
            p.drawRect(6, 11, 4, 2);
            break;
        case Glyph::Monitor:
            p.setBrush(QColor(40, 40, 40));
            p.drawRect(1, 1, 13, 9);
            p.setPen(QPen(c));
            p.drawLine(3, 7, 6, 4);
            p.drawLine(6, 4, 8, 6);
            p.drawLine(8, 6, 12, 3);
            // The trace above needed the coloured pen; the stand below goes back to black.
            p.setPen(outline);
            p.drawLine(7, 11, 7, 12);
            p.drawLine(4, 13, 10, 13);
            break;
        case Glyph::About:
        case Glyph::ContextHelp: {
            QFont f = p.font();
            f.setPixelSize(13);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QPen(c));
            // For ContextHelp the text box starts five pixels further right, which leaves room for
            // the pointer shape drawn at the left.
            p.drawText(QRect(g == Glyph::ContextHelp ? 5 : 0, 0, 16, 15), Qt::AlignCenter,
                       g == Glyph::About ? QStringLiteral("i") : QStringLiteral("?"));
            if (g == Glyph::ContextHelp) {
                QPainterPath path;
                path.moveTo(1, 1); path.lineTo(1, 11); path.lineTo(4, 8); path.lineTo(7, 8); path.closeSubpath();
                p.fillPath(path, Qt::white);
                p.setPen(outline);
                p.drawPath(path);
            }
            break;
        }
        case Glyph::Printer:
            p.setBrush(Qt::white);
            p.drawRect(4, 1, 7, 5);
            p.setBrush(c);
            p.drawRect(1, 6, 13, 6);
            break;
        case Glyph::Preview:
            p.setBrush(Qt::white);
            p.drawRect(2, 1, 9, 12);
            // Without this the lens would be filled white and hide the page edge beneath it.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(6, 6, 6, 6);
            p.drawLine(11, 11, 14, 14);
            break;
        case Glyph::Blank:
            break;
    }
}

}  // namespace

// An unknown command gives a fully transparent icon of the normal size, not a null one.
QIcon toolbarImage(unsigned commandId) {
    QPixmap pixmap(16, 15);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const ImageDef& def : kImages) {
        if (def.command == commandId) {
            drawGlyph(p, def.glyph, def.color);
            break;
        }
    }
    // Painting has to finish before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

QIcon resourceIcon(unsigned resourceId) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor colors[] = {QColor(40, 70, 160), QColor(20, 140, 40), QColor(60, 110, 200), QColor(20, 120, 120),
                             QColor(220, 160, 0)};
    // Ids 2 to 6 map to entries 0 to 4, so id 6 takes the last colour, (220,160,0). Other ids fall
    // back to the first entry. The range test also keeps the unsigned subtraction from wrapping
    // for ids 0 and 1, so extend it together with the array.
    const QColor c = (resourceId >= 2 && resourceId <= 6) ? colors[resourceId - 2] : colors[0];
    p.setBrush(c);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawRoundedRect(2, 2, 28, 28, 5, 5);
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("V"));
    p.end();
    return QIcon(pixmap);
}

}  // namespace workbench
