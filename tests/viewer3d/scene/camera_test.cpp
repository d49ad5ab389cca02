/*
 * Drives a TVexlCamera through its navigation calls and checks the eye, target, opening and
 * navigation state that result, without drawing anything. gtest builds a new fixture object for
 * each test, so a test starts with its own scene, camera and counting panel. Navigation is kept as
 * offsets beside the stored position, which is why Reset can clear the offsets and have GetEye
 * return the stored point again. Two tests also count repaints, to show that a change which is
 * refused leaves the panel alone.
 */
#include "countingpanel.h"

#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexlscene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vexl;

namespace {

struct CameraFixture : ::testing::Test
{
    TVexlScene scene;
    CountingPanel panel;
    TVexlCamera *cam = new TVexlCamera;
    CameraFixture()
    {
        cam->SetParentComponent(&scene);
        scene.AddPanel(&panel);
    }
    double distance() const
    {
        TGLArrayd3 e = cam->GetEye(), t = cam->GetTarget();
        return VectorLength({e[0] - t[0], e[1] - t[1], e[2] - t[2]});
    }
};

TEST_F(CameraFixture, FocalLengthAndOpeningFollowA36mmFrame)
{
    // Half the frame is 18, so the opening is 2 * atan(18 / focal length): the default 43.6028
    // corresponds to 45, and 18 gives 90.
    EXPECT_NEAR(cam->FOVY(), 43.6028, 1e-4);
    cam->SetFOVY(30);
    EXPECT_NEAR(cam->FocalLength(), 67.1769, 1e-4);
    cam->SetFocalLength(18);
    EXPECT_NEAR(cam->FOVY(), 90, 1e-12);
    EXPECT_EQ(cam->NearClipPlane(), 0.1);
    EXPECT_EQ(cam->FarClipPlane(), 100);
    EXPECT_EQ(cam->Up().Point(), (TGLArrayd3{0, 0, 1}));
}

TEST_F(CameraFixture, RollStaysAboveZeroUpTo360)
{
    // The steps add up on one camera: 370 wraps to 10, 10 - 30 = -20 wraps to 340, and 340 + 20
    // stays 360 because the range excludes 0.
    const double steps[][2] = {{370, 10}, {-30, 340}, {20, 360}};
    for (const auto &s : steps) {
        cam->Roll(s[0]);
        EXPECT_DOUBLE_EQ(cam->NavigationState().roll, s[1]);
    }
    cam->Reset();
    cam->Roll(10);
    cam->Roll(-10);
    EXPECT_DOUBLE_EQ(cam->NavigationState().roll, 360);
}

TEST_F(CameraFixture, ChangeFovRefusesOpeningsOutside1To175)
{
    cam->SetFOVY(30);
    // Cleared after SetFOVY, so that the counts below come from ChangeFOV alone.
    panel.repaints = 0;
    cam->ChangeFOV(200);
    EXPECT_EQ(cam->NavigationState().fovOffset, 0);
    EXPECT_EQ(panel.repaints, 0);
    // The sum is what counts, not the step: 30 - 29.5 = 0.5 is below 1, just as 30 + 200 was above
    // 175.
    cam->ChangeFOV(-29.5);
    EXPECT_EQ(cam->NavigationState().fovOffset, 0);
    cam->ChangeFOV(std::nan(""));
    EXPECT_EQ(cam->NavigationState().fovOffset, 0);
    cam->ChangeFOV(10);
    EXPECT_EQ(cam->NavigationState().fovOffset, 10);
    EXPECT_EQ(panel.repaints, 1);
}

TEST_F(CameraFixture, TruckStepsByModeAndResetRestoresTheStoredView)
{
    cam->Truck(1, 0, 0);
    EXPECT_EQ(cam->NavigationState().truck[0], 10);
    cam->SetOrthographic(true);
    cam->Truck(1, 0, 0);
    // An orthographic truck is added unscaled: 10 + 1 = 11.
    EXPECT_EQ(cam->NavigationState().truck[0], 11);

    cam->Position().SetPoint(25, 25, 25);
    // Saved while truck is 11 and before the turns, so RestoreState below has a value that differs
    // from the cleared state.
    cam->SaveState();
    cam->Orbit(30, 10);
    cam->Pan(5, 5);
    cam->Dolly(0.5);
    cam->Roll(45);
    cam->ChangeFOV(5);
    EXPECT_FALSE(cam->NavigationState() == TVexlCamera::Navigation{});
    cam->Reset();
    EXPECT_TRUE(cam->NavigationState() == TVexlCamera::Navigation{});
    EXPECT_EQ(cam->GetEye(), (TGLArrayd3{25, 25, 25}));
    cam->RestoreState(); // the saved copy outlives a reset
    EXPECT_EQ(cam->NavigationState().truck[0], 11);
}

TEST_F(CameraFixture, OrbitKeepsTheDistanceAndTurnsAboutTheTarget)
{
    cam->Position().SetPoint(10, 0, 0);
    cam->Orbit(90, 0);
    EXPECT_NEAR(distance(), 10, 1e-9);
    TGLArrayd3 e = cam->GetEye();
    EXPECT_NEAR(e[2], 0, 1e-9); // azimuth turns about Up
    EXPECT_NEAR(std::hypot(e[0], e[1]), 10, 1e-9);
    EXPECT_NEAR(std::fabs(e[1]), 10, 1e-9);
    cam->Reset();
    cam->Orbit(0, -30); // colatitude tilts towards Up
    e = cam->GetEye();
    EXPECT_NEAR(distance(), 10, 1e-9);
    // Tilting by 30 degrees at distance 10 moves the eye 10 * sin 30 = 5 along Up; fabs leaves the
    // sign open.
    EXPECT_NEAR(std::fabs(e[2]), 5, 1e-9);
    EXPECT_EQ(cam->GetTarget(), (TGLArrayd3{0, 0, 0}));

    cam->Reset();
    cam->Pan(90, 0); // the target turns about the eye
    TGLArrayd3 t = cam->GetTarget();
    EXPECT_EQ(cam->GetEye(), (TGLArrayd3{10, 0, 0}));
    EXPECT_NEAR(std::hypot(t[0] - 10, t[1]), 10, 1e-9);
}

TEST_F(CameraFixture, DollyMovesAlongTheViewLine)
{
    cam->Position().SetPoint(0, 0, 10);
    cam->Dolly(0.5);
    EXPECT_EQ(cam->GetEye(), (TGLArrayd3{0, 0, 15}));
    cam->Dolly(-0.2);
    // The factor applies to the current distance: 10 * 1.5 = 15, then 15 * 0.8 = 12.
    EXPECT_EQ(cam->GetEye(), (TGLArrayd3{0, 0, 12}));
}

TEST_F(CameraFixture, ChangePerspectiveKeepsTheTargetSizeAtWideOpenings)
{
    cam->Position().SetPoint(0, 0, 10);
    struct Case
    {
        double fovy, factor;
    } cases[] = {{30, 0.5}, {100, 0.012}, {150, -0.3}, {43.6, 1}};
    for (const Case &c : cases) {
        cam->Reset();
        cam->SetFOVY(c.fovy);
        // Half the height seen at the target. For 30 degrees and factor 0.5 the distance grows
        // from 10 to 15, so the opening has to shrink to about 20.3 degrees to keep this product.
        const double before = std::tan((cam->FOVY() + cam->NavigationState().fovOffset) / 2 * M_PI / 180) * distance();
        cam->ChangePerspective(c.factor);
        const double opening = cam->FOVY() + cam->NavigationState().fovOffset;
        EXPECT_GT(opening, 0.1) << c.fovy; // never collapses to the clamp
        EXPECT_LT(opening, 175) << c.fovy;
        const double after = std::tan(opening / 2 * M_PI / 180) * distance();
        EXPECT_NEAR(after, before, 1e-9) << c.fovy;
        EXPECT_NEAR(distance(), 10 * (1 + c.factor), 1e-9);
    }
}

TEST_F(CameraFixture, ChangePerspectiveOfAnOrthographicCameraDoesNothing)
{
    cam->SetOrthographic(true);
    panel.repaints = 0;
    cam->ChangePerspective(0.5);
    EXPECT_TRUE(cam->NavigationState() == TVexlCamera::Navigation{});
    EXPECT_EQ(panel.repaints, 0);
}

TEST_F(CameraFixture, EyeFromAPositionObjectIsTakenIntoTheCameraFrame)
{
    cam->XForm().Rotate().SetZ(180);
    auto *marker = new TVexlObject;
    marker->SetParentComponent(&scene);
    // The half turn of the camera's frame flips x and y, so this scene point reads (25, 25, 25)
    // from inside that frame.
    marker->XForm().Translate().SetPoint(-25, -25, 25);
    cam->SetPositionObject(marker);
    TGLArrayd3 e = cam->GetEye();
    EXPECT_NEAR(e[0], 25, 1e-9);
    EXPECT_NEAR(e[1], 25, 1e-9);
    EXPECT_NEAR(e[2], 25, 1e-9);
}

} // namespace
