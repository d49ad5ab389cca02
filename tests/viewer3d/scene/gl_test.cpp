/*
 * Renders small scenes through a real OpenGL context and checks projected points, pixels read back
 * and GL state. The shared camera sits at (0, 0, 10) with a 90 degree opening, so the plane z = 0
 * shows x and y from -10 to 10 at 5 pixels per unit, with the origin at (50, 50). The expected
 * pixel positions of most drawing and picking tests follow from that scale. Square and Bar are
 * minimal shapes that supply geometry, while transforms, materials and line attributes come from
 * the scene code. Several tests finish by checking that GL state was put back.
 */
#include "glfixture.h"

#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlscene.h"

#include <GL/glu.h>
#include <QImage>
#include <cmath>

using namespace vexl;

namespace {

// A unit square in the local XY plane, facing +Z.
class Square : public TVexlColoredObject
{
public:
    using TVexlColoredObject::TVexlColoredObject;
    // Stays -1 until Draw runs, so a shape that was skipped cannot pass for one drawn at a valid
    // depth.
    int stackDepthWhenDrawn = -1;
    void Draw(GLenum, bool) override
    {
        // Read inside Draw, since the matrix pushed for this object is gone again once Render
        // returns.
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDepthWhenDrawn);
        glBegin(GL_QUADS);
        glNormal3d(0, 0, 1);
        glTexCoord2d(0, 0);
        glVertex3d(-0.5, -0.5, 0);
        glTexCoord2d(1, 0);
        glVertex3d(0.5, -0.5, 0);
        glTexCoord2d(1, 1);
        glVertex3d(0.5, 0.5, 0);
        glTexCoord2d(0, 1);
        glVertex3d(-0.5, 0.5, 0);
        glEnd();
    }
};

// A horizontal line across the local X axis from -0.5 to 0.5.
class Bar : public TVexlLineShape
{
public:
    using TVexlLineShape::TVexlLineShape;
    void DrawLines(GLenum, bool) override
    {
        glBegin(GL_LINES);
        glVertex3d(-0.5, 0, 0);
        glVertex3d(0.5, 0, 0);
        glEnd();
    }
};

struct SceneGl : GlFixture
{
    TVexlScene scene;
    TVexlCamera *cam = new TVexlCamera;
    void SetUp() override
    {
        // This override hides the base version, so the base set-up has to be called explicitly,
        // before anything else here.
        GlFixture::SetUp();
        cam->SetParentComponent(&scene);
        // Looking down -Z from (0, 0, 10) at a 90 degree opening: x = 5 is the
        // right quarter line of the frame.
        cam->Position().SetPoint(0, 0, 10);
        // The default Up of (0, 0, 1) is parallel to the view line from (0, 0, 10) and would leave
        // the roll of the picture undefined.
        cam->Up().SetPoint(0, 1, 0);
        cam->SetFocalLength(18);
    }
};

TEST_F(SceneGl, PerspectiveProjectsKnownPoints)
{
    cam->Apply(W, H, -1);
    struct Case
    {
        double x, y, z, wx, wy;
    } cases[] = {{0, 0, 0, 50, 50}, {5, 0, 0, 75, 50}, {0, -5, 0, 50, 25}, {-10, 10, 0, 0, 100}, {5, 5, 5, 100, 100}};
    // At z = 0 a unit is 5 pixels, so x = 5 lands at 50 + 25 = 75. At z = 5 the eye is half as far
    // away and a unit is 10 pixels, so (5, 5, 5) reaches the corner (100, 100).
    for (const Case &c : cases) {
        auto w = project(c.x, c.y, c.z);
        EXPECT_NEAR(w[0], c.wx, 1e-9) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(w[1], c.wy, 1e-9);
    }
    cam->Truck(0.1, 0, 0); // perspective trucks by ten: one unit right
    cam->Apply(W, H, -1);
    // The origin moves from 50 to 55, so a positive truck shifts the picture to the right.
    EXPECT_NEAR(project(0, 0, 0)[0], 55, 1e-9);
}

