// Our DXF read back by ezdxf, drawings made by ezdxf read by us, HPGL read by
// hp2xx, raster images and a print to PDF.
#include "platform/cad/cadkit.h"
#include "platform/cad/dxfio.h"
#include "platform/cad/hpglexport.h"
#include "platform/app/textfile.h"

#include "tests/support/modal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace pelvane::cad;

namespace {

QString python()
{
    // The system interpreter carries python3-ezdxf.
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Runs a Python script with arguments; returns its standard output.
QByteArray runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    // With `-c`, the script finds the first of `args` in sys.argv[1].
    p.start(python(), QStringList{"-c", script} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Prints one JSON object with the audit error count, the layer colours and the entities in file
// order. An entity without a true colour reports rgb as -1, and polyline vertices are flattened to
// x, y, bulge. The tests depend on these keys and on the order of the values in `g`.
const char *DescribeScript = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
aud = doc.audit()
out = {'errors': len(aud.errors), 'layers': {l.dxf.name: l.dxf.color for l in doc.layers}, 'entities': []}
for e in doc.modelspace():
    d = {'type': e.dxftype(), 'layer': e.dxf.layer, 'aci': e.dxf.color,
         'rgb': e.dxf.true_color if e.dxf.hasattr('true_color') else -1}
    t = e.dxftype()
    if t == 'LINE': d['g'] = [e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]
    elif t == 'POINT': d['g'] = [e.dxf.location.x, e.dxf.location.y]
    elif t == 'CIRCLE': d['g'] = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius]
    elif t == 'ARC': d['g'] = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle]
    elif t == 'LWPOLYLINE': d['g'] = [v for p in e.get_points('xyb') for v in p]; d['closed'] = e.closed
    elif t == 'TEXT': d['g'] = [e.dxf.insert.x, e.dxf.insert.y, e.dxf.height]; d['text'] = e.dxf.text
    out['entities'].append(d)
print(json.dumps(out))
)";

// The size is checked first, so that no index goes past the end. ASSERT leaves only this helper,
// and the calling test goes on.
void expectNear(const QJsonArray &got, const std::vector<double> &want, const char *what)
{
    ASSERT_EQ(got.size(), qsizetype(want.size())) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[qsizetype(i)].toDouble(), want[i], 1e-6) << what << " value " << i;
}

} // namespace

TEST(CadDxf, ExportReadBackByEzdxf)
{
    Document doc;
    // Document colours hold red in the lowest byte, so 0x0000FF is red. That the layer comes back
    // as colour 1, and not as blue, proves the byte order; the two entity colours set below read
    // the same in both orders.
    const int parts = doc.layerIndex("PARTS", 0x0000FF);
    doc.addPoint(1, 2);
    doc.addLine(0, 0, 10, 5);
    doc.putInt(Prop::Colour, 1, 0x008000);
    doc.addCircle(3, 4, 2);
    doc.putInt(Prop::Layer, 2, parts);
    doc.addArc3P(10, 0, 0, 10, -10, 0); // counter-clockwise 0..180 about the origin
    // DXF arcs always run counter-clockwise, so the export has to swap the ends of this one. It
    // then starts at (10, 0), angle 0, and ends at (-10, 0), angle 180, like the arc before it.
    doc.addArc3P(-10, 0, 0, 10, 10, 0); // clockwise: the same arc travelled the other way
    doc.putInt(Prop::Colour, 4, 0xFF00FF);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle, here from
    // (10, 0) to (10, 10).
    doc.addPolyline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}, true);
    doc.addText(5, 6, 2.5, 0, "PART 7");
    doc.addLine(9, 9, 8, 8);
    doc.putInt(Prop::Erased, 7, 1); // erased entities are not written

    const QString path = testsupport::tempFolder() + "/plot.dxf";
    saveDxf(path, doc);
    const QJsonObject out = QJsonDocument::fromJson(runPython(DescribeScript, {path})).object();
    EXPECT_EQ(out["errors"].toInt(), 0);
    EXPECT_EQ(out["layers"].toObject()["PARTS"].toInt(), 1); // red
    const QJsonArray ents = out["entities"].toArray();
    // Eight entities were added and one erased. The checks below go by index, so a wrong count has
    // to stop the test here.
    ASSERT_EQ(ents.size(), 7);
    const char *types[] = {"POINT", "LINE", "CIRCLE", "ARC", "ARC", "LWPOLYLINE", "TEXT"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ents[i]["type"].toString().toStdString(), types[i]);
    expectNear(ents[0]["g"].toArray(), {1, 2}, "point");
    expectNear(ents[1]["g"].toArray(), {0, 0, 10, 5}, "line");
    EXPECT_EQ(ents[1]["rgb"].toInt(), 0x008000);    // true colour 0xRRGGBB
    EXPECT_EQ(ents[0]["aci"].toInt(), 7);           // white
    EXPECT_EQ(ents[0]["rgb"].toInt(), 0xFFFFFF);
    expectNear(ents[2]["g"].toArray(), {3, 4, 2}, "circle");
    EXPECT_EQ(ents[2]["layer"].toString(), "PARTS");
    expectNear(ents[3]["g"].toArray(), {0, 0, 10, 0, 180}, "ccw arc");
    expectNear(ents[4]["g"].toArray(), {0, 0, 10, 0, 180}, "cw arc");
    EXPECT_EQ(ents[4]["aci"].toInt(), 6); // magenta
    expectNear(ents[5]["g"].toArray(), {0, 0, 0, 10, 0, 1, 10, 10, 0}, "polyline");
    EXPECT_TRUE(ents[5]["closed"].toBool());
    expectNear(ents[6]["g"].toArray(), {5, 6, 2.5}, "text");
    EXPECT_EQ(ents[6]["text"].toString(), "PART 7");
}

