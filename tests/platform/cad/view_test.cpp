// The drawing view and the kit's bars, driven through their widgets.
#include "platform/cad/cadkit.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <cmath>
#include <gtest/gtest.h>

using namespace pelvane::cad;

namespace {

// A shown main window with the kit's view and bars in it. The pointers are not deleted here: the
// main window takes over the bars and the central widget.
struct Window {
    QMainWindow main;
    DrawingKit *kit;
    QToolBar *bar;
    QStatusBar *status;
    Window()
    {
        kit = new DrawingKit(&main);
        bar = kit->createToolBar({Cmd::ZoomExtents, Cmd::ZoomWindow, Cmd::ZoomIn, Cmd::ZoomOut, Cmd::ZoomPrevious, Cmd::Pan, 0,
                                  Cmd::Print},
                                 &main);
        main.addToolBar(bar);
        main.setCentralWidget(kit->view());
        status = kit->createStatusBar(&main);
        main.setStatusBar(status);
        main.resize(400, 300);
        main.show();
        // Waits until the window is on screen, so that the view has its laid-out size before a
        // test zooms or clicks.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    // Turns a drawing point into the nearest view pixel under the transform of this moment. A
    // result goes stale with the next zoom or pan, and the rounding moves a click by up to half a
    // pixel each way.
    QPoint at(double x, double y) const
    {
        const ViewTransform &v = kit->view()->transform();
        return QPoint(int(std::lround(v.px(x))), int(std::lround(v.py(y))));
    }
    QAction *button(int command) const
    {
        // Actions are matched by the command number in their data. The tests use the result
        // unchecked, so the command must be in the list given to createToolBar.
        for (QAction *a : bar->actions())
            if (a->data().toInt() == command) return a;
        return nullptr;
    }
};

} // namespace

TEST(CadView, ClickPicksTheNearestEntityAndCallsTheHandler)
{
    Window w;
    Document &doc = w.kit->document();
    std::vector<int> picks;
    doc.setMessageHandler([&](int message, int entity) {
        if (message == MsgEntityPicked) picks.push_back(entity);
        return 0;
    });
    doc.addCircle(0, 0, 10);     // 0
    doc.addLine(-10, 2, 10, 2);  // 1, crosses the circle's box
    doc.addPoint(9, -9);         // 2
    w.kit->zoom(ZoomCode::Extents);
    w.kit->view()->repaint();

    // This click is also inside the circle's box, but it is 7.9 units from the outline and 0.1
    // from the line, so distance to the shape decides and not the box.
    QTest::mouseClick(w.kit->view(), Qt::LeftButton, {}, w.at(0, 2.1));   // on the line
    QTest::mouseClick(w.kit->view(), Qt::LeftButton, {}, w.at(0, -9.9));  // on the circle's bottom
    // The point lies in a corner of the circle's box, about 2.7 units outside the outline.
    QTest::mouseClick(w.kit->view(), Qt::LeftButton, {}, w.at(9, -9));    // on the point
    QTest::mouseClick(w.kit->view(), Qt::LeftButton, {}, w.at(0, -4));    // nothing near: no message
    EXPECT_EQ(picks, (std::vector<int>{1, 0, 2}));
    // The click on empty ground, 6 units from both line and circle, leaves the last pick in place.
    EXPECT_EQ(doc.picked(), 2);
}

TEST(CadView, YUpZoomsPanAndStatus)
{
    Window w;
    Document &doc = w.kit->document();
    doc.addLine(0, 0, 100, 50);
    w.kit->zoom(ZoomCode::Extents);
    DrawingView *view = w.kit->view();
    // Y grows upwards.
    EXPECT_GT(w.at(0, 0).y(), w.at(0, 50).y());
    const double full = view->transform().scale;
    w.button(Cmd::ZoomIn)->trigger();
    EXPECT_DOUBLE_EQ(view->transform().scale, 2 * full);
    w.button(Cmd::ZoomOut)->trigger();
    w.button(Cmd::ZoomOut)->trigger();
    EXPECT_DOUBLE_EQ(view->transform().scale, full / 2);
    // Goes back one step: the scale has been 2 * full, full, full / 2, and is now full again.
    w.button(Cmd::ZoomPrevious)->trigger();
    EXPECT_DOUBLE_EQ(view->transform().scale, full);
    w.button(Cmd::ZoomExtents)->trigger();
    EXPECT_DOUBLE_EQ(view->transform().scale, full);

    // Zoom window: drag a rectangle around the left quarter.
    w.button(Cmd::ZoomWindow)->trigger();
    // Both corners are taken before the drag, while the old transform holds. As Y grows upwards,
    // the top left of the rectangle combines a's x with b's y.
    const QPoint a = w.at(0, 0), b = w.at(25, 12.5);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.x(), b.y()));
    QTest::mouseMove(view, QPoint(b.x(), a.y()));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(b.x(), a.y()));
    // The expected scale is about 4.21 * full. With a tolerance of 0.2 * full, a plain 4 * full
    // would just fail.
    EXPECT_NEAR(view->transform().scale, 4 * full / 0.95, full * 0.2);
    EXPECT_EQ(view->mode(), DrawingView::Mode::Pick);

    // Pan: a left drag moves the drawing with the mouse.
    w.button(Cmd::ZoomExtents)->trigger();
    w.button(Cmd::Pan)->trigger();
    // Taken again after the zoom to extents, since the earlier pixels belong to another transform.
    const QPoint before = w.at(50, 25);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(130, 90));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(130, 90));
    EXPECT_EQ(w.at(50, 25), before + QPoint(30, -10));

    // The status bar follows the cursor in drawing units.
    QTest::mouseMove(view, w.at(50, 25));
    // This takes the first label found in the bar, so the position has to come first there.
    const QLabel *pos = w.status->findChild<QLabel *>();
    ASSERT_TRUE(pos);
    EXPECT_TRUE(pos->text().startsWith("X 50.0")) << pos->text().toStdString();

    // Drawn: the white line over the black ground.
    const QImage frame = view->renderImage(view->size());
    int white = 0;
    // A 3 by 3 block is searched because at() and the line drawing each round to whole pixels.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) white += frame.pixel(w.at(50, 25) + QPoint(dx, dy)) == qRgb(255, 255, 255);
    EXPECT_GE(white, 1);
    EXPECT_EQ(frame.pixel(w.at(50, 40)), qRgb(0, 0, 0));
}