TEST_F(SceneGl, ViewerCameraLooksFromTheOppositeCorner)
{
    // The viewer's orthographic camera: (25, 25, 25) in its own frame turned 180
    // degrees about Z, so it looks from (-25, -25, 25) at the origin.
    cam->Position().SetPoint(25, 25, 25);
    cam->Up().SetPoint(0, 0, 1);
    cam->XForm().Rotate().SetZ(180);
    cam->SetOrthographic(true);
    cam->SetFOVY(30);
    cam->Apply(W, H, -1);
    // GL keeps its matrices in single precision
    auto c = project(0, 0, 0);
    EXPECT_NEAR(c[0], 50, 1e-4);
    EXPECT_NEAR(c[1], 50, 1e-4);
    // half-width tan(15 degrees) x 43.30 = 11.60 units; a point half of that to
    // the right (scene direction (1, -1, 0)) lands on the right quarter line
    const double halfWidth = std::tan(15 * M_PI / 180) * std::sqrt(3 * 25.0 * 25.0);
    EXPECT_NEAR(halfWidth, 11.60, 0.005);
    // The point (k, -k, 0) is k * sqrt(2) from the origin, so this division makes that length half
    // the half-width.
    const double k = halfWidth / 2 / std::sqrt(2.0);
    auto r = project(k, -k, 0);
    EXPECT_NEAR(r[0], 75, 1e-4);
    EXPECT_NEAR(r[1], 50, 1e-4);
    auto up = project(0, 0, 5); // scene +Z is up on the screen
    EXPECT_NEAR(up[0], 50, 1e-4);
    EXPECT_GT(up[1], 50);
}

TEST_F(SceneGl, PickMatrixCentresTheRectangle)
{
    cam->ApplyPick(W, H, 75, 50, 2, 2);
    // (5, 0, 0) normally projects to (75, 50), the centre of the pick rectangle, and must
    // therefore land in the middle of the viewport.
    auto w = project(5, 0, 0);
    EXPECT_NEAR(w[0], 50, 1e-9); // the pick rectangle fills the viewport
    EXPECT_NEAR(w[1], 50, 1e-9);
}

