/*
 * Paints the generator icons and the drill cycle picture with QPainter, without loading image
 * files. Each icon function hands a drawing lambda to drawn(), which runs it once per pixmap size,
 * so a lambda must give the same result when repeated and keep to the coordinates of the 32-unit
 * grid. generatorImages() then puts the icons at fixed list positions. DrillCyclePicture works
 * apart from the icons: setCycle() stores a position and asks for a repaint, and paintEvent()
 * derives the whole picture from that position and the current widget size.
 */
#include "gcodeops/generators/generatorimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace pelvane::gcodeops {

namespace {

// One more than the highest index that generatorImages() assigns, 17. Raise it before assigning a
// higher one, because operator[] does not grow the list.
constexpr int kImageCount = 18;
const QColor kLine(Qt::white);
const QColor kGo(0x3c, 0xc8, 0x50);
const QColor kHalt(0xe0, 0x40, 0x30);
const QColor kAccent(0xff, 0xd0, 0x40);

using Drawing = std::function<void(QPainter &)>;

// Each icon is drawn on a 32 x 32 grid and rendered at 32 and 64 pixels.
QIcon drawn(const Drawing &draw)
{
    QIcon icon;
    for (int size : {32, 64}) {
        QPixmap px(size, size);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setRenderHint(QPainter::Antialiasing);
        // The factor is 1 for the small pixmap and 2 for the large one, so pen widths grow with
        // the shapes and a lambda needs no size of its own.
        p.scale(size / 32.0, size / 32.0);
        p.setPen(QPen(kLine, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        draw(p);
        // Painting has to be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(px);
    }
    return icon;
}

// Draws a filled triangle 6 long and 7 wide in the current pen colour. The angle is measured on
// screen with y down: 0 points right, 90 points down. Tip (14, 10) at angle 0 gives the rear
// corners (8, 13.5) and (8, 6.5). save() and restore() keep the caller's brush.
void arrowHead(QPainter &p, QPointF tip, double angleDeg)
{
    const double a = angleDeg * M_PI / 180.0;
    const QPointF back(std::cos(a), std::sin(a));
    const QPointF side(-back.y(), back.x());
    QPolygonF head;
    head << tip << tip - back * 6 + side * 3.5 << tip - back * 6 - side * 3.5;
    p.save();
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
    p.restore();
}

QIcon startIcon()
{
    return drawn([](QPainter &p) {
        p.setBrush(kGo);
        p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(26, 16), QPointF(10, 26)}));
    });
}

QIcon stopIcon()
{
    return drawn([](QPainter &p) {
        p.setBrush(kHalt);
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // The offset of 22.5 degrees puts corners on both sides of each axis, so the octagon
            // has flat edges at the top, bottom and sides.
            const double a = (22.5 + 45 * i) * M_PI / 180;
            oct << QPointF(16 + 11 * std::cos(a), 16 + 11 * std::sin(a));
        }
        p.drawPolygon(oct);
        p.setPen(QPen(kLine, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 16), QPointF(20, 16));
    });
}

QIcon endIcon()
{
    return drawn([](QPainter &p) {
        p.setBrush(kHalt);
        p.drawPolygon(QPolygonF({QPointF(6, 7), QPointF(19, 16), QPointF(6, 25)}));
        p.setPen(QPen(kLine, 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(24, 7), QPointF(24, 25));
    });
}

QIcon importIcon()
{
    return drawn([](QPainter &p) {
        p.drawPolyline(QPolygonF({QPointF(14, 5), QPointF(25, 5), QPointF(25, 27), QPointF(9, 27), QPointF(9, 18)}));
        p.drawLine(QPointF(13, 12), QPointF(21, 12));
        p.drawLine(QPointF(14, 17), QPointF(21, 17));
        p.drawLine(QPointF(14, 22), QPointF(21, 22));
        p.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 10), QPointF(11, 10));
        arrowHead(p, QPointF(14, 10), 0);
    });
}

QIcon boltCircleIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(kLine, 1.2, Qt::DashLine));
        p.drawEllipse(QPointF(16, 16), 10, 10);
        p.setPen(QPen(kLine, 1.5));
        p.setBrush(kAccent);
        for (int i = 0; i < 6; ++i) {
            // Starts at 90 degrees, and the sine is subtracted because y grows downwards, so the
            // first hole lies at the top, at (16, 6).
            const double a = (90 + 60 * i) * M_PI / 180;
            p.drawEllipse(QPointF(16 + 10 * std::cos(a), 16 - 10 * std::sin(a)), 3, 3);
        }
        p.setPen(QPen(kLine, 1));
        p.drawLine(QPointF(14, 16), QPointF(18, 16));
        p.drawLine(QPointF(16, 14), QPointF(16, 18));
    });
}