namespace {

// The order of the entities fixes the indexes checked in the test: polyline 0, the block's line
// and circle 1 and 2, mirrored circle, arc and polyline 3 to 5, old-style polyline 6, spline 7.
// The image and the external reference must add nothing.
const char *FixtureScript = R"(
import sys, ezdxf
doc = ezdxf.new('R2000')
msp = doc.modelspace()
doc.layers.new('HOLES', dxfattribs={'color': 3})
msp.add_lwpolyline([(0, 0, 0), (10, 0, 1), (10, 10, 0)], format='xyb', dxfattribs={'color': 1})
blk = doc.blocks.new('PART', base_point=(1, 0))
blk.add_line((1, 0), (2, 0))
blk.add_circle((1, 0), 0.5, dxfattribs={'layer': 'HOLES', 'color': 256})
msp.add_blockref('PART', (10, 20), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 90})
msp.add_circle((5, 0), 1, dxfattribs={'extrusion': (0, 0, -1)})
msp.add_arc((3, 0), 1, 0, 90, dxfattribs={'extrusion': (0, 0, -1)})
msp.add_lwpolyline([(1, 1, 0.5), (2, 1, 0)], format='xyb', dxfattribs={'extrusion': (0, 0, -1)})
img = doc.add_image_def(filename=sys.argv[2], size_in_pixel=(10, 10))
msp.add_image(img, insert=(0, 0), size_in_units=(1, 1))
doc.add_xref_def(sys.argv[3], 'OTHER')
msp.add_blockref('OTHER', (0, 0))
msp.add_polyline2d([(0, -5), (4, -5), (4, -1)], close=True)
msp.add_open_spline([(0, 0), (1, 2), (3, 2), (4, 0)], degree=3)
doc.saveas(sys.argv[1])
)";

} // namespace

