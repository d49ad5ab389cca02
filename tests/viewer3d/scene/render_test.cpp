#include "glfixture.h"

#include "viewer3d/scene/vexlaccum.h"
#include "viewer3d/scene/vexlbatch.h"
#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlscene.h"
#include "viewer3d/scene/vexlshapes.h"

#include <cmath>
#include <vector>

using namespace vexl;

namespace {

// Records the passes and modes that reach it, and whether blending was on when a
// line shape drew.
class PassLog : public TVexlLine
{
public:
    using TVexlLine::TVexlLine;
    std::vector<int> passes;
    std::vector<bool> blendWhenDrawn;
    void RenderPass(TVexlScene *Scene, int Pass, int Mode) override
    {
        passes.push_back(Mode == rmSelect ? 100 + Pass : Mode == rmQuick ? -Pass - 1 : Pass);
        TVexlLine::RenderPass(Scene, Pass, Mode);
    }
    void DrawLines(GLenum Face, bool Draft) override
    {
        blendWhenDrawn.push_back(glIsEnabled(GL_BLEND));
        TVexlLine::DrawLines(Face, Draft);
    }
};

struct RenderGl : GlFixture
{
    TVexlScene scene;
    TVexlCamera *cam = new TVexlCamera;
    TVexlLight *light = new TVexlLight;
    TVexlObject *root = new TVexlObject;
    void SetUp() override
    {
        GlFixture::SetUp();
        light->SetParentComponent(&scene);
        light->Position().SetPoint(100, 0, 0); // from far along +X, the lines' normal
        cam->SetParentComponent(&scene);
        root->SetParentComponent(&scene);
        cam->Position().SetPoint(0, 0, 10);
        cam->Up().SetPoint(0, 1, 0);
        cam->SetFocalLength(18); // 90 degrees: x = 5 on the right quarter line at z = 0
        glEnable(GL_LIGHTING);
    }
    void TearDown() override
    {
        TVexlObject::SetBatchThreshold(256);
        TVexlBatch::SetLevelOfDetail(true);
        TVexlBatch::SetMotionBudget(0);
        GlFixture::TearDown();
    }
    bool lit(int x, int y) const
    {
        auto p = pixel(x, y);
        return p[0] + p[1] + p[2] > 120;
    }
    std::vector<std::array<int, 3>> image() const
    {
        std::vector<std::array<int, 3>> img;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                img.push_back(pixel(x, y));
        return img;
    }
};

TEST_F(RenderGl, FramesRunThePassesInTheirOrder)
{
    auto *log = new PassLog;
    log->SetParentComponent(root);
    scene.Render(cam, W, H, false);
    EXPECT_EQ(log->passes, (std::vector<int>{0, 2, 4, 11, 12}));
    log->passes.clear();
    scene.SetReflections(true);
    scene.Render(cam, W, H, false);
    EXPECT_EQ(log->passes, (std::vector<int>{0, 7, 2, 4, 11, 12}));
    log->passes.clear();
    scene.Render(cam, W, H, true); // quick: no reflections, draft mode
    EXPECT_EQ(log->passes, (std::vector<int>{-1, -3, -5, -12, -13}));
    log->passes.clear();
    scene.SetShadows(true);
    scene.SetAccumShadows(true);
    scene.Render(cam, W, H, false);
    EXPECT_EQ(log->passes, (std::vector<int>{0, 7, 2, 5, 3, 8, 6, 2, 11, 12})); // 9 and 10 need shadow lights
    log->passes.clear();
    scene.Select(cam, W, H, 50, 50, 3, 3, false, false, false);
    EXPECT_EQ(log->passes, (std::vector<int>{104}));
}

TEST_F(RenderGl, SmoothLinesBlendInTheTransparentPassOnly)
{
    auto *log = new PassLog;
    log->SetParentComponent(root);
    scene.Render(cam, W, H, false);
    EXPECT_EQ(log->blendWhenDrawn, std::vector<bool>{true});
    log->blendWhenDrawn.clear();
    log->SetSmooth(false);
    scene.Render(cam, W, H, false);
    EXPECT_EQ(log->blendWhenDrawn, std::vector<bool>{false});
}

TEST_F(RenderGl, InvisibleObjectsHideTheirSubtreeEverywhere)
{
    auto *group = new TVexlObject;
    group->SetParentComponent(root);
    auto *log = new PassLog;
    log->SetParentComponent(group);
    group->SetVisible(false);
    scene.Render(cam, W, H, false);
    EXPECT_EQ(scene.Select(cam, W, H, 50, 50, 100, 100, true, false, true), 0);
    EXPECT_TRUE(log->passes.empty());
}

TEST_F(RenderGl, KnownLineAndArcLightThePixelsOnThem)
{
    TVexlLine *line = MakeLine(root, {-5, -2.5, 0}, {5, -2.5, 0}, 0x0000FF, "Line 1");
    line->SetSmooth(false);
    TVexlArc *arc = MakeArc(root, TVexlArcPlane::XY, {0, 0, 0}, 5, 0, 90, 0x00FF00, "Line 2");
    arc->SetSmooth(false);
    arc->SetSegments(90);
    scene.Render(cam, W, H, false);
    // the line: y = -2.5 is pixel row 37.5, x from 25 to 75
    auto red = pixel(50, 37);
    EXPECT_GT(red[0], 150);
    EXPECT_LT(red[1] + red[2], 40);
    EXPECT_TRUE(lit(30, 37));
    EXPECT_FALSE(lit(20, 37));
    EXPECT_FALSE(lit(50, 33));
    // the arc: a quarter of radius 25 pixels about the centre, from 0 to 90 degrees
    int onArc = 0;
    for (int deg = 5; deg <= 85; deg += 10) {
        const double a = deg * M_PI / 180;
        const int x = int(50 + 25 * std::cos(a)), y = int(50 + 25 * std::sin(a));
        bool hit = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                hit = hit || pixel(x + dx, y + dy)[1] > 150;
        onArc += hit;
    }
    EXPECT_EQ(onArc, 9);
    EXPECT_FALSE(lit(25, 50)); // 180 degrees: not part of the arc
    EXPECT_FALSE(lit(50, 25));
    EXPECT_FALSE(lit(50, 50));
}

TEST_F(RenderGl, PickReturnsTheLineUnderTheCursor)
{
    TVexlLine *a = MakeLine(root, {-5, 2.5, 0}, {5, 2.5, 0}, 0xFFFFFF, "Line 1");
    TVexlLine *b = MakeLine(root, {-5, -2.5, 0}, {5, -2.5, 0}, 0xFFFFFF, "Line 2");
    EXPECT_EQ(scene.Select(cam, W, H, 50, 37, 4, 4, true, false, true), 1);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(scene.Select(cam, W, H, 40, 62, 4, 4, true, false, true), 1);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
}

// A small mixed tree drawn one by one, then from the batch: the same image.
TEST_F(RenderGl, BatchDrawsWhatTheShapesDrawAlone)
{
    for (int k = 0; k < 40; ++k) {
        const double y = -9 + k * 0.45;
        MakeLine(root, {-8, y, 0}, {8, y + 0.3, -1}, TColor(0x0000FF + k * 0x000500), "L")->SetSmooth(k % 2 == 0);
    }
    for (int k = 0; k < 10; ++k)
        MakeArc(root, TVexlArcPlane::XY, {-6 + k * 1.3, 4, 0}, 0.6, -90, 90, 0x00FF00, "A")->SetSmooth(false);
    MakeArc(root, TVexlArcPlane::XZ, {0, 0, 2}, 3, 0, 180, 0xFF00FF, "A")->SetSmooth(false);
    for (int k = 0; k < 10; ++k)
        MakePoint(root, {-7 + k * 1.5, -7, 0}, 0xFFFF00, "P", 3)->SetSmooth(false);
    auto *dotted = MakeLine(root, {-8, 8, 0}, {8, 8, 0}, 0x808080, "R", TPenStyle::psDot);
    dotted->SetSmooth(false);
    auto *circle = new TVexlCircle;
    circle->XForm().Scale().SetPoint(6, 6, 6);
    circle->SetColor(0xFFFF00);
    circle->SetParentComponent(root);
    auto *uncoloured = MakeLine(root, {-8, -8, 0}, {8, -8, 0}, clSilver, "U"); // colour never set: ambient stays grey
    uncoloured->SetSmooth(false);

    TVexlObject::SetBatchThreshold(1 << 30);
    scene.Render(cam, W, H, false);
    const auto alone = image();
    EXPECT_EQ(root->Batch(), nullptr);

    TVexlObject::SetBatchThreshold(2);
    scene.Render(cam, W, H, false);
    const auto batched = image();
    ASSERT_NE(root->Batch(), nullptr);
    EXPECT_GT(root->Batch()->VertexCount(), 100u);

    int lit = 0, differ = 0;
    for (std::size_t k = 0; k < alone.size(); ++k) {
        lit += alone[k][0] + alone[k][1] + alone[k][2] > 60;
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::abs(alone[k][c] - batched[k][c]));
        differ += d > 8;
    }
    EXPECT_GT(lit, 1500);
    EXPECT_LT(differ, lit / 50) << differ << " of " << lit << " lit pixels differ";
}

