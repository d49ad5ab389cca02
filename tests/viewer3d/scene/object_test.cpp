/*
 * Checks the object tree, transforms, materials and lights through their public calls. In the
 * SceneFixture tests a change to an object climbs through its parents to the scene, which repaints
 * the attached panel, so panel.repaints counts the notifications that got through. Objects made
 * with new are freed by a parent, by an owner or by an explicit delete, and LiveObjects compared
 * with an earlier count shows whether that happened.
 */
#include "countingpanel.h"

#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlobject.h"
#include "viewer3d/scene/vexlscene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vexl;

namespace {

// A scene with a counting panel, and a way to see which objects are alive.
struct SceneFixture : ::testing::Test
{
    TVexlScene scene;
    CountingPanel panel;
    // Initialised after scene, so the scene, itself an object, is already in the baseline and a
    // test adds only what it creates.
    long liveAtStart = TVexlObject::LiveObjects();
    SceneFixture() { scene.AddPanel(&panel); }
};

// Compares with a tolerance because a rotation by 90 degrees leaves tiny remainders where the
// exact result is 0.
void expectNear(const TGLArrayd3 &got, const TGLArrayd3 &want, double tol = 1e-9)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

TEST_F(SceneFixture, ChangesTravelUpAndAreCountedOnceInsideAnUpdate)
{
    auto *root = new TVexlObject;
    root->SetParentComponent(&scene);
    EXPECT_EQ(panel.repaints, 1); // the attachment
    panel.repaints = 0;

    // The lines are attached and edited below root, so their notifications stop at its update
    // counter. The EndUpdate that brings the counter back to 0 sends a single change for the whole
    // batch.
    root->BeginUpdate();
    for (int k = 0; k < 100; ++k) {
        auto *line = new TVexlLineShape;
        line->SetParentComponent(root);
        line->SetIdent("Line " + std::to_string(k));
        line->SetColor(0x0000FF);
        line->SetSmooth(false);
        line->XForm().Translate().SetX(k);
    }
    EXPECT_EQ(panel.repaints, 0); // held at Root
    root->EndUpdate();
    EXPECT_EQ(panel.repaints, 1);

    root->GetChild(3)->SetVisible(false);
    EXPECT_EQ(panel.repaints, 2);
    root->GetChild(3)->SetVisible(false); // unchanged: no notification
    EXPECT_EQ(panel.repaints, 2);

    root->EndUpdate(); // unmatched: counter stays 0 and a change is still sent
    EXPECT_EQ(root->UpdateCount(), 0);
    EXPECT_EQ(panel.repaints, 3);
}

TEST_F(SceneFixture, FreeingAParentFreesChildrenClearFreesLastFirst)
{
    auto *root = new TVexlObject;
    root->SetParentComponent(&scene);
    for (int k = 0; k < 3; ++k)
        (new TVexlObject)->SetParentComponent(root);
    (new TVexlObject)->SetParentComponent(root->GetChild(0)); // a grandchild
    // Root, three children and one grandchild make five. Clear then frees the children and the
    // grandchild with them, which leaves only root above the baseline.
    EXPECT_EQ(TVexlObject::LiveObjects(), liveAtStart + 5);

    panel.repaints = 0;
    root->Clear();
    EXPECT_EQ(root->ChildCount(), 0);
    EXPECT_EQ(TVexlObject::LiveObjects(), liveAtStart + 1);
    EXPECT_EQ(panel.repaints, 1); // one change for the whole clear

    (new TVexlObject)->SetParentComponent(root);
    // Deleting root directly, without detaching it first, also takes it out of the scene's child
    // list.
    delete root;
    EXPECT_EQ(scene.ChildCount(), 0);
    EXPECT_EQ(TVexlObject::LiveObjects(), liveAtStart);
}

// An object can be held twice: by the owner given to its constructor and by the parent given to
// SetParentComponent. Either one frees it when it goes, so the dying object has to leave the other
// one's list, or that list would keep a dangling pointer and free it a second time.
TEST_F(SceneFixture, OwnerAndTreeParentFreeEachOtherCleanly)
{
    auto *owner = new TVexlObject;
    auto *a = new TVexlObject(owner); // owned by owner, child of the scene
    a->SetName("A");
    a->SetParentComponent(&scene);
    EXPECT_EQ(owner->ComponentCount(), 1);
    delete owner; // frees a, which leaves the scene's children
    EXPECT_EQ(scene.ChildCount(), 0);

    auto *owner2 = new TVexlObject;
    auto *b = new TVexlObject(owner2);
    b->SetParentComponent(&scene);
    scene.Clear(); // frees b, which leaves its owner's list
    EXPECT_EQ(owner2->ComponentCount(), 0);
    delete owner2;
    EXPECT_EQ(TVexlObject::LiveObjects(), liveAtStart);

    // An owner whose owned objects are tree children of one another.
    auto *owner3 = new TVexlObject;
    // Both p and c are owned by owner3, and c is also a tree child of p. If p goes first it takes
    // c with it, so c must be out of the owner's list before the owner gets to it.
    auto *p = new TVexlObject(owner3);
    auto *c = new TVexlObject(owner3);
    c->SetParentComponent(p);
    delete owner3;
    EXPECT_EQ(TVexlObject::LiveObjects(), liveAtStart);
}

TEST_F(SceneFixture, NamesAreIdentifiersUniqueWithinTheOwner)
{
    TVexlObject owner;
    auto *a = new TVexlObject(&owner);
    auto *b = new TVexlObject(&owner);
    a->SetName("Line1");
    // Uniqueness ignores case, so "line1" collides with "Line1". The next two names fail for a
    // leading digit and for a space, and a refused name leaves the old one, here empty, in place.
    EXPECT_THROW(b->SetName("line1"), VexlError);
    EXPECT_THROW(b->SetName("1abc"), VexlError);
    EXPECT_THROW(b->SetName("a b"), VexlError);
    EXPECT_EQ(b->Name(), "");
}

TEST_F(SceneFixture, CameraForgetsAPositionObjectThatIsFreed)
{
    auto *cam = new TVexlCamera;
    cam->SetParentComponent(&scene);
    auto *marker = new TVexlObject;
    marker->SetParentComponent(&scene);
    // The camera refers to the same object in two roles, and freeing that object has to clear
    // both.
    cam->SetPositionObject(marker);
    cam->SetTargetObject(marker);
    delete marker;
    EXPECT_EQ(cam->PositionObject(), nullptr);
    EXPECT_EQ(cam->TargetObject(), nullptr);
    delete cam; // and the other way round: a freed camera leaves no dangling entry
}

TEST_F(SceneFixture, SceneLinksAreSetAtAttachment)
{
    auto *a = new TVexlObject;
    a->SetParentComponent(&scene);
    auto *b = new TVexlObject;
    // Here a already belongs to the scene, so b takes the scene link from it on attachment.
    b->SetParentComponent(a);
    EXPECT_EQ(a->Scene(), &scene);
    EXPECT_EQ(b->Scene(), &scene);

    auto *apart = new TVexlObject;
    auto *below = new TVexlObject;
    // At this point apart has no scene to pass on. Attaching apart later sets its own link only
    // and does not walk down to below.
    below->SetParentComponent(apart);
    apart->SetParentComponent(&scene);
    EXPECT_EQ(apart->Scene(), &scene);
    EXPECT_EQ(below->Scene(), nullptr); // kept what it had

    // b sits below a, so this would close a loop. The exception comes before the tree is altered,
    // and a keeps its parent.
    EXPECT_THROW(a->SetParentComponent(b), VexlError); // no loops
    EXPECT_EQ(a->Parent(), &scene);

    a->SetParentComponent(&scene); // again: moves to the end
    EXPECT_EQ(scene.GetChild(scene.ChildCount() - 1), a);
}

TEST_F(SceneFixture, WalksInTheirOrders)
{
    auto *a = new TVexlObject;
    a->SetIdent("a");
    a->SetParentComponent(&scene);
    auto *b = new TVexlLight;
    b->SetIdent("b");
    b->SetParentComponent(a);
    auto *c = new TVexlObject;
    c->SetIdent("c");
    c->SetParentComponent(&scene);

    std::string pre;
    scene.ForEach([](TVexlObject *o, void *d) { *static_cast<std::string *>(d) += o->Ident() + ","; }, &pre);
    // The leading comma comes from the scene itself, which ForEach visits first and whose ident is
    // empty. FindAll leaves the scene out, hence three objects below.
    EXPECT_EQ(pre, ",a,b,c,");
    std::vector<TVexlObject *> all;
    scene.FindAll(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], b); // post-order: a child before its parent
    EXPECT_EQ(all[1], a);
    std::vector<TVexlObject *> lights;
    scene.FindAll(lights, {[](const TVexlObject *o) { return dynamic_cast<const TVexlLight *>(o) != nullptr; }});
    EXPECT_EQ(lights, std::vector<TVexlObject *>{b});
    std::vector<TVexlObject *> up;
    b->GetAncestors(up);
    // Ancestors are listed from the top of the tree down to the direct parent, without the object
    // itself.
    EXPECT_EQ(up, (std::vector<TVexlObject *>{&scene, a}));
}

