/*
 * Keeps the look of objects and of a panel as plain values that OpenGL drawing uses later. A
 * material combines a back and a front face material, an overall transparency and a texture;
 * drawing code puts its vertices between Apply and Restore. Faces, textures and materials are
 * given a TVexlChangeSink at construction through which changes reach the owner, while the fog
 * uses a plain callback instead. Materials also stream themselves as named properties, and a
 * library collects named ones that scene objects refer to by index.
 */
#pragma once
// Appearance of scene objects: face materials, object materials with a texture,
// named materials in a library, the panel fog and the jitter table.
#include "viewer3d/scene/vexlbase.h"
#include "viewer3d/scene/vexlcollection.h"
#include "viewer3d/scene/vexlstream.h"

#include <GL/gl.h>
#include <QImage>
#include <array>
#include <functional>
#include <memory>

namespace vexl {

// A colour is held twice, as a TColor and as four floats. Code that changes one must change the
// other, which is the job of storeColor().
class TVexlFaceMaterial : public TVexlPersistent
{
public:
    TVexlFaceMaterial(GLenum face, TVexlChangeSink *sink);
    GLenum Face() const { return face_; }

    TColor Ambient() const { return colors_[0]; }
    TColor Diffuse() const { return colors_[1]; }
    TColor Specular() const { return colors_[2]; }
    TColor Emission() const { return colors_[3]; }
    void SetAmbient(TColor c) { SetColor(0, c); }
    void SetDiffuse(TColor c) { SetColor(1, c); }
    void SetSpecular(TColor c) { SetColor(2, c); }
    void SetEmission(TColor c) { SetColor(3, c); }
    void SetColor(int index, TColor c);
    // Ambient and diffuse to one colour with a single callback (an object's Color).
    void SetAmbientDiffuse(TColor c);
    // Scene objects use this to fill in a material on first access or while drawing, where a
    // callback would report a change that nobody made.
    void SetAmbientDiffuseQuiet(TColor c); // the same without the callback

    float Shininess() const { return shininess_; }
    void SetShininess(float v);
    float Transparency() const { return transparency_; }
    void SetTransparency(float v);

    // The colour as four floats: 0 ambient, 1 diffuse, 2 specular, 3 emission.
    const std::array<float, 4> &ColorFloats(int index) const { return floats_[index]; }

    virtual void Apply();
    virtual void Restore();
    void Assign(const TVexlFaceMaterial &src);
    // Compares the floats as well, because alpha is kept only there. The face and the sink are
    // left out, so materials of different owners can compare equal. The match is exact, with no
    // tolerance.
    bool SameAs(const TVexlFaceMaterial &o) const
    {
        return colors_ == o.colors_ && floats_ == o.floats_ && shininess_ == o.shininess_
               && transparency_ == o.transparency_;
    }

    void WriteProps(VexlPropWriter w) const;
    bool ReadProp(std::string_view name, const VexlValue &v);

private:
    void notify();
    void storeColor(int index, TColor c); // the colour and its floats, alpha kept
    GLenum face_;
    std::array<TColor, 4> colors_;
    std::array<std::array<float, 4>, 4> floats_{};
    float shininess_ = 0;
    float transparency_ = 0;
    TVexlChangeSink *sink_;
};

enum class TVexlTextureEnv { teModulate, teReplace, teDecal, teBlend };
enum class TVexlTextureMagFilter { mafNearest, mafLinear };
enum class TVexlTextureMinFilter {
    mifNearest, mifLinear, mifNearestMipmapNearest, mifLinearMipmapNearest, mifNearestMipmapLinear, mifLinearMipmapLinear
};
enum class TVexlTextureWrap { twRepeat, twClamp, twClampToEdge };

// Holds the picture together with the pixel block derived from it, so the two have to be replaced
// together.
class TVexlTexture : public TVexlPersistent
{
public:
    explicit TVexlTexture(TVexlChangeSink *onTextureChange);

    float Angle() const { return angle_; }
    void SetAngle(float v);
    TVexlTextureEnv Environment() const { return env_; }
    void SetEnvironment(TVexlTextureEnv v);
    TVexlTextureMagFilter MagFilter() const { return mag_; }
    void SetMagFilter(TVexlTextureMagFilter v);
    TVexlTextureMinFilter MinFilter() const { return min_; }
    void SetMinFilter(TVexlTextureMinFilter v);
    TVexlTextureWrap WrapS() const { return wrapS_; }
    void SetWrapS(TVexlTextureWrap v);
    TVexlTextureWrap WrapT() const { return wrapT_; }
    void SetWrapT(TVexlTextureWrap v);
    float TilingS() const { return tilingS_; }
    void SetTilingS(float v);
    float TilingT() const { return tilingT_; }
    void SetTilingT(float v);
    float OffsetS() const { return offsetS_; }
    void SetOffsetS(float v);
    float OffsetT() const { return offsetT_; }
    void SetOffsetT(float v);
    const QImage &Image() const { return image_; }
    void SetImage(const QImage &picture); // copies the picture and reloads the pixel block

    // Pixel block: 4 bytes per pixel (red, green, blue, 0), bottom row first.
    int BlockWidth() const { return width_; }
    int BlockHeight() const { return height_; }
    const std::vector<unsigned char> &Block() const { return block_; }

    virtual void Bind();
    virtual void Unbind();
    virtual bool IsEmpty() const { return image_.isNull(); }
    void LoadImage();
    void Assign(const TVexlTexture &src);
    // Writes the fields directly, without a callback. A tiling that the stream leaves out then
    // stays 0, although a new texture starts at 1.
    void ResetTiling() { tilingS_ = tilingT_ = 0; } // before reading a stream

    void WriteProps(VexlPropWriter w) const;
    bool ReadProp(std::string_view name, const VexlValue &v);

