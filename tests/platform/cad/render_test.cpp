// The screen drawing: exact pixels of simple lines, drawing order across the
// threads' work, and parts of a frame drawn alone matching the whole frame.
#include "platform/cad/cadrender.h"

#include <gtest/gtest.h>
#include <random>

using namespace pelvane::cad;

namespace {

// The alpha byte is set because QImage::pixel gives an RGB32 pixel back with alpha 0xFF; 0x000000
// would match no pixel.
constexpr QRgb Black = 0xFF000000u;

// A view with one drawing unit a pixel and the world origin at the top left
// pixel centre, Y up: world (x, -y) is pixel (x, y).
ViewTransform unitView()
{
    ViewTransform v;
    v.scale = 1;
    v.left = 0;
    v.top = 0;
    return v;
}

// Builds a new index for each call. QImage leaves its pixels uninitialised here, so the black
// ground that the tests compare with has to come from renderRaster itself.
QImage render(const Document &doc, const ViewTransform &v, QSize size, RasterBuffers *buffers = nullptr)
{
    SpatialIndex index;
    index.build(doc);
    QImage image(size, QImage::Format_RGB32);
    renderRaster(doc, index, v, image, buffers);
    return image;
}

// Any colour other than black counts as lit, whatever its shade.
std::vector<QPoint> litPixels(const QImage &image)
{
    std::vector<QPoint> lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != Black) lit.emplace_back(x, y);
    return lit;
}

// Many entities of all kinds in several colours, crossing each other; enough of
// them that the work is shared out.
void fillBusy(Document &doc)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-10, 110), small(-3, 3), unit(0, 1);
    // Red is the low byte here, the reverse of qRgb: 0x0000FF is expected on screen as qRgb(255,
    // 0, 0).
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 30000; ++i) {
        const double x = pos(rng), y = pos(rng);
        int e;
        // One draw picks the kind by rising limits: 70% short lines, 5% long lines, 10% arcs, then
        // 5% each of circles, points and polylines.
        const double kind = unit(rng);
        if (kind < 0.7) {
            e = doc.addLine(x, y, x + small(rng), y + small(rng));
        } else if (kind < 0.75) {
            e = doc.addLine(x, y, pos(rng), pos(rng)); // long, over many tiles
        } else if (kind < 0.85) {
            // The last value runs from -6 to 6, so arcs of both signs occur.
            e = doc.addArc({x, y, 1 + unit(rng) * 3, unit(rng) * 6, (unit(rng) - 0.5) * 12});
        } else if (kind < 0.9) {
            e = doc.addCircle(x, y, unit(rng) * 20);
        } else if (kind < 0.95) {
            e = doc.addPoint(x, y);
        } else {
            e = doc.addPolyline({{x, y, 0.5}, {x + 2, y, 0}, {x + 2, y + 3, -1}, {x, y + 1, 0}}, unit(rng) < 0.5);
        }
        doc.putInt(Prop::Colour, e, int(colours[i % 5]));
    }
}

} // namespace

TEST(CadRender, LinesSetTheirExactPixels)
{
    struct Case {
        const char *what;
        double x1, y1, x2, y2;
        std::vector<QPoint> pixels;
    };
    // In the shallow case y rises by half a pixel a step: at x = 1 it is 0.5 and lights row 1, at
    // x = 3 it is 1.5 and lights row 2. The point case has both ends rounding to (3, 3) and must
    // still light that pixel. -4e9 does not fit a 32-bit int, so those lines have to be cut to the
    // image before their ends become pixel numbers.
    const std::vector<Case> cases = {
        {"horizontal", 2, -3, 6, -3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {"vertical upwards", 4, -6, 4, -2, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}}},
        {"diagonal", 1, -1, 4, -4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"shallow", 0, 0, 4, -2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"a point", 3, -3, 3.2, -3.1, {{3, 3}}},
        {"cut by the edge", -100, -1, 2, -1, {{0, 1}, {1, 1}, {2, 1}}},
        {"from far away", -4e9, -1, 2, -1, {{0, 1}, {1, 1}, {2, 1}}},
        {"far both ways", -4e9, -8, 4e9, -8, {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}}},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.addLine(c.x1, c.y1, c.x2, c.y2);
        std::vector<QPoint> lit = litPixels(render(doc, unitView(), QSize(9, 9)));
        // Both lists are sorted the same way, so a case may name its pixels in any order.
        auto byRow = [](QPoint a, QPoint b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); };
        std::vector<QPoint> want = c.pixels;
        std::sort(lit.begin(), lit.end(), byRow);
        std::sort(want.begin(), want.end(), byRow);
        EXPECT_EQ(lit, want) << c.what;
    }
}