TEST(CadView, DrawingCommandsTakeTheirPointsFromClicks)
{
    Window w;
    Document &doc = w.kit->document();
    doc.addLine(0, 0, 100, 100); // sets the view
    w.kit->zoom(ZoomCode::Extents);
    DrawingView *view = w.kit->view();
    std::vector<int> added;
    // Set after the first line was added, so entity 0 is not in the list and the drawn ones start
    // at 1.
    doc.setMessageHandler([&](int message, int entity) {
        if (message == MsgEntityAdded) added.push_back(entity);
        return 0;
    });
    auto click = [&](double x, double y, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(view, b, {}, w.at(x, y)); };

    ASSERT_TRUE(w.kit->execute(Cmd::DrawLine));
    click(10, 10);
    EXPECT_EQ(doc.count(), 1); // waits for the second point
    click(50, 10);
    ASSERT_EQ(doc.count(), 2);
    EXPECT_EQ(doc.getInt(Prop::Type, 1), EntLine);
    // The tolerance allows for the click landing on a whole pixel instead of the exact point.
    EXPECT_NEAR(doc.getDouble(Prop::LineX2, 1), 50, 1);
    EXPECT_EQ(view->mode(), DrawingView::Mode::Pick);

    w.kit->execute(Cmd::DrawPolyline);
    click(0, 50);
    click(20, 60);
    click(40, 50);
    // The right click is on the last corner and adds none: the count stays at three.
    click(40, 50, Qt::RightButton); // ends it
    ASSERT_EQ(doc.count(), 3);
    EXPECT_EQ(doc.getInt(Prop::PolyCount, 2), 3);

    w.kit->execute(Cmd::DrawCircle);
    click(70, 70);
    click(80, 70);
    ASSERT_EQ(doc.getInt(Prop::Type, 3), EntCircle);
    // The first click is the centre and the second lies on the rim: 80 - 70 gives radius 10.
    EXPECT_NEAR(doc.getDouble(Prop::CircleR, 3), 10, 1);
    EXPECT_EQ(added, (std::vector<int>{1, 2, 3}));

    w.kit->execute(Cmd::DrawRectangle);
    click(5, 80);
    QTest::keyClick(view, Qt::Key_Escape); // cancels
    // After Escape this click must not serve as the second corner, so the count stays at four.
    click(90, 90);
    EXPECT_EQ(doc.count(), 4);
    EXPECT_EQ(view->mode(), DrawingView::Mode::Pick);

    // One undo takes away the whole circle, the last entity added, and redo brings it back.
    EXPECT_TRUE(w.kit->undo());
    EXPECT_EQ(doc.count(), 3);
    EXPECT_TRUE(w.kit->redo());
    EXPECT_EQ(doc.count(), 4);

    // A read-only drawing (a plot) takes no drawing.
    doc.putInt(DocProp::ReadOnly, 0, 1);
    w.kit->execute(Cmd::DrawPoint);
    click(30, 30);
    EXPECT_EQ(doc.count(), 4);
    EXPECT_FALSE(w.kit->execute(17999)); // a number the kit has not
}
