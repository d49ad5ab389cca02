// The GL panel in a real window (under xvfb): the tool path drawn, each mouse
// mode's effect on the camera, the drag pause of the animation, the wheel,
// pictures and printing.
#include "viewer3d/vexlpanel.h"

#include "tests/support/modal.h"
#include "tests/viewer3d/panelprojection.h"
#include "viewer3d/pathdrawing.h"
#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlscene.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace pelvane::viewer3d;
using vexl::TVexlMouseMode;

namespace {

PathRecord move(PathKind kind, Point3 a, Point3 b, std::uint32_t color = 0xFFFFFF)
{
    PathRecord r;
    r.kind = kind;
    r.start = a;
    r.end = b;
    r.color = kind == PathKind::Rapid ? RapidColor : color;
    return r;
}

struct PanelTest : ::testing::Test
{
    std::unique_ptr<vexl::TVexlScene> scene = std::make_unique<vexl::TVexlScene>();
    vexl::TVexlCamera *camera = nullptr;
    TPathDrawing *path = nullptr;
    std::vector<PathRecord> records;
    std::unique_ptr<vexl::TVexlPanel> panel;

    void SetUp() override
    {
        // The viewer's scene: a light at infinity, the camera turned about Z looking
        // from (-25, -25, 25), orthographic with an opening of 30 degrees.
        scene->SetSceneAmbientColor(vexl::clBlack);
        auto *light = new vexl::TVexlLight;
        light->Position().SetPoint(100, 70, 100);
        light->SetParentComponent(scene.get());
        camera = new vexl::TVexlCamera;
        camera->XForm().Rotate().SetZ(180);
        camera->Position().SetPoint(25, 25, 25);
        camera->SetFOVY(30);
        camera->SetNearClipPlane(1);
        camera->SetFarClipPlane(10000);
        camera->SetOrthographic(true);
        camera->SetParentComponent(scene.get());
        auto *root = new vexl::TVexlObject;
        root->SetParentComponent(scene.get());
        path = new TPathDrawing;
        path->SetParentComponent(root);
        records = {move(PathKind::Feed, {-6, 0, 0}, {6, 0, 0}), move(PathKind::Rapid, {0, -6, 0}, {0, 6, 0})};
        path->SetRecords(&records);

        panel = std::make_unique<vexl::TVexlPanel>();
        panel->resize(400, 300);
        panel->SetOptions(vexl::goDepthTest | vexl::goTwoSidedLightModel | vexl::goLighting);
        panel->PanelControl().MouseLeft = TVexlMouseMode::mmOrbit;
        panel->PanelControl().MouseRight = TVexlMouseMode::mmTruck;
        panel->PanelControl().MouseWheel = TVexlMouseMode::mmFOV;
        panel->SetCamera(camera);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QTest::qWait(20);
    }
    void TearDown() override
    {
        TPathDrawing::SetForceGLLighting(false);
        TPathDrawing::SetLevelOfDetail(true);
        TPathDrawing::SetMotionBudget(0);
        panel.reset();
    }

    // Where a scene point shows on the panel now (widget pixels, origin top left).
    QPointF project(const Point3 &p) { return projectOnPanel(panel.get(), p); }

    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at)
    {
        QMouseEvent e(type, at, panel->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &e);
    }
    void press(Qt::MouseButton b, QPointF at) { mouse(QEvent::MouseButtonPress, b, b, at); }
    void moveTo(Qt::MouseButtons b, QPointF at) { mouse(QEvent::MouseMove, Qt::NoButton, b, at); }
    void release(Qt::MouseButton b, QPointF at) { mouse(QEvent::MouseButtonRelease, b, Qt::NoButton, at); }
    void drag(Qt::MouseButton b, QPointF from, QPointF to)
    {
        press(b, from);
        moveTo(b, (from + to) / 2);
        moveTo(b, to);
        release(b, to);
    }

