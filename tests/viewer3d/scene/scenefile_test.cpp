/*
 * Checks that a scene comes back unchanged from its binary and text files, and that the reader
 * copes with input it cannot use. Several tests build a scene in memory, save it, load it into a
 * fresh one and compare the two. Others write text or bytes by hand, or encode a VexlNode tree
 * directly, to get input that a scene would not write itself. The files lie in one temporary
 * folder, so each test uses its own file names, and the damage tests rewrite theirs before every
 * load.
 */
#include "countingpanel.h"

#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlscene.h"
#include "viewer3d/scene/vexlshapes.h"

#include "platform/app/textfile.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstring>

using namespace vexl;

namespace {

// The static folder is fetched once, on the first call, so the same name gives the same path when
// a file is saved and later loaded.
std::string path(const char *name)
{
    static const QString folder = testsupport::tempFolder();
    return QDir(folder).filePath(name).toStdString();
}

// The size is passed along with the data, so zero bytes inside the file do not cut the string
// short.
std::string readAll(const std::string &p)
{
    QByteArray b = pelvane::readFileBytes(QString::fromStdString(p));
    return std::string(b.constData(), std::size_t(b.size()));
}

// Takes the length from the string, not from a terminating zero: the binary cases contain zero
// bytes, for example in the upper bytes of small counts.
void writeAll(const std::string &p, const std::string &bytes)
{
    pelvane::writeFileAtomically(QString::fromStdString(p), QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// A small scene that touches every kind of property.
void buildScene(TVexlScene &scene)
{
    scene.SetBackgroundColor(0x102030);
    scene.SetReflections(true);
    auto *light = new TVexlLight;
    light->SetName("Light");
    light->SetParentComponent(&scene);
    light->Position().SetPoint(100, 70, 100);
    light->SetCutoff(45);
    auto *cam = new TVexlCamera;
    cam->SetName("Camera");
    cam->SetParentComponent(&scene);
    cam->Position().SetPoint(25, 25, 25);
    cam->SetOrthographic(true);
    cam->XForm().Rotate().SetZ(180);
    auto *root = new TVexlObject;
    root->SetName("Root");
    root->SetParentComponent(&scene);
    auto *line = new TVexlLineShape;
    line->SetParentComponent(root);
    // The text form puts strings between single quotes, so the quotes and the newline in this
    // value must be encoded on writing and restored on reading.
    line->SetIdent("Line 1 'quoted'\n");
    line->SetColor(0x0000FF);
    line->SetStyle(TPenStyle::psDashDot);
    line->SetWidth(2.5f);
    line->SetSmooth(false);
    line->SetDrawType(TVexlDrawType::dtLine);
    // Leaves a matrix that is not the identity, so XForm.Matrix has to appear in the file; an
    // identity matrix is left out.
    line->XForm().RotateAround(1, 2, 3, 0, 0, 1, 33);
    line->Material().SetTransparency(0.25f);
    line->Material().FrontFace().SetShininess(64);
    // The width of 3 is not a power of two; after loading, the texture is expected to report a
    // BlockWidth of 4.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(200, 100, 50));
    line->Material().Texture().SetImage(img);
    line->Material().Texture().SetWrapS(TVexlTextureWrap::twClampToEdge);
    auto *shadowed = new TVexlReflexedObject;
    shadowed->SetParentComponent(root);
    shadowed->SetShadowFlag(1, true);
    shadowed->SetReflection(0.5);
    // Hard values for a number format: a very small exponent, a fraction with no exact decimal
    // form, and a negative zero. Since -0.0 == 0.0, a lost sign would show only in the comparison
    // of the encoded text.
    shadowed->XForm().Scale().SetPoint(1e-300, 1.0 / 3.0, -0.0);
}

void expectSameScene(const TVexlScene &a, const TVexlScene &b)
{
    // The written form is the full published state: equal forms, equal scenes.
    EXPECT_EQ(EncodeText(a.WriteTo()), EncodeText(b.WriteTo()));
}

TEST(SceneFiles, RoundTripInBothForms)
{
    TVexlScene original;
    buildScene(original);
    original.SaveToFile(path("scene.vxb"));
    original.SaveToTextFile(path("scene.vxt"));

    for (bool text : {false, true}) {
        TVexlScene copy;
        text ? copy.LoadFromTextFile(path("scene.vxt")) : copy.LoadFromFile(path("scene.vxb"));
        // This comparison goes through the writer, so a property that the writer left out would go
        // unnoticed. The checks below therefore read single values through the getters.
        expectSameScene(original, copy);
        ASSERT_EQ(copy.ChildCount(), 3);
        auto *cam = dynamic_cast<TVexlCamera *>(copy.GetChild(1));
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->Name(), "Camera");
        EXPECT_TRUE(cam->Orthographic());
        // buildScene sets no focal length, so this is the camera's initial value carried through
        // the file.
        EXPECT_EQ(cam->FocalLength(), 45);
        EXPECT_EQ(cam->Up().Point(), (TGLArrayd3{0, 0, 1}));
        auto *line = dynamic_cast<TVexlLineShape *>(copy.GetChild(2)->GetChild(0));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Ident(), "Line 1 'quoted'\n");
        EXPECT_EQ(line->Style(), TPenStyle::psDashDot);
        // Exact equality, with no tolerance: rounding a matrix element in either form would fail
        // here.
        EXPECT_EQ(line->XForm().StoredMatrix(),
                  dynamic_cast<TVexlLineShape *>(original.GetChild(2)->GetChild(0))->XForm().StoredMatrix());
        EXPECT_EQ(line->Material().Texture().BlockWidth(), 4);
        // Alpha is one minus the transparency: 1 - 0.25 = 0.75, which a float holds exactly.
        EXPECT_EQ(line->Material().FrontFace().ColorFloats(1)[3], 0.75f);
        auto *refl = dynamic_cast<TVexlReflexedObject *>(copy.GetChild(2)->GetChild(1));
        ASSERT_NE(refl, nullptr);
        EXPECT_EQ(refl->XForm().Scale().Y(), 1.0 / 3.0); // doubles read back exactly
        // The original scene and its light still exist at this point, yet the light of the copy
        // must get number 0 as well.
        EXPECT_EQ(dynamic_cast<TVexlLight *>(copy.GetChild(0))->LightNumber(), 0);
    }
    std::string text = readAll(path("scene.vxt"));
    // A named object is written as name, colon, class; an unnamed one has the class alone, as in
    // the handwritten files below.
    EXPECT_NE(text.find("object Camera: TVexlCamera"), std::string::npos);
    // A double with a whole value keeps a ".0" in the text.
    EXPECT_NE(text.find("XForm.Rotate.Z = 180.0"), std::string::npos);
    EXPECT_NE(text.find("Style = psDashDot"), std::string::npos);
    EXPECT_NE(text.find("XForm.Matrix = {"), std::string::npos);
}

// A new object has scale 1, but an object read from a file without scale values ends up with scale
// 0. The writer must therefore write a scale of 1.0 explicitly, even though it leaves out an
// identity matrix.
TEST(SceneFiles, IdentityTransformWritesNoMatrixAndAbsentValuesReadAsZero)
{
    TVexlScene scene;
    auto *o = new TVexlObject;
    o->SetParentComponent(&scene);
    std::string text = EncodeText(scene.WriteTo());
    EXPECT_EQ(text.find("Matrix"), std::string::npos);
    EXPECT_NE(text.find("XForm.Scale.X = 1.0"), std::string::npos);

    // No XForm values at all: a zero scale, and a matrix that agrees with it.
    writeAll(path("bare.vxt"), "object TVexlScene\n  object TVexlObject\n  end\nend\n");
    TVexlScene bare;
    bare.LoadFromTextFile(path("bare.vxt"));
    ASSERT_EQ(bare.ChildCount(), 1);
    const TVexlXForm &x = bare.GetChild(0)->XForm();
    EXPECT_EQ(x.Scale().Point(), (TGLArrayd3{0, 0, 0}));
    EXPECT_EQ(x.FinalMatrix()[0], 0);
    EXPECT_TRUE(x.NotIdentity());
}

TEST(SceneFiles, ReadingReplacesChildrenKeepsTheNameAndNotifiesOnce)
{
    // Declared before the scenes, so it is destroyed after the target that it is registered with.
    CountingPanel panel;
    TVexlScene original;
    buildScene(original);
    original.SaveToFile(path("replace.vxb"));
    TVexlScene target;
    target.SetName("Mine");
    (new TVexlObject)->SetParentComponent(&target);
    target.AddPanel(&panel);
    target.LoadFromFile(path("replace.vxb"));
    // The saved scene was never given a name, so taking the name from the file would lose "Mine".
    EXPECT_EQ(target.Name(), "Mine");
    EXPECT_EQ(target.ChildCount(), 3);
    // The counter is not reset after AddPanel, so one repaint is the total for registering the
    // panel and for the whole load, however many objects were replaced.
    EXPECT_EQ(panel.repaints, 1);
}

TEST(SceneFiles, UnknownClassesAreDroppedWithTheirSubtree)
{
    writeAll(path("unknown.vxt"),
             "object TVexlScene\n"
             "  object Evil: TFileRunner\n"
             "    Command = 'rm -rf /'\n"
             "    object TVexlObject\n"
             "      Ident = 'inside'\n"
             "    end\n"
             "  end\n"
             "  object Kept: TVexlObject\n"
             "    Ident = 'kept'\n"
             "    OnChange = 'SomeHandler'\n"
             "    Visible = 17\n"
             "  end\n"
             "end\n");
    TVexlScene scene;
    scene.LoadFromTextFile(path("unknown.vxt"));
    // The object inside Evil has a known class, but it goes with its parent instead of moving up
    // to the scene. The unknown class does not make the load fail, and neither does the unknown
    // OnChange property of Kept.
    ASSERT_EQ(scene.ChildCount(), 1);
    EXPECT_EQ(scene.GetChild(0)->Ident(), "kept");
    EXPECT_TRUE(scene.GetChild(0)->Visible()); // a faulty value is skipped
}

TEST(SceneFiles, MatrixOfAnyOtherSizeIsSkipped)
{
    // No byte is zero, so copying even a part of this block would leave a matrix different from
    // the identity.
    std::string big(4096, '\x40');
    VexlNode root{"TVexlScene", "", {}, {}};
    VexlNode child{"TVexlObject", "", {}, {}};
    VexlPropWriter(child.props).Bytes("XForm.Matrix", big);
    // Stands after the matrix in the property list, so reading it as 2 shows that the reader
    // carries on correctly behind the skipped value.
    VexlPropWriter(child.props).Double("XForm.Scale.X", 2);
    root.children.push_back(child);
    writeAll(path("matrix.vxb"), EncodeBinary(root));
    TVexlScene scene;
    scene.LoadFromFile(path("matrix.vxb"));
    ASSERT_EQ(scene.ChildCount(), 1);
    EXPECT_EQ(scene.GetChild(0)->XForm().StoredMatrix(), IdentityMatrix);
    EXPECT_EQ(scene.GetChild(0)->XForm().Scale().X(), 2);
}

// A refused file must throw VexlError and leave the scene as it was, which means that the whole
// file has to be checked before the old children are removed.
TEST(SceneFiles, DamagedFilesAreRefusedBeforeAnythingChanges)
{
    VexlNode root{"TVexlScene", "", {}, {}};
    root.children.push_back(VexlNode{"TVexlObject", "", {}, {}});
    const std::string good = EncodeBinary(root);

    auto hugeChildren = good;
    // root: magic, class, name, property count, then the child count
    std::size_t at = 8 + 4 + 10 + 4 + 0 + 4;
    // The offset comes to 8 + 4 + 10 + 4 + 0 + 4 = 30, where 10 is the length of "TVexlScene" and
    // 0 that of the empty name. With all bits set the count is 4294967295 in either byte order.
    std::uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(&hugeChildren[at], &huge, 4);
    auto hugeString = good;
    // Offset 8 directly follows the magic and holds the length of the root's class name.
    std::memcpy(&hugeString[8], &huge, 4);
    std::string deep = "object TVexlScene\n";
    for (int k = 0; k < 1000; ++k)
        deep += "object TVexlObject\n";
    const std::pair<const char *, std::string> cases[] = {
        {"huge child count", hugeChildren},
        {"huge string", hugeString},
        {"truncated", good.substr(0, good.size() - 3)},
        {"trailing bytes", good + "x"},
        {"wrong magic", "NOTASCENE"},
        {"empty", ""},
    };
    for (const auto &[what, bytes] : cases) {
        writeAll(path("bad.vxb"), bytes);
        TVexlScene scene;
        (new TVexlObject)->SetParentComponent(&scene);
        EXPECT_THROW(scene.LoadFromFile(path("bad.vxb")), VexlError) << what;
        EXPECT_EQ(scene.ChildCount(), 1) << what; // untouched
    }
    // Malformed text must throw as well: nested objects that are never closed, a string without
    // its closing quote, a number with two points, three hex digits that do not make whole bytes,
    // and a missing end.
    const std::pair<const char *, std::string> texts[] = {
        {"deep nesting", deep},
        {"unterminated", "object TVexlScene\n  Ident = 'abc\nend\n"},
        {"bad number", "object TVexlScene\n  Width = 1.2.3\nend\n"},
        {"odd hex", "object TVexlScene\n  XForm.Matrix = {ABC}\nend\n"},
        {"no end", "object TVexlScene\n"},
    };
    for (const auto &[what, text] : texts) {
        writeAll(path("bad.vxt"), text);
        TVexlScene scene;
        EXPECT_THROW(scene.LoadFromTextFile(path("bad.vxt")), VexlError) << what;
    }
    TVexlScene scene;
    // A file that does not exist is reported with the same exception type as a damaged one.
    EXPECT_THROW(scene.LoadFromFile(path("missing.vxb")), VexlError);
    EXPECT_EQ(hugeChildren.size(), good.size());
    EXPECT_EQ(good.substr(at, 4), std::string("\x01\0\0\0", 4)); // the patched place was the count
}

TEST(SceneFiles, ShapesKeepTheirPropertiesAndVertexes)
{
    TVexlScene scene;
    auto *root = new TVexlObject;
    root->SetParentComponent(&scene);
    MakeLine(root, {1, 2, 3}, {4, 5, 6}, 0x0000FF, "Line 10", TPenStyle::psDot);
    // MakeArc returns the new arc, so its segment count can be changed from the default in the
    // same statement.
    MakeArc(root, TVexlArcPlane::XZ, {1, 2, 7}, 2.5, -90, 45, 0x00FF00, "Line 11")->SetSegments(12);
    MakePoint(root, {7, 8, 9}, 0xFF0000, "Line 12", 5);
    auto *poly = new TVexlPolyline;
    poly->SetParentComponent(root);
    // AddVertex returns the vertex by reference. Only this one gets a colour, so the file must
    // store colours per vertex.
    poly->AddVertex({1, 0, 0}).SetColor(0x123456);
    poly->AddVertex({0, 1, 0});
    poly->SetClosed(true);
    poly->SetColorVertexes(true);
    auto *label = new TVexlLabel;
    label->SetParentComponent(root);
    label->SetCaption("X-0.5");
    label->SetBitmapFont(false);
    label->SetExtrusion(0.25);
    auto *circle = new TVexlCircle;
    circle->SetParentComponent(root);
    circle->SetSegments(7);
    for (bool text : {false, true}) {
        text ? scene.SaveToTextFile(path("shapes.vxt")) : scene.SaveToFile(path("shapes.vxb"));
        TVexlScene copy;
        text ? copy.LoadFromTextFile(path("shapes.vxt")) : copy.LoadFromFile(path("shapes.vxb"));
        expectSameScene(scene, copy);
        TVexlObject *r = copy.GetChild(0);
        // Children come back in the order in which they were attached: line, arc, point, polyline,
        // label, circle. The index casts below rely on it.
        ASSERT_EQ(r->ChildCount(), 6);
        auto *l = dynamic_cast<TVexlLine *>(r->GetChild(0));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->P2().Point(), (TGLArrayd3{4, 5, 6}));
        EXPECT_EQ(l->Style(), TPenStyle::psDot);
        auto *a = dynamic_cast<TVexlArc *>(r->GetChild(1));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Segments(), 12);
        // The angle stays -90 and is not turned into 270.
        EXPECT_EQ(a->StartAngle(), -90);
        EXPECT_EQ(a->XForm().StoredMatrix(), dynamic_cast<TVexlArc *>(root->GetChild(1))->XForm().StoredMatrix());
        EXPECT_EQ(dynamic_cast<TVexlPoint *>(r->GetChild(2))->Width(), 5.0f);
        auto *p = dynamic_cast<TVexlPolyline *>(r->GetChild(3));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->Vertexes().Count(), 2);
        EXPECT_EQ(p->Vertex(0)->Color(), 0x123456);
        EXPECT_TRUE(p->Closed());
        auto *lb = dynamic_cast<TVexlLabel *>(r->GetChild(4));
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->Caption(), "X-0.5");
        EXPECT_FALSE(lb->BitmapFont());
        EXPECT_EQ(dynamic_cast<TVexlCircle *>(r->GetChild(5))->Segments(), 7);
    }
}