    // Pictures read from scene files: larger declared sizes are refused before decoding.
    static constexpr int MaxImageSide = 8192;
    static QImage DecodeImage(const std::string &bytes);

private:
    void fire();
    // Setting an equal value does nothing. The field is stored before fire(), so a listener
    // already reads the new value. A NaN is unequal even to itself and therefore fires each time.
    template <class T> void setField(T &field, T v)
    {
        if (field == v)
            return;
        field = v;
        fire();
    }
    float angle_ = 0;
    TVexlTextureEnv env_ = TVexlTextureEnv::teModulate;
    TVexlTextureMagFilter mag_ = TVexlTextureMagFilter::mafLinear;
    TVexlTextureMinFilter min_ = TVexlTextureMinFilter::mifLinear;
    TVexlTextureWrap wrapS_ = TVexlTextureWrap::twRepeat;
    TVexlTextureWrap wrapT_ = TVexlTextureWrap::twRepeat;
    float tilingS_ = 1, tilingT_ = 1, offsetS_ = 0, offsetT_ = 0;
    QImage image_;
    std::vector<unsigned char> block_;
    int width_ = 0, height_ = 0;
    bool usedMipmaps_ = false;
    TVexlChangeSink *sink_;
};

class TVexlMaterial : public TVexlPersistent
{
public:
    explicit TVexlMaterial(TVexlChangeSink *sink);
    TVexlFaceMaterial &FrontFace() { return front_; }
    TVexlFaceMaterial &BackFace() { return back_; }
    const TVexlFaceMaterial &FrontFace() const { return front_; }
    const TVexlFaceMaterial &BackFace() const { return back_; }
    TVexlTexture &Texture();
    // Null as long as no texture has been made. Lets code look for a texture without creating one,
    // as the plain-material test of scene objects does.
    const TVexlTexture *TextureIfAny() const { return texture_.get(); }
    void SetTexture(const TVexlTexture &t) { Texture().Assign(t); }
    float Transparency() const { return transparency_; }
    void SetTransparency(float v);
    // Decides in which render pass an object is drawn. The test is strict: 0 is opaque, while even
    // 0.00001 counts as transparent, which shapes use to get their smoothed edges blended.
    bool IsTransparent() const { return transparency_ > 0; }
    void ResetTextureTiling()
    {
        if (texture_)
            texture_->ResetTiling();
    }

    // Needs a matching Restore() after the drawing, as in drawWith() in vexlobject.cpp.
    virtual void Apply(GLenum Face);
    virtual void Restore();
    void Assign(const TVexlMaterial &src);

    void WriteProps(VexlPropWriter w) const;
    bool ReadProp(std::string_view name, const VexlValue &v);

private:
    // Not owned. Null for the temporary materials that scene objects build to draw or compare
    // with.
    TVexlChangeSink *sink_;
    TVexlFaceMaterial back_, front_;
    std::unique_ptr<TVexlTexture> texture_; // made on first use: most objects never texture
    float transparency_ = 0;
};

// The item is the change sink of its own material, so changes of the material arrive at Changed()
// here. The inheritance is private to keep that role out of the item's public interface.
class TVexlMaterialCI : public TVexlCollectionItem, private TVexlChangeSink
{
public:
    TVexlMaterialCI();
    TVexlMaterial &Material() { return material_; }
    const std::string &Ident() const { return ident_; }
    void SetIdent(const std::string &v);
    std::string GetDisplayName() const override { return ident_; }
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    void Changed(TVexlPersistent *Sender) override;
    TVexlMaterial material_;
    std::string ident_;
};

class TVexlMaterialLibrary : public TVexlComponent
{
public:
    explicit TVexlMaterialLibrary(TVexlComponent *AOwner = nullptr);
    TVexlCollection &Materials() { return materials_; }
    // The cast relies on the collection holding nothing but TVexlMaterialCI items.
    // libraryMaterial() in vexlobject.cpp compares the index with Count() before it asks.
    TVexlMaterialCI *Item(int index) { return static_cast<TVexlMaterialCI *>(materials_.Items(index)); }
    TVexlMaterialCI &Add() { return static_cast<TVexlMaterialCI &>(*materials_.Add()); }

private:
    TVexlCollection materials_;
};

enum class TFogMode { fmLinear, fmExp, fmExp2 };

// The fog of a panel; every change repaints the panel at once.
class TVexlFog : public TVexlPersistent
{
public:
    // An empty callback is allowed, since set() tests it before the call.
    explicit TVexlFog(std::function<void()> repaint = {}) : repaint_(std::move(repaint)) {}
    TColor Color() const { return color_; }
    void SetColor(TColor v) { set(color_, v); }
    double FogStart() const { return start_; }
    void SetFogStart(double v) { set(start_, v); }
    double FogEnd() const { return end_; }
    void SetFogEnd(double v) { set(end_, v); }
    double Density() const { return density_; }
    void SetDensity(double v) { set(density_, v); }
    TFogMode Mode() const { return mode_; }
    void SetMode(TFogMode v) { set(mode_, v); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { set(enabled_, v); }
    virtual void Apply();

private:
    // An unchanged value causes no repaint. The fields report one by one: new values for FogStart,
    // FogEnd and Density cost three repaints.
    template <class T> void set(T &field, T v)
    {
        if (field == v)
            return;
        field = v;
        if (repaint_)
            repaint_();
    }
    TColor color_ = 0;
    double start_ = 0, end_ = 0, density_ = 0;
    TFogMode mode_ = TFogMode::fmLinear;
    bool enabled_ = false;
    std::function<void()> repaint_;
};

// The 8-sample accumulation jitter table, in pixels.
extern const std::array<std::array<float, 2>, 8> JitterTable;

} // namespace vexl