    // A dense program: wavy rows in three colours, 0.01 apart along X, rapid
    // moves between the rows; its coarse levels built.
    void denseProgram()
    {
        records.clear();
        const std::uint32_t colours[] = {0xFFFFFF, 0x00FF00, 0xFF8000};
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 6; ++row) {
                const double y0 = -9 + row * 3 + c;
                Point3 at{-10, y0, 0};
                records.push_back(move(PathKind::Rapid, {10, y0 - 1, 0}, at));
                for (int k = 1; k <= 2000; ++k) {
                    const double x = -10 + k * 0.01;
                    const Point3 next{x, y0 + 0.4 * std::sin(x * 3), 0.2 * std::sin(x)};
                    records.push_back(move(PathKind::Feed, at, next, colours[c]));
                    at = next;
                }
            }
        path->SetRecords(&records);
        path->WaitForLevels();
    }
    static int litPixels(const QImage &image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += std::max({qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))}) > 20;
        return n;
    }

    // The brightest pixel near a point of the panel's picture.
    static int brightness(const QImage &image, QPointF at, QRgb *colour = nullptr)
    {
        int best = -1;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p = at.toPoint() + QPoint(dx, dy);
                if (!image.rect().contains(p))
                    continue;
                const QRgb c = image.pixel(p);
                const int v = std::max({qRed(c), qGreen(c), qBlue(c)});
                if (v > best) {
                    best = v;
                    if (colour)
                        *colour = c;
                }
            }
        return best;
    }
};

} // namespace

TEST_F(PanelTest, ThePathIsDrawnInItsLitColoursAndTheRapidMoveDotted)
{
    const QImage image = panel->grabFramebuffer();
    // A white feed move lit by a light at infinity: ambient 0.4 plus the silver
    // diffuse times the +X normal against the light's direction.
    const double lit = 0.4 + 0xC0 / 255.0 * (100 / std::sqrt(100.0 * 100 + 70 * 70 + 100 * 100));
    QRgb c = 0;
    EXPECT_NEAR(brightness(image, project({3, 0, 0}), &c), 255 * lit, 2);
    EXPECT_EQ(qRed(c), qBlue(c));
    EXPECT_EQ(brightness(image, QPointF(5, 5)), 0) << "background away from the path";
    // The dotted rapid move: some of its pixels lit, some left out.
    int on = 0, off = 0;
    for (int k = 0; k <= 40; ++k) {
        const QPoint p = project({0, -4 + k * 0.2, 0}).toPoint();
        (qGreen(image.pixel(p)) > 40 ? on : off)++;
    }
    EXPECT_GT(on, 5);
    EXPECT_GT(off, 5);
    EXPECT_FALSE(path->LitByGL());

    // The GL's own lighting gives the same picture.
    TPathDrawing::SetForceGLLighting(true);
    panel->Paint();
    const QImage byGL = panel->grabFramebuffer();
    EXPECT_TRUE(path->LitByGL());
    EXPECT_NEAR(brightness(byGL, project({3, 0, 0})), brightness(image, project({3, 0, 0})), 1);
}

TEST_F(PanelTest, OrbitTurnsFromThePressAndDraggingBackRestoresTheViewExactly)
{
    const QPointF at(200, 150);
    press(Qt::LeftButton, at);
    moveTo(Qt::LeftButton, at + QPointF(100, 0));
    const auto dragged = camera->NavigationState();
    moveTo(Qt::LeftButton, at);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(camera->NavigationState().eye[k], 0, 1e-12); // the turn by 0 from the saved state
    release(Qt::LeftButton, at);

    camera->Reset();
    camera->Orbit(-50, 0); // 100 pixels to the right: the azimuth by -50 degrees
    EXPECT_EQ(dragged, camera->NavigationState());
}

TEST_F(PanelTest, TruckMovesTheDrawingWithTheMouse)
{
    // The point under the mouse follows the mouse, whatever the camera's own
    // transform (here 180 degrees about Z) and in both projections.
    for (bool orthographic : {true, false}) {
        camera->Reset();
        camera->SetOrthographic(orthographic);
        const Point3 p{2, -2, 0}; // at the target's depth: the eye looks along (1, 1, -1)
        const QPointF from = project(p);
        const QPointF to = from + QPointF(30, -20);
        drag(Qt::RightButton, from, to);
        const QPointF now = project(p);
        EXPECT_NEAR(now.x(), to.x(), 0.5) << orthographic;
        EXPECT_NEAR(now.y(), to.y(), 0.5) << orthographic;
    }
}

