// The drawing document: stable indexes, numbered properties, the synchronous
// message callback, undo and redo, three-point arcs and picking.
#include "platform/cad/caddocument.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace pelvane::cad;

TEST(CadDocument, HandlerRunsInsideAddAndMayWriteProperties)
{
    Document doc;
    std::vector<std::pair<int, int>> seen;
    doc.setMessageHandler([&](int message, int entity) {
        seen.emplace_back(message, entity);
        // The entity exists already and its colour can be set from here.
        if (message == MsgEntityAdded) doc.putInt(Prop::Colour, entity, 0x0000FF);
        return 0;
    });
    const int a = doc.addLine(0, 0, 1, 1);
    const int b = doc.addPoint(2, 3);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(doc.getInt(Prop::Colour, 0), 0x0000FF);
    EXPECT_EQ(doc.getInt(Prop::Type, 1), EntPoint);
    EXPECT_EQ(doc.getDouble(Prop::PointY, 1), 3);
    EXPECT_EQ(doc.getInt(DocProp::LastIndex, 0), 1);
    EXPECT_EQ(doc.getInt(Prop::Erased, 2), 1); // past the last reads as erased
    doc.pick(0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{MsgEntityAdded, 0}, {MsgEntityAdded, 1}, {MsgEntityPicked, 0}}));
    EXPECT_EQ(doc.picked(), 0);
}

TEST(CadDocument, EntityProperties)
{
    Document doc;
    doc.addLine(1, 2, 3, 4);
    doc.addCircle(5, 6, 7);
    doc.addArc3P(10, 0, 0, 10, -10, 0); // counter-clockwise half circle about the origin
    doc.addPoint(8, 9);
    EXPECT_EQ(doc.getDouble(Prop::LineX1, 0), 1);
    EXPECT_EQ(doc.getDouble(Prop::LineY2, 0), 4);
    EXPECT_EQ(doc.getDouble(Prop::CircleR, 1), 7);
    EXPECT_EQ(doc.getInt(Prop::Type, 2), EntArc);
    EXPECT_NEAR(doc.getDouble(Prop::ArcR, 2), 10, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcEndX, 2), -10, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcEndY, 2), 0, 1e-9);
    EXPECT_NEAR(doc.getDouble(Prop::ArcSweep, 2), 180, 1e-9);
    EXPECT_EQ(doc.getDouble(Prop::PointX, 3), 8);
    doc.putDouble(Prop::LineX2, 0, 30);
    EXPECT_EQ(doc.getDouble(Prop::LineX2, 0), 30);
    doc.putInt(Prop::Erased, 1, 1);
    EXPECT_FALSE(doc.isLive(1));
}

TEST(CadDocument, ThreePointArcsAndTheirDegenerateForms)
{
    Document doc;
    doc.addArc3P(0, 0, 1, 1, 2, 0);   // clockwise over the top
    doc.addArc3P(0, 0, 2, 0, 0, 0);   // start = end: the circle on the diameter
    doc.addArc3P(0, 0, 1, 0, 2, 0);   // in one line: the line
    doc.addArc3P(3, 3, 3, 3, 3, 3);   // one point
    EXPECT_EQ(doc.entity(0).type, EntArc);
    EXPECT_NEAR(doc.entity(0).g[4], -Pi, 1e-12);
    EXPECT_EQ(doc.entity(1).type, EntCircle);
    EXPECT_NEAR(doc.entity(1).g[0], 1, 1e-12);
    EXPECT_NEAR(doc.entity(1).g[2], 1, 1e-12);
    EXPECT_EQ(doc.entity(2).type, EntLine);
    EXPECT_EQ(doc.entity(3).type, EntPoint);
}

TEST(CadDocument, UndoAndRedoStepsIncludeTheHandlersChanges)
{
    Document doc;
    doc.setMessageHandler([&](int message, int entity) {
        if (message == MsgEntityAdded) doc.putInt(Prop::Colour, entity, 0x00FF00);
        return 0;
    });
    doc.addLine(0, 0, 1, 0);
    doc.addLine(0, 0, 2, 0);
    doc.putInt(Prop::Colour, 0, 0xFF00FF);
    EXPECT_TRUE(doc.undo()); // the colour change
    EXPECT_EQ(doc.getInt(Prop::Colour, 0), 0x00FF00);
    EXPECT_TRUE(doc.undo()); // the second line, with its colour
    EXPECT_EQ(doc.count(), 1);
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.count(), 2);
    EXPECT_EQ(doc.getInt(Prop::Colour, 1), 0x00FF00);
    EXPECT_EQ(doc.getDouble(Prop::LineX2, 1), 2);
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.getInt(Prop::Colour, 0), 0xFF00FF);
    EXPECT_FALSE(doc.redo());

    doc.beginUndoGroup();
    doc.addPoint(1, 1);
    doc.putInt(Prop::Erased, 0, 1);
    doc.endUndoGroup();
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.count(), 2);
    EXPECT_TRUE(doc.isLive(0));

    doc.undo();
    doc.addPoint(5, 5); // a new change drops what could be redone
    EXPECT_FALSE(doc.canRedo());
    doc.clear();
    EXPECT_FALSE(doc.canUndo());
    EXPECT_EQ(doc.getInt(DocProp::LastIndex, 0), -1);
}

TEST(CadDocument, NearestByTrueDistance)
{
    Document doc;
    doc.addCircle(0, 0, 10);                               // 0: its box holds the pick point
    doc.addLine(3, -5, 3, 5);                              // 1
    doc.addArc3P(20, 0, 20 - 5 * std::sqrt(2.0), 5 * std::sqrt(2.0), 10, 10); // 2: quarter arc about (20, 10)
    doc.addPoint(50, 50);                                  // 3
    EXPECT_EQ(doc.nearest(1, 0, 5), 1);   // 2 from the line, 9 from the circle
    EXPECT_EQ(doc.nearest(8.5, 0, 5), 0); // 1.5 from the circle
    // Near the arc's missing part: the distance runs to its end point, not the full circle.
    EXPECT_EQ(doc.nearest(30, 10, 3), -1);
    EXPECT_EQ(doc.nearest(16.5, 6.5, 3), 2);
    EXPECT_EQ(doc.nearest(50.5, 50, 1), 3);
    doc.putInt(Prop::Erased, 3, 1);
    EXPECT_EQ(doc.nearest(50.5, 50, 1), -1);
}