TEST_F(RenderGl, BatchFollowsChangesOfItsShapes)
{
    TVexlObject::SetBatchThreshold(2);
    std::vector<TVexlLine *> lines;
    for (int k = 0; k < 5; ++k) {
        lines.push_back(MakeLine(root, {-5, -3.9 + 2 * k, 0}, {5, -3.9 + 2 * k, 0}, 0x0000FF, "L")); // pixel rows 30.5 ...
        lines.back()->SetSmooth(false);
    }
    scene.Render(cam, W, H, false);
    EXPECT_GT(pixel(50, 30)[0], 150);
    lines[0]->SetColor(0x00FF00);
    scene.Render(cam, W, H, false);
    EXPECT_GT(pixel(50, 30)[1], 150);
    EXPECT_LT(pixel(50, 30)[0], 40);
    delete lines[0];
    scene.Render(cam, W, H, false);
    EXPECT_FALSE(lit(50, 30));
    lines[1]->SetSelected(true); // drawn alone, with its selection box
    scene.Render(cam, W, H, false);
    EXPECT_EQ(root->Batch()->VertexCount(), 6u);
    EXPECT_TRUE(lit(50, 40));
    lines[2]->SetVisible(false);
    scene.Render(cam, W, H, false);
    EXPECT_FALSE(lit(50, 50));
}