TEST_F(PanelTest, EachLeftButtonModeCallsItsCameraOperation)
{
    struct Case {
        TVexlMouseMode mode;
        std::function<void(vexl::TVexlCamera &)> expected; // for a drag by (+20, +40) on a 300 high panel
    } cases[] = {
        {TVexlMouseMode::mmPan, [](vexl::TVexlCamera &c) { c.Pan(-10, 20); }},
        {TVexlMouseMode::mmOrbit, [](vexl::TVexlCamera &c) { c.Orbit(-10, -20); }},
        {TVexlMouseMode::mmRoll, [](vexl::TVexlCamera &c) { c.Roll(-20); }},
        {TVexlMouseMode::mmDolly, [](vexl::TVexlCamera &c) { c.Dolly(40.0 / 300); }},
        {TVexlMouseMode::mmFOV, [](vexl::TVexlCamera &c) { c.ChangeFOV(4); }},
    };
    for (const Case &c : cases) {
        camera->Reset();
        panel->PanelControl().MouseLeft = c.mode;
        drag(Qt::LeftButton, QPointF(100, 100), QPointF(120, 140));
        const auto dragged = camera->NavigationState();
        camera->Reset();
        c.expected(*camera);
        const auto want = camera->NavigationState();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(dragged.eye[k], want.eye[k], 1e-9) << int(c.mode);
            EXPECT_NEAR(dragged.target[k], want.target[k], 1e-9) << int(c.mode);
        }
        EXPECT_DOUBLE_EQ(dragged.roll, want.roll) << int(c.mode);
        EXPECT_DOUBLE_EQ(dragged.fovOffset, want.fovOffset) << int(c.mode);
    }
    // A middle-button drag changes nothing.
    camera->Reset();
    drag(Qt::MiddleButton, QPointF(100, 100), QPointF(150, 180));
    EXPECT_EQ(camera->NavigationState(), vexl::TVexlCamera::Navigation{});
    EXPECT_FALSE(panel->PanelControl().Dragging());
}

TEST_F(PanelTest, TheDragPauseGivesBackExactlyTheAnimationStateBeforeTheDrag)
{
    scene->SetAnimation(true);
    press(Qt::LeftButton, QPointF(50, 50));
    EXPECT_FALSE(scene->Animation());
    press(Qt::RightButton, QPointF(50, 50)); // a second button during the drag
    moveTo(Qt::LeftButton | Qt::RightButton, QPointF(60, 50));
    release(Qt::RightButton, QPointF(60, 50));
    EXPECT_TRUE(scene->Animation());
    release(Qt::LeftButton, QPointF(60, 50)); // ends no drag
    EXPECT_TRUE(scene->Animation());

    // Switched off since: a later drag leaves it off.
    scene->SetAnimation(false);
    drag(Qt::LeftButton, QPointF(50, 50), QPointF(70, 60));
    EXPECT_FALSE(scene->Animation());
}