TEST(CadDxf, ImportsPolylinesBlocksAndMirroringExtrusions)
{
    const QString folder = testsupport::tempFolder();
    const QString path = folder + "/fixture.dxf", image = folder + "/picture.png", xref = folder + "/other.dxf";
    // Both files really exist, because a watch needs a file to attach to and an attempt to open
    // one has to be noticed.
    for (const QString &f : {image, xref}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not to be read");
    }
    runPython(FixtureScript, {path, image, xref});

    // The drawing names two other files; loading it must open neither.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watches start after the files were written and the script has finished, so only loadDxf
    // can cause an event.
    inotify_add_watch(watch, QFile::encodeName(image).constData(), IN_OPEN | IN_ACCESS);
    inotify_add_watch(watch, QFile::encodeName(xref).constData(), IN_OPEN | IN_ACCESS);

    Document doc;
    int added = 0;
    doc.setMessageHandler([&](int message, int) {
        // Counts one for each added entity; the total must match the document, with no message
        // missing or doubled.
        added += message == MsgEntityAdded;
        return 0;
    });
    QString error;
    ASSERT_TRUE(loadDxf(path, doc, error)) << error.toStdString();
    char buf[4096];
    // The watch does not block, so with no event waiting read() returns -1. A positive result
    // would mean that one of the two files was touched.
    EXPECT_LT(read(watch, buf, sizeof buf), 0) << "another file was opened";
    close(watch);

    ASSERT_EQ(doc.count(), 8);
    EXPECT_EQ(added, 8);
    // The polyline keeps its bulge; its colour is red.
    const Entity &poly = doc.entity(0);
    ASSERT_EQ(poly.type, EntPolyline);
    ASSERT_EQ(poly.count, 3u);
    // Vertices of all polylines lie in one array, and an entity refers to `count` of them from
    // `first` on. Index 1 is therefore the second vertex, the one with the bulge.
    EXPECT_EQ(doc.vertices()[poly.first + 1].bulge, 1);
    EXPECT_EQ(poly.colour, 0x0000FFu);
    // The block: base (1,0) to (10,20), scaled 2, turned 90 degrees.
    ASSERT_EQ(doc.getInt(Prop::Type, 1), EntLine);
    // Trace of the line's end (2, 0): less the base it is (1, 0), scaled (2, 0), turned (0, 2),
    // and moved to (10, 22). The start is the base point itself and lands on (10, 20). The
    // circle's radius 0.5 doubles to 1.
    EXPECT_NEAR(doc.getDouble(Prop::LineX1, 1), 10, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::LineY1, 1), 20, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::LineX2, 1), 10, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::LineY2, 1), 22, 1e-9);
    ASSERT_EQ(doc.getInt(Prop::Type, 2), EntCircle);
    EXPECT_NEAR(doc.getDouble(Prop::CircleX, 2), 10, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::CircleY, 2), 20, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::CircleR, 2), 1, 1e-9);
    EXPECT_EQ(doc.getInt(Prop::Colour, 2), 0x00FF00); // by layer: HOLES is green
    EXPECT_EQ(doc.layers()[doc.entity(2).layer].name, "HOLES");
    // A -Z extrusion mirrors X.
    EXPECT_NEAR(doc.getDouble(Prop::CircleX, 3), -5, 1e-9);
    ASSERT_EQ(doc.getInt(Prop::Type, 4), EntArc);
    // The arc has centre (3, 0), radius 1, from 0 to 90 degrees. Mirrored, its start (4, 0)
    // becomes (-4, 0) and its end (3, 1) becomes (-3, 1). Start and end keep their roles, so the
    // arc now runs clockwise.
    EXPECT_NEAR(doc.getDouble(Prop::ArcX, 4), -3, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcStartX, 4), -4, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcStartY, 4), 0, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcEndX, 4), -3, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcEndY, 4), 1, 1e-9);
    const Entity &mirrored = doc.entity(5);
    ASSERT_EQ(mirrored.type, EntPolyline);
    EXPECT_NEAR(doc.vertices()[mirrored.first].x, -1, 1e-9);
    // Mirroring reverses the turning direction, so the bulge has to change its sign along with x.
    EXPECT_NEAR(doc.vertices()[mirrored.first].bulge, -0.5, 1e-9);
    // An old-style polyline of vertex entities.
    const Entity &old = doc.entity(6);
    ASSERT_EQ(old.type, EntPolyline);
    EXPECT_EQ(old.count, 3u);
    EXPECT_TRUE(old.closed);
    EXPECT_EQ(doc.vertices()[old.first + 2].y, -1);
    // A cubic spline from its end points, through its middle at (2, 1.5).
    const Entity &spline = doc.entity(7);
    ASSERT_EQ(spline.type, EntPolyline);
    const PolyVertex &first = doc.vertices()[spline.first], &last = doc.vertices()[spline.first + spline.count - 1];
    EXPECT_NEAR(first.x, 0, 1e-9);
    EXPECT_NEAR(last.x, 4, 1e-9);
    EXPECT_NEAR(last.y, 0, 1e-9);
    // The middle of a cubic with these four control points is (0 + 3*1 + 3*3 + 4) / 8 = 2 and (0 +
    // 3*2 + 3*2 + 0) / 8 = 1.5. The wider tolerance is there because the curve is imported as a
    // polyline that only approximates it.
    EXPECT_NEAR(doc.distanceTo(7, 2, 1.5), 0, 1e-3);
}