TEST(Transform, FinalMatrixComposesInItsOrder)
{
    TVexlObject o;
    TVexlXForm &x = o.XForm();
    EXPECT_FALSE(x.NotIdentity());
    // Traced for the point (1, 0, 0): scaling gives (2, 0, 0), the rotation by 90 degrees about Z
    // gives (0, 2, 0), and the translation gives (10, 2, 0). Another order would give another
    // point.
    x.Translate().SetPoint(10, 0, 0);
    x.Rotate().SetZ(90);
    x.Scale().SetPoint(2, 1, 1);
    // scale first, then the rotation, then the translation
    expectNear(x.TransformPoint({1, 0, 0}), {10, 2, 0});
    EXPECT_TRUE(x.NotIdentity());

    TVexlObject r;
    // The arguments are a centre, an axis and an angle in degrees.
    r.XForm().RotateAround(0, 0, 0, 0, 0, 1, 90);
    expectNear(r.XForm().TransformPoint({1, 0, 0}), {0, 1, 0});
    TVexlObject q;
    // The point tested next is the centre of this rotation, so it has to stay where it is.
    q.XForm().RotateAround(1, 0, 0, 0, 0, 1, 90);
    expectNear(q.XForm().TransformPoint({1, 0, 0}), {1, 0, 0});
}