TEST(CadRender, LaterEntitiesLieOnTopAcrossAllTheWork)
{
    Document doc;
    const int red = doc.addLine(0, -50, 199, -50);
    doc.putInt(Prop::Colour, red, 0x0000FF);
    // Rows 100 to 149 get 800 lines each. None touches row 50, where just red and green compete,
    // but they put 40000 entities between those two in drawing order.
    for (int i = 0; i < 40000; ++i) doc.addLine(0, -100 - i % 50, 199, -100 - i % 50); // white, elsewhere
    const int green = doc.addLine(0, -50, 199, -50);
    doc.putInt(Prop::Colour, green, 0x00FF00);
    doc.addPoint(20, -20);

    const QImage frame = render(doc, unitView(), QSize(200, 160));
    for (int x = 0; x < 200; ++x) ASSERT_EQ(frame.pixel(x, 50), qRgb(0, 255, 0)) << x;
    EXPECT_EQ(frame.pixel(0, 100), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(0, 99), Black);
    // The point's marker: a small cross.
    for (QPoint p : {QPoint(20, 20), QPoint(19, 20), QPoint(21, 20), QPoint(20, 19), QPoint(20, 21)})
        EXPECT_EQ(frame.pixel(p), qRgb(255, 255, 255));
    // The corner beside the centre stays black, which tells a cross from a filled square.
    EXPECT_EQ(frame.pixel(19, 19), Black);
}

TEST(CadRender, PartsDrawnAloneMatchTheWholeFrame)
{
    Document doc;
    fillBusy(doc);
    const QSize size(437, 311); // not a whole number of tiles
    // fillBusy places entities from -10 to 110, so some of them reach over the edges of the fitted
    // box.
    const ViewTransform view = ViewTransform::fit(Box{0, 0, 100, 100}, size.width(), size.height());
    SpatialIndex index;
    index.build(doc);
    RasterBuffers buffers;
    QImage whole(size, QImage::Format_RGB32);
    renderRaster(doc, index, view, whole, &buffers);
    // At least 33977 of the 135907 pixels must be lit; otherwise the comparisons below could pass
    // on a nearly empty frame.
    ASSERT_GT(litPixels(whole).size(), size_t(size.width() * size.height() / 4));

    // Strips as a pan uncovers them, odd rectangles, single rows and columns.
    const std::vector<QRect> parts = {QRect(0, 0, 37, 311),   QRect(400, 0, 37, 311), QRect(0, 0, 437, 23),
                                      QRect(0, 290, 437, 21), QRect(61, 77, 129, 65), QRect(200, 150, 1, 100),
                                      QRect(5, 200, 300, 1),  QRect(63, 63, 2, 2),    QRect(128, 0, 64, 311)};
    for (const QRect &r : parts) {
        QImage part(size, QImage::Format_RGB32);
        // This colour is neither the ground nor one of fillBusy's, so a pixel written outside the
        // part shows up, and so does one inside it that was left undrawn.
        part.fill(qRgb(1, 2, 3));
        // The buffers still hold the work of the whole frame or of the part before; none of that
        // may show in this part.
        renderRasterRegion(doc, index, view, part, r, &buffers);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb want = r.contains(x, y) ? whole.pixel(x, y) : qRgb(1, 2, 3);
                ASSERT_EQ(part.pixel(x, y), want) << "part " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                                                  << " at " << x << "," << y;
            }
    }

    // The same frame again with the kept work lists, and with fresh ones.
    EXPECT_EQ(render(doc, view, size, &buffers), whole);
    // render also builds its own index, so the result may not depend on the one used above.
    EXPECT_EQ(render(doc, view, size), whole);
}

TEST(CadRender, SelectionIsDrawnOverAWhiteHalo)
{
    Document doc;
    const int line = doc.addLine(10, -10, 50, -10);
    doc.putInt(Prop::Colour, line, 0x0000FF);
    doc.select(line);
    const QImage frame = render(doc, unitView(), QSize(64, 32));
    // The line keeps its own colour on row 10 with white on both sides, and the halo has ended by
    // row 13. Row 12 is not checked.
    EXPECT_EQ(frame.pixel(30, 10), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(30, 9), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(30, 11), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(30, 13), Black);
}