TEST(CadDxf, BlocksThatMultiplyWithoutEndAreRefused)
{
    // Each level holds a 10 by 10 array of the level below: 10^14 lines.
    const char *script = R"(
import sys, ezdxf
doc = ezdxf.new('R2000')
b = doc.blocks.new('L0')
b.add_line((0, 0), (1, 0))
for i in range(1, 8):
    b = doc.blocks.new('L%d' % i)
    b.add_blockref('L%d' % (i - 1), (0, 0), dxfattribs={'column_count': 10, 'row_count': 10, 'column_spacing': 1, 'row_spacing': 1})
doc.modelspace().add_blockref('L7', (0, 0))
doc.saveas(sys.argv[1])
)";
    const QString path = testsupport::tempFolder() + "/bomb.dxf";
    runPython(script, {path});
    Document doc;
    // Something to lose: the refused load must leave this point as the only entity. The file
    // itself is small, so the limit has to act while the blocks are being expanded.
    doc.addPoint(0, 0);
    QString error;
    EXPECT_FALSE(loadDxf(path, doc, error));
    EXPECT_TRUE(error.contains("more than")) << error.toStdString();
    EXPECT_EQ(doc.count(), 1);
}

TEST(CadDxf, UnreadableOrCutOffFilesLeaveTheDrawing)
{
    const QString folder = testsupport::tempFolder();
    Document doc;
    doc.addLine(0, 0, 1, 1);
    const QString good = folder + "/good.dxf";
    saveDxf(good, doc);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();

    Document target;
    // A circle, while the good file holds a line, so the type shows whether a failed load has
    // replaced anything.
    target.addCircle(0, 0, 5);
    // The binary row passes 22 as its length to include the literal's closing zero byte, which
    // belongs to the signature of a binary DXF: 18 letters and blanks, CR, LF, 0x1A and zero.
    struct {
        const char *name;
        QByteArray bytes;
    } bad[] = {{"cut.dxf", whole.left(whole.size() / 2)}, {"junk.dxf", QByteArray("this is no drawing\n")},
               {"empty.dxf", QByteArray()}, {"binary.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a", 22)}};
    for (const auto &b : bad) {
        const QString path = folder + "/" + b.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        // Closed by hand, because loadDxf opens the path while `f` is still in scope and buffered
        // bytes might not be in the file yet.
        f.close();
        QString error;
        EXPECT_FALSE(loadDxf(path, target, error)) << b.name;
        EXPECT_FALSE(error.isEmpty()) << b.name;
        ASSERT_EQ(target.count(), 1) << b.name;
        EXPECT_EQ(target.entity(0).type, EntCircle) << b.name;
    }
    QString error;
    EXPECT_FALSE(loadDxf(folder + "/missing.dxf", target, error));
    // A successful load replaces the drawing and does not add to it: the count stays 1, but the
    // circle has become a line.
    EXPECT_TRUE(loadDxf(good, target, error));
    EXPECT_EQ(target.count(), 1);
    EXPECT_EQ(target.entity(0).type, EntLine);

    // Through the kit the failure is a message box, and the drawing stays.
    QWidget host;
    DrawingKit kit(&host);
    kit.document().addPoint(3, 3);
    QString shown;
    // Has to be set up before fileLoad, which waits inside the message box until it is closed.
    testsupport::whenModal([&](QWidget *m) {
        shown = testsupport::messageText(m);
        testsupport::rejectModal(m);
    });
    EXPECT_FALSE(kit.fileLoad(folder + "/cut.dxf"));
    EXPECT_TRUE(shown.contains("cut.dxf")) << shown.toStdString();
    EXPECT_EQ(kit.document().count(), 1);
}