TEST(Transform, ResetLeavesTheObjectInItsResetState)
{
    TVexlObject o;
    o.XForm().Translate().SetPoint(1, 2, 3);
    // TranslateBy goes into the stored matrix, apart from the Translate property, so Reset has two
    // places to clear.
    o.XForm().TranslateBy(5, 5, 5);
    o.XForm().Reset();
    // Scale (0, 0, 0) and a matrix that says so: a reset object does not draw
    // unscaled while reporting a zero scale.
    const TGLMatrixd4 m = o.XForm().GetMatrix();
    TGLMatrixd4 expected{};
    expected[15] = 1;
    EXPECT_EQ(m, expected);
    EXPECT_TRUE(o.XForm().NotIdentity());
    EXPECT_EQ(o.XForm().StoredMatrix(), IdentityMatrix);
    // Scale was the only part away from identity after Reset, so setting it to 1 makes the whole
    // transform neutral again.
    o.XForm().Scale().SetPoint(1, 1, 1);
    EXPECT_FALSE(o.XForm().NotIdentity());
}

TEST(Transform, VertexNotifiesOnlyOnChangeButSetPointAlways)
{
    struct Sink : TVexlChangeSink
    {
        int n = 0;
        void Changed(TVexlPersistent *) override { ++n; }
    } sink;
    TVexlVertex3 v(&sink);
    // The coordinate starts at 0, so this is no change.
    v.SetX(0);
    EXPECT_EQ(sink.n, 0);
    v.SetX(1);
    v.SetCoord(3, 7); // out of range: ignored
    EXPECT_EQ(sink.n, 1);
    // The vertex already holds (1, 0, 0), yet SetPoint notifies because it does not compare.
    v.SetPoint(1, 0, 0);
    EXPECT_EQ(sink.n, 2);
}