TEST_F(SceneGl, RenderDrawsWithTheObjectMaterialUnderTheLight)
{
    auto *light = new TVexlLight;
    light->SetParentComponent(&scene);
    light->Position().SetPoint(0, 0, 100); // w 0: from far along +Z
    auto *sq = new Square;
    sq->SetParentComponent(&scene);
    sq->XForm().Scale().SetPoint(4, 4, 1);
    // Colours are packed with red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    sq->SetColor(0x0000FF);
    glEnable(GL_LIGHTING);
    scene.Render(cam, W, H, false);
    auto centre = pixel(50, 50);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 30);
    EXPECT_LT(centre[2], 30);
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{0, 0, 0})); // background outside the square
    EXPECT_EQ(pixel(89, 50), (std::array<int, 3>{0, 0, 0}));
    // Scaled by 4, the square reaches from -2 to 2, which is pixels 40 to 60: 59 is just inside,
    // 89 well outside.
    EXPECT_NE(pixel(59, 50), (std::array<int, 3>{0, 0, 0}));

    sq->SetColor(0x00FF00);
    scene.SetBackgroundColor(0xFF0000); // blue
    scene.Render(cam, W, H, false);
    centre = pixel(50, 50);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[0], 30);
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{0, 0, 255}));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    light->SetVisible(false); // an invisible light is not switched on
    scene.Render(cam, W, H, false);
    // The light was on after the previous frame, so Render must not let that state carry over once
    // the light is hidden.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(SceneGl, IdentityTransformsPushNoMatrix)
{
    auto *sq = new Square;
    sq->SetParentComponent(&scene);
    auto *moved = new Square;
    moved->SetParentComponent(&scene);
    moved->XForm().Translate().SetX(1);
    scene.Render(cam, W, H, false);
    // A GL matrix stack starts at depth 1, so 1 means nothing was pushed for the untransformed
    // square, and 2 means one push for the moved one.
    EXPECT_EQ(sq->stackDepthWhenDrawn, 1);
    EXPECT_EQ(moved->stackDepthWhenDrawn, 2);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

TEST_F(SceneGl, TextureReplacesTheColourWithItsTexels)
{
    auto *sq = new Square;
    sq->SetParentComponent(&scene);
    sq->XForm().Scale().SetPoint(10, 10, 1); // fills the frame at z = 0 (20 wide would be the frame)
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0)); // top left
    img.setPixel(1, 0, qRgb(0, 255, 0)); // top right
    img.setPixel(0, 1, qRgb(0, 0, 255)); // bottom left
    img.setPixel(1, 1, qRgb(255, 255, 255));
    TVexlTexture &t = sq->Material().Texture();
    t.SetImage(img);
    t.SetEnvironment(TVexlTextureEnv::teReplace);
    // Nearest filtering keeps neighbouring texels from blending, which allows exact colour
    // comparisons below.
    t.SetMagFilter(TVexlTextureMagFilter::mafNearest);
    t.SetMinFilter(TVexlTextureMinFilter::mifNearest);
    scene.Render(cam, W, H, false);
    // The square covers pixels 25 to 75 both ways, so each texel fills a 25 pixel block. Window y
    // grows upwards while image rows run downwards, so the image's top row must appear at y = 60.
    EXPECT_EQ(pixel(40, 60), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(60, 60), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(40, 40), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixel(60, 40), (std::array<int, 3>{255, 255, 255}));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)); // unbound after drawing

    t.SetTilingS(2); // tiling about the centre: four columns of texels
    t.SetMinFilter(TVexlTextureMinFilter::mifNearestMipmapNearest);
    scene.Render(cam, W, H, false);
    // Pixel 30 has s = 0.11. Doubled about the centre that is (0.11 - 0.5) * 2 + 0.5 = -0.28,
    // which repeats to 0.72, the right-hand texel. Doubling from the left edge would give 0.22 and
    // swap the two colours checked here.
    EXPECT_EQ(pixel(30, 60), (std::array<int, 3>{0, 255, 0})); // red without the tiling
    EXPECT_EQ(pixel(45, 60), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(SceneGl, LineStyleStipplesAndWidthWidens)
{
    auto *bar = new Bar;
    bar->SetParentComponent(&scene);
    // Twenty units at 5 pixels each make the line span the full width of the frame.
    bar->XForm().Scale().SetPoint(20, 1, 1);
    // Without this lift the line would lie exactly on the boundary between pixel rows 49 and 50.
    bar->XForm().Translate().SetPoint(0, 0.05, 0); // to the pixel row's centre
    // Smoothing would spread partial brightness over neighbouring pixels and blur the counts
    // against the 128 threshold.
    bar->SetSmooth(false);
    bar->SetColor(0xFFFFFF);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColor3d(1, 1, 1);
    scene.Render(cam, W, H, false);
    int lit = 0;
    for (int x = 0; x < W; ++x)
        lit += pixel(x, 50)[0] > 128;
    EXPECT_EQ(lit, W);

    bar->SetStyle(TPenStyle::psDot); // $CCCC: two on, two off
    scene.Render(cam, W, H, false);
    lit = 0;
    for (int x = 0; x < W; ++x)
        lit += pixel(x, 50)[0] > 128;
    // The pattern repeats every four pixels and the width is a multiple of four, so exactly half
    // are lit wherever the pattern starts.
    EXPECT_EQ(lit, W / 2);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE)); // the attributes were restored

    bar->SetStyle(TPenStyle::psSolid);
    bar->SetWidth(3);
    scene.Render(cam, W, H, false);
    EXPECT_GT(pixel(50, 51)[0], 128);
    EXPECT_GT(pixel(50, 49)[0], 128);
    EXPECT_EQ(pixel(50, 53)[0], 0);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // Render must restore the width as well, or the 3 would leak into whatever is drawn next.
    EXPECT_EQ(width, 1.0f);
}

TEST_F(SceneGl, DisabledFogTurnsGlFogOff)
{
    // Switched on by hand, so the check shows that applying a disabled fog actively turns it off.
    glEnable(GL_FOG);
    TVexlFog fog;
    fog.Apply();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    int repaints = 0;
    TVexlFog live([&] { ++repaints; });
    live.SetEnabled(true);
    live.SetMode(TFogMode::fmExp2);
    live.SetDensity(0.5);
    live.SetColor(0x00FF00);
    live.SetMode(TFogMode::fmExp2);
    // Five setter calls but four repaints: the second SetMode passes the value already held and
    // reports nothing.
    EXPECT_EQ(repaints, 4);
    live.Apply();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLint mode = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP2);
    GLfloat c[4];
    glGetFloatv(GL_FOG_COLOR, c);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[3], 0.0f);
}