QIcon gridIcon()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(kLine, 1.5));
        p.setBrush(kAccent);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawEllipse(QPointF(7 + 9 * c, 7 + 9 * r), 3, 3);
    });
}

QIcon radiusIcon(bool clockwise)
{
    return drawn([clockwise](QPainter &p) {
        // An open arc, the gap at the top; the arrow shows the direction of travel.
        const QRectF r(5, 5, 22, 22);
        // drawArc counts in sixteenths of a degree and takes a positive sweep as
        // counter-clockwise, hence the factor 16 and the sign.
        p.drawArc(r, 110 * 16, clockwise ? -320 * 16 : 320 * 16);
        p.setPen(QPen(kAccent, 2));
        // Must match the start and sweep of the arc above. Counter-clockwise this is 430, the same
        // as 70 degrees, which puts the tip near (19.8, 5.7).
        const double endDeg = clockwise ? 110 - 320 : 110 + 320; // Qt degrees, counter-clockwise positive
        const double e = endDeg * M_PI / 180;
        const QPointF tip(16 + 11 * std::cos(e), 16 - 11 * std::sin(e));
        // Tangent on screen (y down): counter-clockwise travel turns left.
        const QPointF tangent = clockwise ? QPointF(std::sin(e), std::cos(e)) : QPointF(-std::sin(e), -std::cos(e));
        // The head is moved 2 units along the tangent so that it reaches past the end of the arc.
        // atan2 gets the tangent in screen coordinates, which is the angle arrowHead() expects.
        arrowHead(p, tip + tangent * 2, std::atan2(tangent.y(), tangent.x()) * 180 / M_PI);
        p.setPen(QPen(kLine, 1));
        p.drawPoint(QPointF(16, 16));
    });
}

QIcon pocketIcon()
{
    return drawn([](QPainter &p) {
        p.drawRoundedRect(QRectF(4, 6, 24, 20), 4, 4);
        p.setPen(QPen(kAccent, 1.5));
        p.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(24, 10), QPointF(24, 14), QPointF(8, 14), QPointF(8, 18),
                                  QPointF(24, 18), QPointF(24, 22), QPointF(8, 22)}));
    });
}

QIcon bossIcon()
{
    return drawn([](QPainter &p) {
        p.setBrush(QColor(0xb0, 0xb0, 0xb0));
        p.drawEllipse(QPointF(16, 16), 7, 7);
        // Without this reset the outer circle would be filled too and would cover the boss.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kAccent, 2));
        p.drawEllipse(QPointF(16, 16), 12, 12);
    });
}

QIcon threadMillIcon()
{
    return drawn([](QPainter &p) {
        p.drawLine(QPointF(9, 4), QPointF(9, 28));
        p.drawLine(QPointF(23, 4), QPointF(23, 28));
        p.setPen(QPen(kAccent, 2));
        // Four slanted lines, each rising 4 units from the left wall to the right; the last starts
        // at y = 28, where the walls end.
        for (int y = 6; y <= 24; y += 6)
            p.drawLine(QPointF(9, y + 4), QPointF(23, y));
    });
}

QIcon userIcon()
{
    return drawn([](QPainter &p) {
        p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(20, 4), QPointF(25, 9), QPointF(25, 28), QPointF(8, 28)}));
        p.setPen(QPen(kAccent, 2));
        p.drawLine(QPointF(12, 13), QPointF(21, 13));
        p.drawLine(QPointF(12, 18), QPointF(21, 18));
        p.drawLine(QPointF(12, 23), QPointF(18, 23));
    });
}

} // namespace

QList<QIcon> generatorImages()
{
    // Creates all the entries as null icons first, so the indices not assigned below still exist
    // and the later icons keep their positions.
    QList<QIcon> images(kImageCount);
    images[0] = startIcon();
    images[2] = stopIcon();
    images[3] = importIcon();
    images[4] = boltCircleIcon();
    images[5] = gridIcon();
    images[6] = radiusIcon(false);
    images[7] = radiusIcon(true);
    images[8] = pocketIcon();
    images[9] = bossIcon();
    images[10] = threadMillIcon();
    images[16] = userIcon();
    images[17] = endIcon();
    return images;
}

// --- Drill dialog picture ---