TEST(CadHpgl, ReadByHp2xx)
{
    Document doc;
    doc.addPoint(1, 1);
    doc.addLine(0, 0, 100, 50);
    doc.putInt(Prop::Colour, 1, 0x0000FF);
    doc.addCircle(50, 50, 20);
    doc.addArc3P(10, 0, 0, 10, -10, 0);
    doc.addPolyline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}, false);
    doc.addText(5, 5, 3, 0, "HPGL");
    const std::string text = hpglText(doc);
    EXPECT_EQ(text.rfind("IN;", 0), 0u);
    // The line to (100, 50) ends at 100 * 40 = 4000 and 50 * 40 = 2000. The pen moves up to the
    // start and down to the end. The circle's radius follows the same scale: 20 * 40 = 800.
    EXPECT_NE(text.find("SP2;PU0,0;PD4000,2000;"), std::string::npos) << text; // red pen, 40 units a mm
    EXPECT_NE(text.find("CI800;"), std::string::npos);

    const QString folder = testsupport::tempFolder();
    const QString path = folder + "/plot.plt";
    saveHpgl(path, doc);
    QProcess p;
    p.start("hp2xx", {"-q", "-m", "png", "-f", folder + "/plot.png", path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // Leaving out the first letter matches both "Error" and "error". A complaint fails the test
    // even if the exit code is 0.
    EXPECT_FALSE(err.contains("rror")) << err.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/plot.png").size() > 0);
}

TEST(CadKit, RasterExportAndPrintToPdf)
{
    QWidget host;
    host.resize(300, 200);
    DrawingKit kit(&host);
    // The view gets the size of the exported image, so that its transform also gives the pixel
    // positions in that image.
    kit.view()->resize(300, 200);
    Document &doc = kit.document();
    doc.addLine(0, 0, 100, 0);  // white
    doc.addLine(0, 50, 100, 50);
    doc.putInt(Prop::Colour, 1, 0x0000FF); // red
    doc.addText(10, 20, 8, 0, "PLOT TEXT");
    // Comes after the entities are added, since the extents depend on them.
    kit.zoom(ZoomCode::Extents);

    const QString folder = testsupport::tempFolder();
    kit.exportRaster(folder + "/view.png", QSize(300, 200));
    QImage img(folder + "/view.png");
    ASSERT_FALSE(img.isNull());
    const ViewTransform v = kit.view()->transform();
    // Drawing coordinates go through the view's transform to a pixel. The points are the middle of
    // the red line, the middle of the white line, and (50, 35), which lies above the text (its top
    // is near 28) and below the red line at 50.
    EXPECT_EQ(img.pixel(int(std::lround(v.px(50))), int(std::lround(v.py(50)))), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(int(std::lround(v.px(50))), int(std::lround(v.py(0)))), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(int(std::lround(v.px(50))), int(std::lround(v.py(35)))), qRgb(0, 0, 0)); // black ground

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder + "/print.pdf");
    kit.print(printer);
    const std::optional<QString> text = testsupport::pdfText(folder + "/print.pdf", 30000);
    ASSERT_TRUE(text);
    // Text can be found only if it was printed as text and not as lines or as a picture.
    EXPECT_TRUE(text->contains("PLOT TEXT"));
    QProcess raster;
    // `-singlefile` writes exactly `page.png`, with no page number in the name. At 72 dpi a pixel
    // is one point.
    raster.start("pdftoppm", {"-r", "72", "-png", "-singlefile", folder + "/print.pdf", folder + "/page"});
    ASSERT_TRUE(raster.waitForFinished(30000));
    QImage page(folder + "/page.png");
    ASSERT_FALSE(page.isNull());
    // The white line is drawn black on the white paper, the red one red.
    int dark = 0, red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Lines are thin at this resolution and smoothing makes them paler, so the limits are
            // loose: dark needs all three channels below 100, red only a clear lead over green and
            // blue. Pixels are counted, not looked up, so the test does not depend on where the
            // drawing sits on the page.
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++dark;
            if (c.red() > 150 && c.red() - c.green() > 60 && c.red() - c.blue() > 60) ++red;
        }
    EXPECT_GT(dark, 20);
    EXPECT_GT(red, 20);
    // A corner of the page: the black ground of the screen must not be printed.
    EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::white));
}

