/*
 * Checks the colours of materials, the conversion of pictures to texture blocks, and the display
 * names and range checks of collection items. A Sink handed to an object's constructor counts its
 * change calls, which tells setters that report each call from setters that report real changes
 * only.
 */
#include "viewer3d/scene/vexlmaterial.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using namespace vexl;

namespace {

struct Sink : TVexlChangeSink
{
    int n = 0;
    void Changed(TVexlPersistent *) override { ++n; }
};

TEST(Materials, NewFaceHasTheDefaultFloats)
{
    TVexlMaterial m(nullptr);
    const auto &amb = m.FrontFace().ColorFloats(0);
    const auto &dif = m.FrontFace().ColorFloats(1);
    // 0.251 is 64/255 and 0.753 is 192/255. Both alphas are 0 until SetTransparency first writes
    // them.
    EXPECT_NEAR(amb[0], 0.251, 1e-3);
    EXPECT_EQ(amb[3], 0.0f);
    EXPECT_NEAR(dif[1], 0.753, 1e-3);
    EXPECT_EQ(dif[3], 0.0f);
    // Alpha becomes 1 - 0.25 = 0.75 in the four colours of both faces.
    m.SetTransparency(0.25f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m.FrontFace().ColorFloats(k)[3], 0.75f);
        EXPECT_EQ(m.BackFace().ColorFloats(k)[3], 0.75f);
    }
    m.SetTransparency(1.5f);
    EXPECT_EQ(m.Transparency(), 1.5f); // stored as given
    // 1 - 1.5 would be -0.5, so alpha stops at 0 even though the property keeps 1.5.
    EXPECT_EQ(m.FrontFace().ColorFloats(1)[3], 0.0f);
    EXPECT_TRUE(m.IsTransparent());
}

TEST(Materials, ShininessClampsAndEverySetterCallsBack)
{
    Sink sink;
    TVexlFaceMaterial f(GL_FRONT, &sink);
    f.SetShininess(200);
    EXPECT_EQ(f.Shininess(), 128.0f);
    f.SetShininess(-3);
    EXPECT_EQ(f.Shininess(), 0.0f);
    f.SetDiffuse(f.Diffuse()); // unchanged colour still calls back
    // Two clamped shininess calls and one diffuse call make three.
    EXPECT_EQ(sink.n, 3);
    // Two colours change but the sink hears one call. Red is the low byte of the colour value, so
    // 0x0000FF puts 1.0 in component 0.
    f.SetAmbientDiffuse(0x0000FF);
    EXPECT_EQ(sink.n, 4);
    EXPECT_EQ(f.ColorFloats(0)[0], 1.0f);
}

TEST(Textures, PicturesBecomePowerOfTwoBlocksUpTo1024)
{
    struct Case
    {
        // Each side goes up to the next power of two and stops at 1024: 300 becomes 512, 200
        // becomes 256, and 3000 becomes 1024. A side that is already a power of two, such as 64 or
        // 1, stays.
        int w, h, bw, bh;
    } cases[] = {{300, 200, 512, 256}, {1500, 64, 1024, 64}, {1, 1, 1, 1}, {1025, 3000, 1024, 1024}};
    for (const Case &c : cases) {
        Sink sink;
        TVexlTexture t(&sink);
        QImage img(c.w, c.h, QImage::Format_RGB32);
        img.fill(qRgb(10, 20, 30));
        t.SetImage(img);
        EXPECT_EQ(t.BlockWidth(), c.bw);
        EXPECT_EQ(t.BlockHeight(), c.bh);
        EXPECT_EQ(t.Block().size(), std::size_t(c.bw) * c.bh * 4);
        EXPECT_EQ(sink.n, 1);
    }
}

TEST(Textures, BlockRunsFromTheBottomRowUpAsRgbZero)
{
    TVexlTexture t(nullptr);
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0)); // top left
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255)); // bottom left
    img.setPixel(1, 1, qRgb(1, 2, 3));
    t.SetImage(img);
    const auto &b = t.Block();
    // Blue and (1, 2, 3) from the bottom row come first, then red and green from the top row; the
    // fourth byte of each pixel is 0.
    const std::vector<unsigned char> expected = {0, 0, 255, 0, 1, 2, 3, 0, 255, 0, 0, 0, 0, 255, 0, 0};
    EXPECT_EQ(b, expected);
    // A null image empties the block and resets its size.
    t.SetImage(QImage());
    EXPECT_TRUE(t.Block().empty());
    EXPECT_EQ(t.BlockWidth(), 0);
}

TEST(Textures, SettersFireOnlyOnChange)
{
    Sink sink;
    TVexlTexture t(&sink);
    // A new texture already holds these two values, so neither call counts as a change.
    t.SetTilingS(1);
    t.SetEnvironment(TVexlTextureEnv::teModulate);
    EXPECT_EQ(sink.n, 0);
    t.SetTilingS(2);
    t.SetMinFilter(TVexlTextureMinFilter::mifLinearMipmapLinear);
    EXPECT_EQ(sink.n, 2);
}

TEST(Textures, DecodingRefusesOversizedPictures)
{
    // A PNG header that claims 100000 x 100000 pixels: refused before decoding.
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        small.save(&buf, "PNG");
    }
    std::string bytes(png.constData(), std::size_t(png.size()));
    EXPECT_FALSE(TVexlTexture::DecodeImage(bytes).isNull());
    // Writes big-endian, as PNG stores its integers: 100000 becomes 00 01 86 A0.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
    };
    put32(16, 100000); // IHDR width and height
    put32(20, 100000);
    EXPECT_TRUE(TVexlTexture::DecodeImage(bytes).isNull());
    EXPECT_TRUE(TVexlTexture::DecodeImage("not a picture").isNull());
}

TEST(Materials, LibraryItemsNotifyTheirCollection)
{
    TVexlMaterialLibrary lib;
    TVexlMaterialCI &item = lib.Add();
    item.SetIdent("Steel");
    EXPECT_EQ(item.GetDisplayName(), "Steel");
    EXPECT_EQ(lib.Materials().Count(), 1);
    EXPECT_EQ(item.Index(), 0);
}

TEST(Collections, DisplayNamesAndRangeChecks)
{
    TVexlCollection faces([] { return std::make_unique<TVexlFace3CI>(); });
    auto *f = static_cast<TVexlFace3CI *>(faces.Add());
    // Corner 0 is not set and reads as 0, which gives the first number of the display name.
    f->SetIndex(1, 1);
    f->SetIndex(2, 2);
    f->SetIndex(3, 9); // above the range: ignored
    EXPECT_EQ(f->GetDisplayName(), "(0, 1, 2)");
    TVexlCollection verts([] { return std::make_unique<TVexlVertex3CI>(); });
    auto *v = static_cast<TVexlVertex3CI *>(verts.Add());
    v->SetX(1);
    v->SetY(2.5);
    v->SetZ(-3);
    EXPECT_EQ(v->GetDisplayName(), "(1.00, 2.50, -3.00)");
    v->SetColor(0x000000);
    EXPECT_EQ(v->ColorFloats()[3], 1.0f); // alpha untouched
    EXPECT_EQ(v->ColorFloats()[0], 0.0f);
}

} // namespace
