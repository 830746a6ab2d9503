/*
 * Paints small pictures with QPainter and returns them as icons, reading no image files. Most
 * functions pass a lambda of shapes to one helper, which prepares a transparent 16 by 16 pixmap
 * and a painter, runs the lambda and wraps the result. The program's own picture is painted at
 * several sizes from one set of coordinates instead. No state is kept between calls, but QPixmap
 * needs the GUI application object to exist first.
 */
#include "icons.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {
// The lambda runs before this returns and gets a painter that is already set up, so it has to set
// just pens, brushes and shapes.
QIcon draw(const std::function<void(QPainter &)> &paint)
{
    QPixmap pm(16, 16);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}

// Points right, 8 wide and 10 high, with its left edge at x. With x = 4 it spans 4 to 12, the
// middle of the 16-pixel picture.
QPolygonF triangle(qreal x)
{
    return QPolygonF({QPointF(x, 3), QPointF(x + 8, 8), QPointF(x, 13)});
}
} // namespace

namespace icons {
QIcon run()
{
    return draw([](QPainter &p) {
        p.setBrush(QColor(0, 140, 0));
        p.setPen(Qt::darkGreen);
        p.drawPolygon(triangle(4));
    });
}
QIcon cont()
{
    return draw([](QPainter &p) {
        p.setBrush(QColor(0, 110, 200));
        p.setPen(Qt::darkBlue);
        p.drawPolygon(triangle(1));
        // The two triangles span 1 to 9 and 7 to 15, so the second, drawn later, covers the tip of
        // the first.
        p.drawPolygon(triangle(7));
    });
}
QIcon stop()
{
    return draw([](QPainter &p) {
        p.setBrush(QColor(210, 0, 0));
        p.setPen(Qt::darkRed);
        // Half coordinates put a pen one pixel wide on whole pixels: an edge at 3.5 fills 3 to 4.
        // On whole coordinates antialiasing would smear it over two.
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    });
}
QIcon fresh()
{
    return draw([](QPainter &p) {
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        QPainterPath page;
        page.moveTo(3.5, 1.5);
        page.lineTo(10.5, 1.5);
        page.lineTo(13.5, 4.5);
        page.lineTo(13.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        p.drawPath(page);
        // These two lines meet at (10.5, 4.5) and turn the cut corner of the outline into a folded
        // one.
        p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
        p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
    });
}
QIcon load()
{
    return draw([](QPainter &p) {
        p.setBrush(QColor(230, 190, 60));
        p.setPen(QColor(140, 100, 0));
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
        // The tab ends at 3.5 + 2 = 5.5, the top edge of the body, so the two share a line.
        p.drawRect(QRectF(1.5, 3.5, 5, 2));
        p.setPen(QPen(QColor(0, 110, 0), 2));
        // The shaft and both strokes of the head end at (8, 12), which makes the arrow point down.
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
        p.drawLine(QPointF(5.5, 9.5), QPointF(8, 12));
        p.drawLine(QPointF(10.5, 9.5), QPointF(8, 12));
    });
}
QIcon settings()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(80, 80, 80), 2));
        p.setBrush(Qt::lightGray);
        p.drawEllipse(QPointF(8, 8), 5, 5);
        // The pen stays in force, so the white centre gets the same grey ring as the disc it is
        // drawn over.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2, 2);
    });
}
QIcon view()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(7, 7), 4.5, 4.5);
        // The line starts about 4.2 from the circle's centre, inside its radius of 4.5, so no gap
        // shows at the rim.
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    });
}
QIcon monitor()
{
    return draw([](QPainter &p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(20, 60, 20));
        p.drawRect(QRectF(1.5, 2.5, 13, 9));
        p.setPen(QColor(0, 230, 0));
        p.drawLine(QPointF(3, 9), QPointF(6, 5));
        p.drawLine(QPointF(6, 5), QPointF(9, 8));
        p.drawLine(QPointF(9, 8), QPointF(13, 4));
        p.setPen(Qt::black);
        p.drawLine(QPointF(5, 14), QPointF(11, 14));
    });
}
QIcon quick()
{
    return draw([](QPainter &p) {
        p.setPen(QColor(150, 100, 0));
        p.setBrush(QColor(255, 210, 0));
        p.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(3, 9), QPointF(7.5, 9), QPointF(6, 15),
                                 QPointF(13, 6), QPointF(8.5, 6)}));
    });
}
QIcon save()
{
    return draw([](QPainter &p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(60, 60, 160));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        // Both white panels go over the body and share its edges: this one its top at 1.5, the
        // next its bottom at 9.5 + 5 = 14.5.
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
    });
}
QIcon program()
{
    // The installed icon's picture, simplified: a terminal's screen with a
    // prompt, at the sizes window systems ask for.
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Shapes below are given on a 64 by 64 grid. At size 16 the factor is 0.25, so the pen of
        // 2 becomes half a pixel. The divisor must stay a floating-point number: whole-number
        // division would give 0 for the sizes under 64.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(QPen(QColor(0x36, 0x42, 0x4f), 2));
        p.setBrush(QColor(0x61, 0x74, 0x8c));
        p.drawRoundedRect(QRectF(3, 6, 58, 48), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x13, 0x29, 0x1c));
        p.drawRoundedRect(QRectF(9, 12, 46, 34), 3, 3);
        p.setPen(QPen(QColor(0x5c, 0xe0, 0x7a), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(16, 21), QPointF(24, 29), QPointF(16, 37)}));
        p.drawLine(QPointF(30, 37), QPointF(42, 37));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x36, 0x42, 0x4f));
        // The foot starts at 54, the bottom edge of the case (6 + 48), and is centred on x = 32.
        p.drawRect(QRectF(26, 54, 12, 6));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
} // namespace icons