TEST_F(RenderGl, BatchSkipsWhatIsOutOfView)
{
    TVexlObject::SetBatchThreshold(2);
    for (int k = 0; k < 20000; ++k) {
        const double x = -10000 + k; // a long row of short lines, one unit apart
        MakeLine(root, {x, 0.1, 0}, {x + 0.5, 0.1, 0}, 0x0000FF, "L")->SetSmooth(false);
    }
    scene.Render(cam, W, H, false);
    const std::size_t all = root->Batch()->VertexCount();
    const std::size_t drawn = root->Batch()->DrawnVertexCount();
    EXPECT_EQ(all, 40000u);
    EXPECT_LT(drawn, all / 10); // only the cells about the origin
    EXPECT_GE(drawn, 40u);     // x from -10 to 10 at least
    EXPECT_TRUE(lit(51, 50));
    cam->Truck(-50, 0, 0); // 500 units along: other cells, still drawn
    scene.Render(cam, W, H, false);
    EXPECT_TRUE(lit(51, 50));
}

// A tool path as the reader builds it: rows of short feed lines, each followed by
// a half circle whose vertexes run from its far end back to where the line
// ended, in two colours.
TEST_F(RenderGl, ALargeTreeFarAwayDrawsCoarserLevelsThatLookLikeTheFullDetail)
{
    TVexlObject::SetBatchThreshold(2);
    for (int row = 0; row < 40; ++row) {
        const double y = -9 + row * 0.45;
        const TColor colour = row % 2 ? 0x00FF00 : 0xFF8000;
        TGLArrayd3 at{-9, y, 0};
        for (int k = 0; k < 150; ++k) {
            const TGLArrayd3 next{at[0] + 0.06, y + 0.05 * std::sin(k * 0.7), 0.3 * std::sin(at[0])};
            MakeLine(root, at, next, colour, "L")->SetSmooth(false);
            // from 0 to 180 degrees: it starts 0.06 further on and ends at next
            MakeArc(root, TVexlArcPlane::XY, {next[0] + 0.03, next[1], next[2]}, 0.03, 0, 180, colour, "A")->SetSmooth(false);
            at = {next[0] + 0.06, next[1], next[2]};
        }
    }
    scene.Render(cam, W, H, false);
    const auto coarse = image();
    const std::size_t coarseVertexes = root->Batch()->DrawnVertexCount();
    TVexlBatch::SetLevelOfDetail(false);
    scene.Render(cam, W, H, false);
    const auto full = image();
    const std::size_t fullVertexes = root->Batch()->DrawnVertexCount();
    TVexlBatch::SetLevelOfDetail(true);
    // Only lines joined into strips, the arcs run backwards, simplify this far.
    EXPECT_LT(coarseVertexes * 4, fullVertexes);

    // A lit pixel differs when the other picture has nothing lit at or next to it.
    auto litAt = [](const std::array<int, 3> &p) { return p[0] + p[1] + p[2] > 60; };
    auto litNear = [&](const std::vector<std::array<int, 3>> &img, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H && litAt(img[size_t((y + dy) * W + x + dx)]))
                    return true;
        return false;
    };
    auto compare = [&](const std::vector<std::array<int, 3>> &other, int &lit, int &differ) {
        lit = differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool a = litAt(full[size_t(y * W + x)]), b = litAt(other[size_t(y * W + x)]);
                lit += a;
                differ += (a && !litNear(other, x, y)) || (b && !litNear(full, x, y));
            }
    };
    int lit = 0, differ = 0;
    compare(coarse, lit, differ);
    EXPECT_GT(lit, 2000);
    EXPECT_LT(differ, lit / 50) << differ << " of " << lit;

    // Moving, the frame keeps to the budget and still shows the path.
    TVexlBatch::SetMotionBudget(coarseVertexes / 3);
    scene.SetInMotion(true);
    scene.Render(cam, W, H, false);
    scene.SetInMotion(false);
    EXPECT_LE(root->Batch()->DrawnVertexCount(), coarseVertexes / 3);
    compare(image(), lit, differ);
    EXPECT_LT(differ, lit / 5) << differ << " of " << lit;
}