TEST(Geometry, AbsoluteExtentsAndCentresFollowTheChain)
{
    TVexlObject parent;
    parent.XForm().Translate().SetPoint(100, 0, 0);
    auto *child = new TVexlObject;
    child->SetParentComponent(&parent);
    child->XForm().Rotate().SetZ(90);
    child->XForm().Scale().SetPoint(2, 4, 6);
    TGLArrayd3 mn, mx;
    // The local box runs from -0.5 to 0.5 on each axis. Its low corner scales to (-1, -2, -3),
    // turns to (2, -1, -3) and moves with the parent to (102, -1, -3).
    child->GetAbsoluteExtents(mn, mx);
    // the corners are mapped as they are: under rotation Min may exceed Max
    expectNear(mn, {102, -1, -3});
    expectNear(mx, {98, 1, 3});
    expectNear(child->GetAbsoluteCenter(), {100, 0, 0});
    expectNear(child->LocalToAbsolute({1, 0, 0}), {100, 2, 0});
    // The absolute matrix has to give the same point as LocalToAbsolute: (1, 0, 0) scales to (2,
    // 0, 0), turns to (0, 2, 0) and moves to (100, 2, 0).
    TGLMatrixd4 abs = child->GetAbsoluteMatrix();
    TGLArrayd3 p{1, 0, 0};
    MatrixTransformPoint(abs, p);
    expectNear(p, {100, 2, 0});
}

// The radius is the largest scale factor by absolute value, whatever the rotation. Reading the
// diagonal of the matrix would not do: for 45 degrees at scale 1 it holds 0.707, and for 90
// degrees at scale 10 it holds 0 in X and Y.
TEST(Geometry, AbsoluteRadiusUsesTheTrueScaleUnderRotation)
{
    struct Case
    {
        TGLArrayd3 rotate, scale;
        double radius;
    } cases[] = {
        {{0, 0, 90}, {10, 10, 1}, 10},
        {{0, 0, 45}, {1, 1, 1}, 1},
        {{30, 40, 50}, {1, 3, 2}, 3},
        {{0, 0, 0}, {-5, 1, 1}, 5},
    };
    for (const Case &c : cases) {
        TVexlObject o;
        o.XForm().Rotate().SetPoint(c.rotate);
        o.XForm().Scale().SetPoint(c.scale);
        EXPECT_NEAR(o.GetAbsoluteRadius(), c.radius, 1e-12);
    }
}

TEST(Objects, AssignCopiesColourAndMaterialTogether)
{
    TVexlColoredObject src, dst;
    src.SetIdent("Line 7");
    src.SetColor(0x0000FF); // red
    // Set after the colour, so the copy has to carry alpha 1 - 0.5 = 0.5 as well as the red.
    src.Material().SetTransparency(0.5f);
    src.SetSmooth(false);
    src.FirstPoint().SetPoint(1, 2, 3);
    dst.Assign(src);
    EXPECT_EQ(dst.Ident(), "Line 7");
    EXPECT_EQ(dst.Color(), 0x0000FF);
    EXPECT_FALSE(dst.Smooth());
    EXPECT_EQ(dst.FirstPoint().Point(), (TGLArrayd3{1, 2, 3}));
    // the drawn colour is the reported one
    EXPECT_EQ(dst.Material().FrontFace().Diffuse(), 0x0000FF);
    EXPECT_EQ(dst.Material().FrontFace().ColorFloats(1)[0], 1.0f);
    EXPECT_EQ(dst.Material().FrontFace().ColorFloats(1)[3], 0.5f);
    EXPECT_EQ(dst.ColorFloats(), src.ColorFloats());
}