TEST_F(PanelTest, AWheelNotchWidensTheOpeningAndRepaints)
{
    const long frames = panel->FrameCount();
    QWheelEvent wheel(QPointF(100, 100), panel->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(panel.get(), &wheel);
    EXPECT_DOUBLE_EQ(camera->NavigationState().fovOffset, 1.2);
    EXPECT_GT(panel->FrameCount(), frames);
    // Changing the options repaints at once; setting the same set does not.
    const long before = panel->FrameCount();
    panel->SetOptions(panel->Options());
    EXPECT_EQ(panel->FrameCount(), before);
    panel->SetOptions(panel->Options() | vexl::goCullFace);
    EXPECT_EQ(panel->FrameCount(), before + 1);
}

TEST_F(PanelTest, AClickInSelectModePicksThePathAndAClickBesideItClearsTheSelection)
{
    panel->PanelControl().MouseLeft = TVexlMouseMode::mmSelect;
    const QPointF on = project({3, 0, 0});
    drag(Qt::LeftButton, on + QPointF(4, 4), on); // within 4 pixels: a click where the button goes up
    EXPECT_TRUE(path->Selected());
    drag(Qt::LeftButton, QPointF(10, 10), QPointF(10, 10));
    EXPECT_FALSE(path->Selected());
}

TEST_F(PanelTest, RendersPicturesAndPrintsThroughAFramebuffer)
{
    const QImage image = panel->RenderImage(400, 300, false);
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_GT(brightness(image, project({3, 0, 0})), 200);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 255);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(72);
    const QString pdf = testsupport::tempFolder() + "/print.pdf";
    printer.setOutputFileName(pdf);
    panel->Print(printer);
    EXPECT_EQ(printer.docName(), QString("Vexl rendered image"));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(PanelTest, TheWholePathFarAwayDrawnCoarserLooksLikeTheFullDetail)
{
    denseProgram();
    panel->Paint();
    const QImage coarse = panel->grabFramebuffer();
    const size_t coarseVertexes = path->DrawnLineVertexes();
    TPathDrawing::SetLevelOfDetail(false);
    panel->Paint();
    const QImage full = panel->grabFramebuffer();
    const size_t fullVertexes = path->DrawnLineVertexes();
    TPathDrawing::SetLevelOfDetail(true);
    EXPECT_LT(coarseVertexes * 4, fullVertexes) << "the far view draws far fewer vertexes";

    // A line moved by less than half a pixel can light the pixel next to the one
    // it lit before, so a lit pixel differs when the other picture has no pixel
    // of about its colour at or next to it.
    auto litAt = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 20; };
    auto near = [](const QImage &image, int x, int y, QRgb c) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!image.rect().contains(x + dx, y + dy))
                    continue;
                const QRgb o = image.pixel(x + dx, y + dy);
                if (std::max({std::abs(qRed(o) - qRed(c)), std::abs(qGreen(o) - qGreen(c)),
                              std::abs(qBlue(o) - qBlue(c))}) <= 24)
                    return true;
            }
        return false;
    };
    int lit = 0, differ = 0, moved = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QRgb a = full.pixel(x, y), b = coarse.pixel(x, y);
            if (!litAt(a) && !litAt(b))
                continue;
            ++lit;
            moved += a != b;
            differ += (litAt(a) && !near(coarse, x, y, a)) || (litAt(b) && !near(full, x, y, b));
        }
    EXPECT_GT(moved, 0) << "the pictures come from different vertexes";
    // Lines within half a pixel step over to a neighbouring pixel now and then
    // only (a bound of 4 pixels moves about a fifth of the lit pixels here).
    EXPECT_LT(moved, lit / 8) << moved << " of " << lit << " lit pixels changed";
    EXPECT_GT(lit, 5000) << "the path fills much of the picture";
    EXPECT_LT(differ, lit / 50) << differ << " of " << lit << " lit pixels differ";
}

TEST_F(PanelTest, ADragDrawsWithinTheMovingBudgetAndTheFrameAfterTheReleaseInFullDetail)
{
    denseProgram();
    panel->Paint();
    const size_t still = path->DrawnLineVertexes();
    const int stillLit = litPixels(panel->grabFramebuffer());
    ASSERT_GT(still, 1000u);
    const size_t budget = still / 3;
    TPathDrawing::SetMotionBudget(budget);

    const QPointF from = panel->rect().center();
    press(Qt::LeftButton, from);
    // The last move comes back to the press point, so the view is the start's.
    for (const QPointF at : {from + QPointF(3, 1), from + QPointF(6, 2), from}) {
        const long before = panel->FrameCount();
        moveTo(Qt::LeftButton, at);
        EXPECT_GT(panel->FrameCount(), before) << "each move draws a frame at once";
        EXPECT_LE(path->DrawnLineVertexes(), budget);
        EXPECT_GT(path->DrawnLineVertexes(), 0u);
    }
    // The moving picture is coarser but shows the whole path.
    const int movingLit = litPixels(panel->grabFramebuffer());
    EXPECT_GT(movingLit, stillLit / 2);
    EXPECT_LT(movingLit, stillLit * 3 / 2);

    const long beforeRelease = panel->FrameCount();
    release(Qt::LeftButton, from);
    QTRY_VERIFY(panel->FrameCount() > beforeRelease); // the still frame follows by itself
    EXPECT_EQ(path->DrawnLineVertexes(), still);
}