TEST_F(RenderGl, TheAccumulationBufferLoadsAddsAndReturnsScaledColoursAndLeavesTheStateAlone)
{
    TVexlAccumBuffer accum;
    ASSERT_TRUE(accum.Available());
    auto fill = [](float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    auto expectPixel = [&](std::array<int, 3> want, const char *what) {
        const auto p = pixel(50, 50);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[size_t(c)], want[size_t(c)], 2) << what << ", channel " << c;
    };
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    fill(0.5f, 0.25f, 1.0f);
    accum.Load(0.5f); // sums 0.25, 0.125, 0.5
    fill(0.2f, 0.4f, 0.6f);
    accum.Accumulate(0.5f); // sums 0.35, 0.325, 0.8
    fill(0, 0, 0);
    accum.Return(2); // 0.7, 0.65, 1.6 clamped to 1
    expectPixel({179, 166, 255}, "returned times 2");
    accum.Return(1);
    expectPixel({89, 83, 204}, "returned times 1");
    fill(1, 1, 1);
    accum.Accumulate(-0.5f); // sums -0.15, -0.175, 0.3: below 0 returns 0
    accum.Return(1);
    expectPixel({0, 0, 77}, "negative sums");
    // The colour write mask holds for the return; the blending and the bound
    // framebuffer are the frame's own again.
    fill(1, 1, 1);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    accum.Load(0.5f); // the mask does not limit the sums: 0.5 throughout
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    fill(0, 1, 0);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    accum.Return(1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    expectPixel({128, 255, 128}, "green masked off");
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, bound = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    glGetIntegerv(0x8CA6 /* GL_DRAW_FRAMEBUFFER_BINDING */, &bound);
    EXPECT_EQ(GLuint(bound), fbo->handle());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// A light that casts shadows counts itself in the volume pass, as shadow-casting lights do.
class CountedShadowLight : public TVexlLight
{
public:
    void PassShadowVolumes() override
    {
        if (Scene())
            Scene()->AddShadowLight();
    }
};

TEST_F(RenderGl, WithSeveralShadowLightsTheAccumulatedFrameIsTheirAverageWeighted)
{
    MakeLine(root, {-5, 0.1, 0}, {5, 0.1, 0}, 0x0000FF, "L")->SetSmooth(false);
    auto red = [&] {
        scene.Render(cam, W, H, false);
        return pixel(30, 50)[0];
    };
    const int plain = red();
    ASSERT_GT(plain, 100);
    scene.SetShadows(true);
    scene.SetAccumShadows(true);
    auto *first = new CountedShadowLight;
    first->SetParentComponent(&scene);
    const int oneLight = red();
    EXPECT_EQ(scene.ShadowLightCount(), 1);
    EXPECT_NEAR(oneLight, plain, 2) << "one shadow light: no average";
    auto *second = new CountedShadowLight;
    second->SetParentComponent(&scene);
    const int twoLights = red();
    EXPECT_EQ(scene.ShadowLightCount(), 2);
    // Pass 9 loads a third of the frame and returns it times 1.2; no receiver adds to it here.
    EXPECT_NEAR(twoLights, oneLight * 0.4, 3) << "plain " << plain << ", one light " << oneLight;
}

TEST_F(RenderGl, BitmapLabelDrawsAtTheRasterPosition)
{
    glDisable(GL_LIGHTING);
    glColor3d(1, 1, 1);
    auto *label = new TVexlLabel;
    label->SetParentComponent(root);
    QFont font("DejaVu Sans");
    font.setPixelSize(20);
    label->SetFont(font);
    scene.Render(cam, W, H, false);
    EXPECT_FALSE(label->ListsValid()); // empty caption: nothing built, nothing drawn
    label->SetCaption("WW");
    scene.Render(cam, W, H, false);
    EXPECT_TRUE(label->ListsValid());
    EXPECT_EQ(label->ListCount(), 2);
    int right = 0, left = 0;
    for (int y = 45; y < 75; ++y)
        for (int x = 0; x < W; ++x)
            (x >= 50 ? right : left) += lit(x, y);
    EXPECT_GT(right, 30); // from the origin to the right, above the baseline
    EXPECT_EQ(left, 0);
    font.setPixelSize(10);
    label->SetFont(font);
    EXPECT_FALSE(label->ListsValid());
    scene.Render(cam, W, H, false);
    EXPECT_TRUE(label->ListsValid());
}

TEST_F(RenderGl, OutlineLabelFillsItsGlyphs)
{
    glDisable(GL_LIGHTING);
    glColor3d(1, 1, 1);
    auto *label = new TVexlLabel;
    label->SetParentComponent(root);
    label->SetFont(QFont("DejaVu Sans"));
    label->SetBitmapFont(false);
    label->SetCaption("H");
    label->XForm().Scale().SetPoint(10, 10, 10); // 10 units per em
    scene.Render(cam, W, H, false);
    // The H's left stem stands at the origin: filled above the baseline.
    int stem = 0;
    for (int x = 50; x < 58; ++x)
        stem += lit(x, 60);
    EXPECT_GT(stem, 2);
    EXPECT_FALSE(lit(50, 45)); // below the baseline
    label->SetDrawType(TVexlDrawType::dtLine);
    EXPECT_FALSE(label->ListsValid());
    label->SetExtrusion(0.2);
    scene.Render(cam, W, H, false);
    EXPECT_TRUE(label->ListsValid());
}

} // namespace
