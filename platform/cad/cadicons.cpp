/*
 * Paints the icon of a command with a few strokes on a transparent 24 by 24 pixmap, so no image
 * files are needed. Related commands share a case and mostly differ by one extra stroke, and a
 * number without a case gets a boxed question mark. Pen and brush stay set between strokes, so the
 * order of the calls decides both the overlaps and the fills.
 */
#include "platform/cad/cadicons.h"

#include "platform/cad/cadkit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pelvane::cad {

namespace {

// The lens is centred on (9, 9), and callers place their marks around that point. The light blue
// brush stays set afterwards, so closed shapes drawn next are filled with it; callers set their
// own pen.
void magnifier(QPainter &p)
{
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.setPen(QPen(QColor(90, 60, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(20, 20));
}

} // namespace

QIcon commandIcon(int command)
{
    QPixmap pm(24, 24);
    // A new pixmap has undefined content, so it is cleared before painting starts.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen thin(QColor(30, 30, 30), 1.5);
    switch (command) {
    case Cmd::ZoomExtents:
        magnifier(p);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(6, 6, 6, 6));
        break;
    case Cmd::ZoomWindow:
        // Drawn before the magnifier, whose filled lens then covers the part of the dashed frame
        // behind it.
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRectF(1, 1, 14, 10));
        magnifier(p);
        break;
    case Cmd::ZoomIn:
    case Cmd::ZoomOut:
        magnifier(p);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
        if (command == Cmd::ZoomIn) p.drawLine(QPointF(9, 6), QPointF(9, 12));
        break;
    case Cmd::ZoomPrevious: {
        magnifier(p);
        p.setPen(QPen(QColor(0, 110, 0), 2));
        QPainterPath arrow;
        arrow.moveTo(12, 7);
        // QPainterPath takes whole degrees here, whereas drawArc takes sixteenths. The arc begins
        // at (12, 9), so a short line from (12, 7) joins it.
        arrow.arcTo(QRectF(6, 6, 6, 6), 0, 270);
        p.drawPath(arrow);
        break;
    }
    case Cmd::Pan: {
        p.setPen(thin);
        p.setBrush(QColor(255, 220, 170));
        p.drawEllipse(QRectF(6, 8, 12, 12));
        p.drawRect(QRectF(8, 2, 2, 9));
        p.drawRect(QRectF(11, 1, 2, 9));
        p.drawRect(QRectF(14, 2, 2, 9));
        break;
    }
    case Cmd::Print:
        p.setPen(thin);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 2, 12, 8));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(2, 10, 20, 8));
        p.setBrush(Qt::white);
        // Painted after the grey body, whose lower edge it covers from y = 15 to 18.
        p.drawRect(QRectF(6, 15, 12, 7));
        break;
    case Cmd::ExportDxf:
    case Cmd::ExportHpgl:
    case Cmd::ExportRaster:
        p.setPen(thin);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 14, 20));
        p.setPen(QPen(Qt::blue, 1.5));
        p.drawLine(QPointF(7, 18), QPointF(15, 6));
        break;
    case Cmd::DrawPoint:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case Cmd::DrawLine:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case Cmd::DrawPolyline:
    case Cmd::DrawPolygon: {
        p.setPen(QPen(Qt::black, 2));
        const QPointF pts[] = {{3, 20}, {8, 6}, {15, 16}, {21, 4}};
        // Same four points for both: the polygon joins the last back to the first, the polyline
        // stays open.
        if (command == Cmd::DrawPolygon)
            p.drawPolygon(pts, 4);
        else
            p.drawPolyline(pts, 4);
        break;
    }
    case Cmd::DrawCircle:
    case Cmd::DrawCircle3P:
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(QRectF(4, 4, 16, 16));
        if (command == Cmd::DrawCircle) p.drawPoint(QPointF(12, 12));
        break;
    case Cmd::DrawArcCentre:
    case Cmd::DrawArcStartEnd:
    case Cmd::DrawArc3P:
        p.setPen(QPen(Qt::black, 2));
        // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. Its
        // centre is (12, 14), where the dot goes.
        p.drawArc(QRectF(4, 6, 16, 16), 0, 180 * 16);
        if (command == Cmd::DrawArcCentre) p.drawPoint(QPointF(12, 14));
        break;
    case Cmd::DrawRectangle:
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(QRectF(4, 7, 16, 10));
        break;
    case Cmd::DrawText: {
        QFont f = p.font();
        // A size in pixels keeps the letter fitted to the 24 pixel square whatever the screen's
        // resolution.
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    default:
        p.setPen(thin);
        p.drawRect(QRectF(3, 3, 18, 18));
        p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    // The painter would otherwise still be active on the pixmap when the icon is made from it.
    p.end();
    return QIcon(pm);
}

} // namespace pelvane::cad
