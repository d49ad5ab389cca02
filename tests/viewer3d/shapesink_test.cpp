// The adapter that turns the reader's records into one scene shape per move.
#include "viewer3d/shapesink.h"

#include "tests/support/modal.h"
#include "viewer3d/rs274dconverter.h"
#include "viewer3d/scene/vexlshapes.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace pelvane::viewer3d;

// Feeds a small program through the real reader and compares each shape with the record it came
// from, so the expected values come from the records and not from fixed numbers.
TEST(SceneShapeSink, EveryMoveBecomesItsShapeBelowTheRootWhereTheRecordPutsIt)
{
    const std::string path = QFile::encodeName(testsupport::tempFolder() + "/shapes.nc").toStdString();
    // The G3 runs from (5, 1) to (1, 5) around (1, 1) and names no Z, while the G2 returns on the
    // same circle and goes down to Z-3. This gives the sink both a flat arc and a helix.
    std::ofstream(path, std::ios::binary) << "G0 X1 Y1\r\nG1 X5 Y1 Z-1\r\nM6\r\nG3 X1 Y5 I-4 J0\r\n"
                                              "G17 G2 X5 Y1 Z-3 I0 J-4\r\nG81 X7 Y7 Z-2 R1\r\n";
    vexl::TVexlObject root;
    vexl::MakeLine(&root, {0, 0, 0}, {9, 9, 9}, 0, "left from an earlier read"); // cleared first
    SceneShapeSink sink(&root);
    TRS274DConverter reader;
    reader.Root = &sink;
    reader.FileName = path;
    reader.LoadFromFile();

    // One child per record, in the same order, is what allows the loop to pair them by index.
    ASSERT_EQ(root.ChildCount(), int(sink.records().size()));
    ASSERT_GE(root.ChildCount(), 5);
    // Every BeginUpdate on the root must have been matched by an EndUpdate once loading is done.
    EXPECT_EQ(root.UpdateCount(), 0);
    for (int k = 0; k < root.ChildCount(); ++k) {
        const PathRecord &r = sink.records()[size_t(k)];
        vexl::TVexlObject *o = root.GetChild(k);
        EXPECT_EQ(o->Ident(), recordIdent(r));
        EXPECT_EQ(std::uint32_t(o->Color()), r.color);
        EXPECT_FALSE(o->Smooth());
        // The order of the tests matters: drill marks are taken out first, then all else that is
        // not an arc becomes a line, and only arcs are asked whether they are a helix.
        const char *expected = r.kind == PathKind::DrillMark ? "TVexlPoint"
                               : r.kind != PathKind::Arc     ? "TVexlLine"
                               : isHelix(r)                  ? "TVexlPolyline"
                                                             : "TVexlArc";
        EXPECT_STREQ(o->ClassName(), expected) << k;
        if (auto *line = dynamic_cast<vexl::TVexlLine *>(o)) {
            EXPECT_EQ(line->P1().Point(), r.start);
            EXPECT_EQ(line->P2().Point(), r.end);
            EXPECT_EQ(line->Style(), r.kind == PathKind::Rapid ? vexl::TPenStyle::psDot : vexl::TPenStyle::psSolid);
        } else if (auto *arc = dynamic_cast<vexl::TVexlArc *>(o)) {
            // The unit curve's end points land on the move's end points.
            const double a = arc->StartAngle() * 3.14159265358979323846 / 180;
            const double b = arc->EndAngle() * 3.14159265358979323846 / 180;
            const auto p = o->LocalToAbsolute({0.5 * std::cos(a), 0.5 * std::sin(a), 0});
            const auto q = o->LocalToAbsolute({0.5 * std::cos(b), 0.5 * std::sin(b), 0});
            // TVexlArc always runs counter-clockwise, so a clockwise move is stored with its ends
            // swapped. The G3 above goes from 0 to 90 degrees, with p at the start (5, 1) and q at
            // the end (1, 5).
            const bool ccw = r.sweep > 0;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(p[i], ccw ? r.start[i] : r.end[i], 1e-9);
                EXPECT_NEAR(q[i], ccw ? r.end[i] : r.start[i], 1e-9);
            }
        } else if (auto *helix = dynamic_cast<vexl::TVexlPolyline *>(o)) {
            const int last = helix->Vertexes().Count() - 1;
            EXPECT_NEAR(helix->Vertex(0)->Z(), r.start[2], 1e-9);
            EXPECT_NEAR(helix->Vertex(last)->Z(), r.end[2], 1e-9);
        } else if (auto *point = dynamic_cast<vexl::TVexlPoint *>(o)) {
            EXPECT_EQ(point->P().Point(), r.start);
            EXPECT_EQ(point->Width(), float(DrillMarkWidth));
        }
    }
}