TEST(Objects, ColourSetsBothFacesAmbientAndDiffuse)
{
    TVexlColoredObject o;
    EXPECT_EQ(o.Color(), clSilver);
    // Before a colour is set, ambient is a darker grey than the silver that Color reports.
    // SetColor replaces ambient and diffuse together, so this difference is gone after the first
    // call.
    EXPECT_EQ(o.Material().FrontFace().Ambient(), 0x404040);
    o.SetColor(0x00FF00);
    for (TVexlFaceMaterial *f : {&o.Material().FrontFace(), &o.Material().BackFace()}) {
        EXPECT_EQ(f->Ambient(), 0x00FF00);
        EXPECT_EQ(f->Diffuse(), 0x00FF00);
    }
    // An object whose material is first used after the colour was set gets the same.
    TVexlColoredObject late;
    late.SetColor(0xFF0000);
    EXPECT_EQ(late.Material().BackFace().Ambient(), 0xFF0000);
    // Blue is the high byte of the colour value and lands in component 2.
    EXPECT_FLOAT_EQ(late.ColorFloats()[2], 1.0f);
}

TEST(Objects, ShapeWidthAndStyle)
{
    TVexlLineShape s;
    EXPECT_EQ(s.Width(), 1.0f);
    s.SetWidth(-2);
    EXPECT_EQ(s.Width(), 1.0f);
    // NaN fails each ordered comparison, so a plain test for width <= 0 would let it through. Like
    // the negative width, it leaves the old value in place.
    s.SetWidth(std::nanf(""));
    EXPECT_EQ(s.Width(), 1.0f);
    s.SetWidth(3);
    EXPECT_EQ(s.Width(), 3.0f);
    EXPECT_EQ(TVexlLineShape::StipplePattern(TPenStyle::psDash), 0xFFC3);
    EXPECT_EQ(TVexlLineShape::StipplePattern(TPenStyle::psDashDotDot), 0xFCCC);
    // -1 lies outside the 16-bit range of stipple patterns, so solid cannot be mistaken for one.
    EXPECT_EQ(TVexlLineShape::StipplePattern(TPenStyle::psSolid), -1);
}

TEST_F(SceneFixture, GetMaterialTakesTheLibraryItemInRange)
{
    TVexlMaterialLibrary lib;
    lib.Add().Material().FrontFace().SetDiffuse(0x123456);
    scene.SetMaterialLibrary(&lib);
    auto *o = new TVexlColoredObject;
    o->SetParentComponent(&scene);
    // Without an index set, the object uses its own material even though the scene has a library.
    EXPECT_EQ(o->GetMaterial(), &o->Material());
    o->SetMaterialIndex(0);
    EXPECT_EQ(o->GetMaterial(), &lib.Item(0)->Material());
    // The library holds one item, so index 1 is past its end and the object falls back to its own
    // material.
    o->SetMaterialIndex(1);
    EXPECT_EQ(o->GetMaterial(), &o->Material());

    panel.repaints = 0;
    lib.Item(0)->Material().FrontFace().SetShininess(20); // library changes repaint the scene
    EXPECT_EQ(panel.repaints, 1);
}

// The scene refers to the library without owning it. In the test above, the library is a local
// that dies before the fixture's scene, so the scene depends on this cleanup too.
TEST_F(SceneFixture, AFreedLibraryLeavesTheScene)
{
    auto *lib = new TVexlMaterialLibrary;
    scene.SetMaterialLibrary(lib);
    delete lib;
    EXPECT_EQ(scene.MaterialLibrary(), nullptr);
}