TEST(CadDxf, LargeExportKeepsOrderAndHandles)
{
    // Enough entities that they are written in chunks on several threads.
    Document doc;
    for (int i = 0; i < 52000; ++i) {
        // Every third entity is a circle and the others are lines. Each has x = i, so x rises
        // strictly through the file and a chunk out of place shows as a step back. Numbers 7, 1007
        // and so on up to 51007 are erased, 52 in all.
        const int e = i % 3 ? doc.addLine(i, 0, i, 1) : doc.addCircle(i, 2, 0.5);
        if (i % 1000 == 7) doc.putInt(Prop::Erased, e, 1);
    }
    const QString path = testsupport::tempFolder() + "/large.dxf";
    saveDxf(path, doc);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Group code and value pairs: entities in their order, each with its own
    // handle in rising order, and the handle seed above them all.
    int written = 0;
    // Starts below 0, because the first entity has x = 0 and must count as rising.
    double lastX = -1;
    unsigned long lastHandle = 0, seed = 0;
    bool inEntities = false, ordered = true, rising = true;
    // Group code and value lie on alternating lines, so steps of two from the start keep the pairs
    // together.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray value = lines[i + 1].trimmed();
        // The variable's name is followed by its own pair, so the hexadecimal seed stands three
        // lines after the code 9.
        if (code == 9 && value == "$HANDSEED") seed = lines[i + 3].trimmed().toULong(nullptr, 16);
        if (code == 2 && value == "ENTITIES") inEntities = true;
        if (code == 0 && value == "ENDSEC") inEntities = false;
        // Codes 5 and 10 also occur in other sections, and their values would upset the order
        // checks.
        if (!inEntities) continue;
        if (code == 0 && (value == "LINE" || value == "CIRCLE")) ++written;
        if (code == 5) {
            const unsigned long h = value.toULong(nullptr, 16);
            // Once false, the flag stays false, so a single handle out of order or used twice is
            // enough to fail.
            rising &= h > lastHandle;
            lastHandle = h;
        }
        // Code 10 is the start x of a line or the centre x of a circle. A line's end has code 11
        // and does not disturb the check.
        if (code == 10) {
            ordered &= value.toDouble() > lastX;
            lastX = value.toDouble();
        }
    }
    EXPECT_EQ(written, 52000 - 52);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(rising);
    EXPECT_GT(seed, lastHandle);
}

TEST(CadDxf, FailedExportThrowsAndKeepsTheOldFile)
{
    const QString folder = testsupport::tempFolder();
    Document doc;
    // Enough lines to pass the 1 MB limit below, so that the failure comes in the middle of
    // writing.
    for (int i = 0; i < 60000; ++i) doc.addLine(i, 0, i, 1);
    const QString path = folder + "/kept.dxf";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old drawing\n");
    }
    // A file size limit makes the writing fail part way (as root, too).
    {
        const testsupport::FileSizeLimit limit(1 << 20);
        // Tells a limit that could not be set apart from an export that did not report its error.
        ASSERT_TRUE(limit.ok());
        EXPECT_THROW(saveDxf(path, doc), pelvane::FileError);
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old drawing\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"kept.dxf"}); // no temporary left behind

    // A folder that cannot be: a path under a regular file.
    try {
        saveDxf(path + "/inside.dxf", doc);
        ADD_FAILURE() << "no error";
    } catch (const pelvane::FileError &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Cannot create file")) << e.what();
    }
}