TEST_F(SceneGl, LightSendsItsParametersInItsOwnFrame)
{
    auto *frame = new TVexlObject;
    frame->SetParentComponent(&scene);
    frame->XForm().Translate().SetPoint(0, 0, 50);
    auto *light = new TVexlLight;
    light->SetParentComponent(frame);
    auto *lamp = new TVexlObject;
    lamp->SetParentComponent(&scene);
    lamp->XForm().Translate().SetPoint(0, 0, 60);
    light->SetPositionObject(lamp);
    light->SetDirectional(true);
    light->SetCutoff(30);
    light->SetExponent(5);
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light position by the current modelview matrix when it is set, so an
    // identity matrix is needed to read back the numbers that PassLight sent.
    glLoadIdentity();
    light->PassLight(false);
    GLfloat pos[4], cutoff, dif[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
    EXPECT_EQ(pos[2], 10.0f); // (0, 0, 60) seen from the light's frame at z = 50
    // With w = 1 GL treats the light as positional, and a spot cutoff has an effect only on such a
    // light.
    EXPECT_EQ(pos[3], 1.0f);
    EXPECT_EQ(cutoff, 30.0f);
    EXPECT_EQ(dif[3], 1.0f);
    EXPECT_NEAR(dif[0], 0.753, 1e-3);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    // PassLight leaves the light switched on, so the test turns it off itself.
    glDisable(GL_LIGHT0);
}

TEST_F(SceneGl, MissingBlendEquationForcesAccumulatedShadows)
{
    TVexlScene::SetBlendEquationProbe([] { return false; });
    scene.Render(cam, W, H, false);
    EXPECT_TRUE(scene.AccumShadows());
    // The probe is static and outlives this scene, so it has to be cleared or later tests would
    // also see blend equations as missing.
    TVexlScene::SetBlendEquationProbe({});
}

TEST_F(SceneGl, PickReturnsTheObjectUnderTheCursor)
{
    auto *left = new Square;
    left->SetParentComponent(&scene);
    left->XForm().Translate().SetX(-5);
    auto *right = new Square;
    right->SetParentComponent(&scene);
    right->XForm().Translate().SetX(5);
    right->XForm().Scale().SetPoint(2, 2, 1);
    // The right square is centred on x = 5 and 2 wide, so it covers pixels 70 to 80 and the cursor
    // at 75 hits it; the left one is around pixel 25.
    EXPECT_EQ(scene.Select(cam, W, H, 75, 50, 3, 3, true, false, true), 1);
    EXPECT_TRUE(right->Selected());
    EXPECT_FALSE(left->Selected());
    EXPECT_EQ(scene.Select(cam, W, H, 75, 50, 3, 3, true, true, false), 1); // toggle
    EXPECT_FALSE(right->Selected());
    left->SetSelected(true);
    EXPECT_EQ(scene.Select(cam, W, H, 50, 95, 3, 3, true, false, true), 0); // nothing: all cleared
    EXPECT_FALSE(left->Selected());
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    // Picking sets up its own projection, and a depth of 1 shows that nothing stays pushed
    // afterwards.
    EXPECT_EQ(depth, 1);
}

TEST_F(SceneGl, PickGrowsTheSelectionBufferOnOverflow)
{
    // The squares coincide at the origin, under the cursor. Selection mode records hits without a
    // depth test, so hidden squares count too.
    for (int k = 0; k < 501; ++k)
        (new Square)->SetParentComponent(&scene);
    // Each record is four words (count, two depths, one name): 501 need 2004.
    EXPECT_EQ(scene.Select(cam, W, H, 50, 50, 3, 3, true, false, true), 501);
    // GL reports an overflow instead of a hit count and loses the records that did not fit, so the
    // pass must be repeated with more room; 2500 words hold the 2004 needed.
    EXPECT_EQ(scene.SelectionBufferSize(), 2500u);
    // The camera is child 0, which makes child 501 the last square, whose record would be among
    // the first lost in a buffer that is too small.
    EXPECT_TRUE(scene.GetChild(501)->Selected());
}

} // namespace