TEST(SceneFiles, NonFiniteNumbersSurviveTheTextForm)
{
    VexlNode n{"TVexlObject", "", {}, {}};
    // Appends to n.props in call order, so A to E are found at indexes 0 to 4 after decoding.
    VexlPropWriter w(n.props);
    w.Double("A", std::numeric_limits<double>::infinity());
    w.Double("B", -std::numeric_limits<double>::infinity());
    w.Double("C", std::nan(""));
    w.Double("D", -0.0);
    w.Int("E", -42);
    VexlNode back = DecodeText(EncodeText(n));
    ASSERT_EQ(back.props.size(), 5u);
    EXPECT_TRUE(std::isinf(back.props[0].value.d) && back.props[0].value.d > 0);
    EXPECT_TRUE(std::isinf(back.props[1].value.d) && back.props[1].value.d < 0);
    // NaN compares unequal even to itself, and -0.0 equals 0.0, so these two need isnan and
    // signbit instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(back.props[2].value.d));
    EXPECT_TRUE(std::signbit(back.props[3].value.d));
    // Whole numbers must stay integers and not come back as doubles.
    EXPECT_EQ(back.props[4].value.kind, VexlValue::Kind::Int);
    EXPECT_EQ(back.props[4].value.i, -42);
}

} // namespace