DrillCyclePicture::DrillCyclePicture(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(130, 200);
    // The width stays at that of sizeHint(), while the height may grow with the layout;
    // paintEvent() scales the planes to it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// The position is not checked here: paintEvent() draws any value outside 1 to 6 as a plain feed
// down with a rapid return.
void DrillCyclePicture::setCycle(int position)
{
    if (position == m_cycle)
        return;
    m_cycle = position;
    update();
}

void DrillCyclePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const double w = width();
    const double h = height();
    // The planes are fractions of the height and must keep this order from top to bottom. At a
    // height of 200 they lie at 24, 60, 84 and 164.
    const double rapidY = h * 0.12;
    const double retractY = h * 0.30;
    const double topY = h * 0.42;
    const double depthY = h * 0.82;
    const double cx = w * 0.45;
    const double holeHalf = 9;

    // Work piece in section with the hole.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xc8, 0xc8));
    // Two side blocks and one below the depth leave the hole open, so the background shows through
    // it.
    p.drawRect(QRectF(4, topY, cx - holeHalf - 4, h - topY - 4));
    p.drawRect(QRectF(cx + holeHalf, topY, w - cx - holeHalf - 4, h - topY - 4));
    p.drawRect(QRectF(cx - holeHalf, depthY, 2 * holeHalf, h - depthY - 4));

    // The planes, labelled.
    QFont f = font();
    // A font sized in pixels reports a point size of -1, which the lower limit turns into 6.
    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 1));
    p.setFont(f);
    const auto plane = [&](double y, const QString &label) {
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        p.drawLine(QPointF(4, y), QPointF(w - 4, y));
        p.setPen(Qt::white);
        // The text box ends one pixel above the line, so the label sits on its plane without
        // touching it.
        p.drawText(QRectF(w * 0.62, y - 14, w * 0.38 - 4, 13), Qt::AlignRight | Qt::AlignBottom, label);
    };
    plane(rapidY, QStringLiteral("Rapid"));
    plane(retractY, QStringLiteral("Retract"));
    plane(depthY, QStringLiteral("Depth"));

    // Tool motion: rapid down dashed, feed solid, back up dashed.
    const QColor feed = kAccent;
    const double x = cx - 3;
    p.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
    p.drawLine(QPointF(x, rapidY), QPointF(x, retractY));
    p.setPen(QPen(feed, 2));
    // Despite its name this is a position in the cycle list, not a G number. The values follow the
    // order of kCycles in templatefill.cpp: 1 is G83, 2 G82, 3 G84, 4 G85, 5 G73 and 6 G76.
    // Reordering that table means changing the tests below.
    const int code = m_cycle;
    if (code == 1 || code == 5) {
        // Pecking: steps down, backing off between them (to the retract plane for G83).
        const double step = (depthY - retractY) / 3;
        // At a height of 200 the three pecks end at about 94.7, 129.3 and 164. After the first,
        // G83 backs off to 60 and G73 only a quarter step, to about 86.
        double y = retractY;
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(x, y), QPointF(x, y + step));
            y += step;
            // The last peck gets no back-off line, since the return drawn further down starts from
            // there.
            if (i < 2) {
                const double back = code == 1 ? retractY : y - step * 0.25;
                p.setPen(QPen(Qt::white, 1, Qt::DashLine));
                p.drawLine(QPointF(x + 6, y), QPointF(x + 6, back));
                p.setPen(QPen(feed, 2));
            }
        }
    } else {
        p.drawLine(QPointF(x, retractY), QPointF(x, depthY));
    }
    // The return: G85 feeds out, G76 shifts off the wall first, the others rapid out.
    const double xr = cx + 4;
    if (code == 4) {
        p.setPen(QPen(feed, 2));
        p.drawLine(QPointF(xr, depthY), QPointF(xr, retractY));
    } else if (code == 6) {
        p.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        // The shift runs from cx - 3 to cx + 7, which stays inside the hole wall at cx + 9.
        p.drawLine(QPointF(x, depthY), QPointF(xr + 3, depthY));
        p.drawLine(QPointF(xr + 3, depthY), QPointF(xr + 3, retractY));
    } else {
        p.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        p.drawLine(QPointF(xr, depthY), QPointF(xr, retractY));
    }
    if (code == 2) {
        // Dwell at the bottom.
        p.setPen(QPen(feed, 1.5));
        // The brush of the work piece is still set, so the ring is filled light grey and covers
        // the end of the feed line.
        p.drawEllipse(QPointF(cx, depthY), 5, 5);
    }
    if (code == 3) {
        // Thread flanks along the hole walls.
        p.setPen(QPen(Qt::darkGray, 1.5));
        // Starts below the top face and stops short of the depth, so the flanks stay beside the
        // hole.
        for (double y = topY + 4; y < depthY - 2; y += 7) {
            p.drawLine(QPointF(cx - holeHalf, y), QPointF(cx - holeHalf + 4, y + 3.5));
            p.drawLine(QPointF(cx + holeHalf, y), QPointF(cx + holeHalf - 4, y + 3.5));
        }
    }
    // Arrow heads on the way down and at the bottom.
    p.setPen(Qt::NoPen);
    // Painted last, so the head lies on top of the dwell ring and the feed line.
    p.setBrush(feed);
    p.drawPolygon(QPolygonF({QPointF(x, depthY), QPointF(x - 4, depthY - 7), QPointF(x + 4, depthY - 7)}));
}

} // namespace pelvane::gcodeops