TEST_F(SceneFixture, LightsAreNumberedInFindAllOrder)
{
    auto *group = new TVexlObject;
    group->SetParentComponent(&scene);
    auto *l1 = new TVexlLight;
    l1->SetParentComponent(group);
    auto *l2 = new TVexlLight;
    l2->SetParentComponent(&scene);
    // Numbers follow the walk, which goes into group before it reaches l2, so l1 gets 0.
    EXPECT_EQ(l1->LightNumber(), 0);
    EXPECT_EQ(l2->LightNumber(), 1);
    // A null parent detaches the light without freeing it, so l1 can be attached again below.
    l1->SetParentComponent(nullptr); // removing renumbers the rest
    EXPECT_EQ(l2->LightNumber(), 0);
    l1->SetParentComponent(&scene); // re-added after l2: renumbered
    EXPECT_EQ(l2->LightNumber(), 0);
    EXPECT_EQ(l1->LightNumber(), 1);
}

TEST_F(SceneFixture, LightCentreIsMappedOnce)
{
    auto *frame = new TVexlObject;
    frame->SetParentComponent(&scene);
    frame->XForm().Translate().SetPoint(10, 0, 0);
    frame->XForm().Rotate().SetZ(90);
    auto *light = new TVexlLight;
    light->SetParentComponent(frame);
    light->XForm().Translate().SetPoint(0, 5, 0);
    auto *lamp = new TVexlObject;
    lamp->SetParentComponent(&scene);
    lamp->XForm().Translate().SetPoint(3, 4, 5);
    light->SetPositionObject(lamp);
    // The position object's centre replaces the light's own place. Neither the light's transform
    // nor that of frame is applied on top, or (3, 4, 5) would be turned and moved again.
    expectNear(light->GetAbsoluteCenter(), {3, 4, 5});
    light->SetPositionObject(nullptr);
    light->Position().SetPoint(1, 0, 0);
    // Without a position object, Position goes through the light and its parent once: (1, 0, 0)
    // moves to (1, 5, 0), turns to (-5, 1, 0) and ends at (5, 1, 0).
    expectNear(light->GetAbsoluteCenter(), light->LocalToAbsolute({1, 0, 0}));
}

TEST(Lights, ClampsCutoffAndExponent)
{
    TVexlLight l;
    EXPECT_EQ(l.Cutoff(), 180.0f);
    // Accepted values are 0 to 90 and exactly 180, as GL requires for a spot cutoff. 179 therefore
    // drops to 90, and -5 rises to 0.
    const float cutoffs[][2] = {{120, 90}, {180, 180}, {-5, 0}, {45, 45}, {90, 90}, {179, 90}};
    for (const auto &c : cutoffs) {
        l.SetCutoff(c[0]);
        EXPECT_EQ(l.Cutoff(), c[1]) << c[0];
    }
    l.SetExponent(200);
    EXPECT_EQ(l.Exponent(), 128.0f);
    l.SetExponent(-1);
    EXPECT_EQ(l.Exponent(), 0.0f);
    auto pos = l.LightPosition();
    EXPECT_EQ(pos[3], 0.0f); // not directional: w 0
    l.SetDirectional(true);
    l.Position().SetPoint(0, 0, 10);
    l.Target().SetPoint(0, 5, 0);
    EXPECT_EQ(l.LightPosition()[3], 1.0f);
    // The direction is target minus position, (0, 5, 0) - (0, 0, 10), and is not normalised.
    EXPECT_EQ(l.SpotDirection(), (std::array<float, 3>{0, 5, -10}));
}

TEST(Objects, LeakWarningNamesTheLiveCount)
{
    std::string told;
    SetLeakReporter([&](const std::string &t) { told = t; });
    // Counted first because the warning gives the total of live objects, which need not be 0 when
    // this test starts.
    long before = TVexlObject::LiveObjects();
    auto *kept = new TVexlObject;
    ReportLeakedObjects();
    EXPECT_EQ(told, "There is Vexl-Objects leek (" + std::to_string(before + 1) + ")");
    delete kept;
    // The reporter captures the local string by reference, so it has to be removed before the test
    // returns.
    SetLeakReporter({});
}

} // namespace
