/*
 * Holds surface appearance and hands it to the fixed-function pipeline: colours per face, an
 * optional texture, named library materials and fog. A material passes Apply on to its faces and
 * texture, and Restore undoes the texture state once drawing is done. Setters report changes to a
 * sink, which for a library item is the item itself, passing the news on to its collection.
 * Properties are stored only where they differ from a default, and nested objects are reached by
 * name prefixes, so each reader has to mirror its writer.
 */
#include "viewer3d/scene/vexlmaterial.h"

#include <GL/glu.h>
#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace vexl {

const std::array<std::array<float, 2>, 8> JitterTable = {{{-0.334818f, 0.435331f},
                                                          {0.286438f, -0.393495f},
                                                          {0.459462f, 0.141540f},
                                                          {-0.414498f, -0.192829f},
                                                          {-0.183790f, 0.082102f},
                                                          {-0.079263f, -0.317383f},
                                                          {0.102254f, 0.299133f},
                                                          {0.164216f, -0.054399f}}};

namespace {
// Turns a stored identifier into an enumerator by its position in the name list. An unknown name
// leaves out untouched and returns false.
template <class E> bool readEnum(const VexlValue &v, const char *const *names, int count, E &out)
{
    const int k = v.identIndex(names, count);
    if (k < 0)
        return false;
    out = E(k);
    return true;
}

// The order of these name lists must match the enumerators, since writing indexes them by enum
// value and reading casts the index back. Reordering one would change what saved names mean.
const char *const envNames[] = {"teModulate", "teReplace", "teDecal", "teBlend"};
const char *const magNames[] = {"mafNearest", "mafLinear"};
const char *const minNames[] = {"mifNearest",           "mifLinear",
                                "mifNearestMipmapNearest", "mifLinearMipmapNearest",
                                "mifNearestMipmapLinear",  "mifLinearMipmapLinear"};
const char *const wrapNames[] = {"twRepeat", "twClamp", "twClampToEdge"};

// A face's colours in index order, their property names and their defaults.
const char *const faceColorNames[] = {"Ambient", "Diffuse", "Specular", "Emission"};
// Used both to fill a new face and to decide which colours are worth writing, so changing a value
// also changes how files that omit it are read.
const TColor faceColorDefaults[] = {clGray40, clSilver, 0, 0};

// Rounds up to a power of two with a ceiling of 1024: 300 gives 512, 5000 gives 1024, and 0 or 1
// gives 1.
int powerOfTwoUpTo1024(int n)
{
    int p = 1;
    while (p < n && p < 1024)
        p *= 2;
    return p;
}
} // namespace

// ---------------- TVexlFaceMaterial ----------------

TVexlFaceMaterial::TVexlFaceMaterial(GLenum face, TVexlChangeSink *sink) : face_(face), sink_(sink)
{
    // Storing directly, without SetColor, keeps the sink from being called while its owner may
    // still be under construction, as with a library item that passes itself.
    for (int k = 0; k < 4; ++k)
        storeColor(k, faceColorDefaults[k]); // alpha stays 0
}

// Keeps the packed colour and its float copy in step. ColorToFloats fills red, green and blue, so
// the alpha set by SetTransparency survives a colour change.
void TVexlFaceMaterial::storeColor(int index, TColor c)
{
    colors_[index] = c;
    ColorToFloats(c, floats_[index].data());
}

void TVexlFaceMaterial::notify()
{
    if (sink_)
        sink_->Changed(this);
}

void TVexlFaceMaterial::SetColor(int index, TColor c)
{
    // An index outside 0 to 3 is ignored without notifying the sink.
    if (index < 0 || index > 3)
        return;
    storeColor(index, c);
    notify();
}

// Sets both colours without notifying, for callers that must not trigger a change event or that
// send their own.
void TVexlFaceMaterial::SetAmbientDiffuseQuiet(TColor c)
{
    storeColor(0, c);
    storeColor(1, c);
}

void TVexlFaceMaterial::SetAmbientDiffuse(TColor c)
{
    SetAmbientDiffuseQuiet(c);
    notify();
}

void TVexlFaceMaterial::SetShininess(float v)
{
    // Comparisons with NaN are false, so clamp lets it through; the check below then replaces it
    // with 0.
    shininess_ = std::clamp(v, 0.0f, 128.0f);
    if (std::isnan(v))
        shininess_ = 0;
    notify();
}

void TVexlFaceMaterial::SetTransparency(float v)
{
    transparency_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    // The four colours share one alpha, the opposite of transparency: 0.25 gives 0.75.
    for (auto &f : floats_)
        f[3] = 1.0f - transparency_;
    notify();
}

void TVexlFaceMaterial::Apply()
{
    glMaterialfv(face_, GL_AMBIENT, floats_[0].data());
    glMaterialfv(face_, GL_DIFFUSE, floats_[1].data());
    glMaterialfv(face_, GL_SPECULAR, floats_[2].data());
    glMaterialfv(face_, GL_EMISSION, floats_[3].data());
    glMaterialf(face_, GL_SHININESS, shininess_);
}

void TVexlFaceMaterial::Restore() {}

// Copies the values but leaves the target's own face and sink alone, and does not notify.
void TVexlFaceMaterial::Assign(const TVexlFaceMaterial &src)
{
    colors_ = src.colors_;
    floats_ = src.floats_;
    shininess_ = src.shininess_;
    transparency_ = src.transparency_;
}

// Transparency is not written here, because the owning material stores one value for both faces.
void TVexlFaceMaterial::WriteProps(VexlPropWriter w) const
{
    for (int k = 0; k < 4; ++k)
        if (colors_[k] != faceColorDefaults[k])
            w.Int(faceColorNames[k], colors_[k]);
    if (shininess_ != 0)
        w.Double("Shininess", shininess_);
}

bool TVexlFaceMaterial::ReadProp(std::string_view name, const VexlValue &v)
{
    for (int k = 0; k < 4; ++k)
        if (name == faceColorNames[k]) {
            if (!v.isInt32())
                return false;
            SetColor(k, TColor(v.i));
            return true;
        }
    if (name == "Shininess" && v.isNumber()) {
        SetShininess(float(v.number()));
        return true;
    }
    return false;
}

// ---------------- TVexlTexture ----------------

TVexlTexture::TVexlTexture(TVexlChangeSink *onTextureChange) : sink_(onTextureChange) {}

void TVexlTexture::fire()
{
    if (sink_)
        sink_->Changed(this);
}

void TVexlTexture::SetAngle(float v) { setField(angle_, v); }
void TVexlTexture::SetEnvironment(TVexlTextureEnv v) { setField(env_, v); }
void TVexlTexture::SetMagFilter(TVexlTextureMagFilter v) { setField(mag_, v); }
void TVexlTexture::SetMinFilter(TVexlTextureMinFilter v) { setField(min_, v); }
void TVexlTexture::SetWrapS(TVexlTextureWrap v) { setField(wrapS_, v); }
void TVexlTexture::SetWrapT(TVexlTextureWrap v) { setField(wrapT_, v); }
void TVexlTexture::SetTilingS(float v) { setField(tilingS_, v); }
void TVexlTexture::SetTilingT(float v) { setField(tilingT_, v); }
void TVexlTexture::SetOffsetS(float v) { setField(offsetS_, v); }
void TVexlTexture::SetOffsetT(float v) { setField(offsetT_, v); }

void TVexlTexture::SetImage(const QImage &picture)
{
    image_ = picture;
    LoadImage();
}

// Rebuilds the texel block from the picture and then notifies. A null picture frees the block and
// sets both sizes to 0, which makes Bind do nothing.
void TVexlTexture::LoadImage()
{
    if (image_.isNull()) {
        block_.clear();
        block_.shrink_to_fit();
        width_ = height_ = 0;
        fire();
        return;
    }
    const int H = powerOfTwoUpTo1024(image_.height());
    const int W = powerOfTwoUpTo1024(image_.width());
    // Both sides are stretched separately to powers of two, so a 300 by 200 picture becomes 512 by
    // 256. Texture coordinates still run from 0 to 1, so the change of shape does not show in the
    // mapping.
    QImage bitmap = image_.scaled(W, H, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    if (bitmap.isNull())
        throw VexlError("Cannot draw the texture picture");
    // Four bytes per texel: 512 by 256 takes 524288 bytes. The fourth byte is only padding, as
    // Bind asks GL for three components and alpha is dropped.
    block_.resize(std::size_t(W) * H * 4);
    unsigned char *out = block_.data();
    for (int y = H - 1; y >= 0; --y) { // bottom row first, as GL counts rows
        const QRgb *row = reinterpret_cast<const QRgb *>(bitmap.constScanLine(y));
        for (int x = 0; x < W; ++x) {
            *out++ = qRed(row[x]);
            *out++ = qGreen(row[x]);
            *out++ = qBlue(row[x]);
            *out++ = 0;
        }
    }
    width_ = W;
    height_ = H;
    fire();
}

// Sets the texture parameters, uploads the texels and loads the texture matrix. The upload happens
// each time this runs, so its cost grows with the picture size.
void TVexlTexture::Bind()
{
    if (IsEmpty() || block_.empty())
        return;
    static const GLint minFilters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                       GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    static const GLint wraps[] = {GL_REPEAT, GL_CLAMP, GL_CLAMP_TO_EDGE};
    static const GLint envs[] = {GL_MODULATE, GL_REPLACE, GL_DECAL, GL_BLEND};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_ == TVexlTextureMagFilter::mafNearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilters[int(min_)]);
    // Relies on the enumerators being ordered with the two plain filters first. The mipmap filters
    // need a full set of levels, without which GL treats the texture as incomplete.
    usedMipmaps_ = int(min_) >= int(TVexlTextureMinFilter::mifNearestMipmapNearest);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wraps[int(wrapS_)]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wraps[int(wrapT_)]);
    const GLfloat envColor[4] = {1, 1, 1, 1};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envs[int(env_)]);
    if (usedMipmaps_)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, block_.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, block_.data());
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Tiling, rotation and offset act about the texture's centre.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Read from the last call upwards: a coordinate is shifted by the offset and to the centre,
    // scaled, rotated and moved back. With tiling 2 and no offset or angle, s = 0 becomes -0.5 and
    // s = 1 becomes 1.5, so the picture repeats twice. A tiling of 0 maps the whole surface to one
    // texture coordinate along that axis.
    glTranslated(0.5, 0.5, 0);
    glRotated(angle_, 0, 0, 1);
    glScaled(tilingS_, tilingT_, 1);
    glTranslated(-offsetS_ - 0.5, -offsetT_ - 0.5, 0);
    // Drawing code that follows expects matrix calls to act on the modelview matrix, so the mode
    // is put back here and in Unbind.
    glMatrixMode(GL_MODELVIEW);
}

// Clears the texture matrix as well as the enable flag, so that tiling and rotation do not leak
// into whatever is textured next.
void TVexlTexture::Unbind()
{
    if (IsEmpty())
        return;
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Takes over the settings and the picture but keeps its own sink. The texel block is not copied;
// LoadImage builds it again from the picture. Either way the sink is notified once, after the
// fields are in place.
void TVexlTexture::Assign(const TVexlTexture &src)
{
    angle_ = src.angle_;
    env_ = src.env_;
    mag_ = src.mag_;
    min_ = src.min_;
    wrapS_ = src.wrapS_;
    wrapT_ = src.wrapT_;
    tilingS_ = src.tilingS_;
    tilingT_ = src.tilingT_;
    offsetS_ = src.offsetS_;
    offsetT_ = src.offsetT_;
    block_.clear();
    width_ = height_ = 0;
    image_ = src.image_;
    if (!image_.isNull()) {
        LoadImage(); // fires as well
        return;
    }
    fire();
}

QImage TVexlTexture::DecodeImage(const std::string &bytes)
{
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64); // megabytes
    // The size is asked for before decoding, so an oversized picture is turned away without its
    // pixels being read. A format that cannot tell its size in advance is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxImageSide || size.height() > MaxImageSide)
        return {};
    return reader.read();
}

void TVexlTexture::WriteProps(VexlPropWriter w) const
{
    if (angle_ != 0)
        w.Double("Angle", angle_);
    if (env_ != TVexlTextureEnv::teModulate)
        w.Ident("Environment", envNames[int(env_)]);
    // The picture is saved as it was given, not as the scaled texel block, so saving and loading
    // again does not add another round of scaling.
    if (!image_.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image_.save(&buffer, "PNG");
        w.Bytes("Image", std::string(png.constData(), std::size_t(png.size())));
    }
    if (mag_ != TVexlTextureMagFilter::mafLinear)
        w.Ident("MagFilter", magNames[int(mag_)]);
    if (min_ != TVexlTextureMinFilter::mifLinear)
        w.Ident("MinFilter", minNames[int(min_)]);
    if (wrapS_ != TVexlTextureWrap::twRepeat)
        w.Ident("WrapS", wrapNames[int(wrapS_)]);
    if (wrapT_ != TVexlTextureWrap::twRepeat)
        w.Ident("WrapT", wrapNames[int(wrapT_)]);
    // Tilings are left out when they are 0, and not when they equal the value a new texture starts
    // with. TVexlMaterial::ReadProp resets them for that reason.
    if (tilingS_ != 0)
        w.Double("TilingS", tilingS_);
    if (tilingT_ != 0)
        w.Double("TilingT", tilingT_);
    if (offsetS_ != 0)
        w.Double("OffsetS", offsetS_);
    if (offsetT_ != 0)
        w.Double("OffsetT", offsetT_);
}

bool TVexlTexture::ReadProp(std::string_view name, const VexlValue &v)
{
    struct FloatField
    {
        const char *name;
        void (TVexlTexture::*set)(float);
    };
    // Maps each numeric property to its setter, so a new float property needs just one more row
    // here and a matching line in WriteProps.
    static const FloatField floats[] = {{"Angle", &TVexlTexture::SetAngle},     {"TilingS", &TVexlTexture::SetTilingS},
                                        {"TilingT", &TVexlTexture::SetTilingT}, {"OffsetS", &TVexlTexture::SetOffsetS},
                                        {"OffsetT", &TVexlTexture::SetOffsetT}};
    for (const FloatField &f : floats)
        if (name == f.name) {
            if (!v.isNumber())
                return false;
            (this->*f.set)(float(v.number()));
            return true;
        }
    if (name == "Image") {
        if (v.kind != VexlValue::Kind::Bytes)
            return false;
        QImage img = DecodeImage(v.s);
        if (img.isNull())
            return false; // undecodable or too large: skipped
        SetImage(img);
        return true;
    }
    if (name == "Environment") {
        TVexlTextureEnv e;
        if (!readEnum(v, envNames, 4, e))
            return false;
        SetEnvironment(e);
        return true;
    }
    if (name == "MagFilter") {
        TVexlTextureMagFilter e;
        if (!readEnum(v, magNames, 2, e))
            return false;
        SetMagFilter(e);
        return true;
    }
    if (name == "MinFilter") {
        TVexlTextureMinFilter e;
        if (!readEnum(v, minNames, 6, e))
            return false;
        SetMinFilter(e);
        return true;
    }
    if (name == "WrapS" || name == "WrapT") {
        TVexlTextureWrap e;
        if (!readEnum(v, wrapNames, 3, e))
            return false;
        name == "WrapS" ? SetWrapS(e) : SetWrapT(e);
        return true;
    }
    return false;
}

// ---------------- TVexlMaterial ----------------

TVexlMaterial::TVexlMaterial(TVexlChangeSink *sink) : sink_(sink), back_(GL_BACK, sink), front_(GL_FRONT, sink) {}

// Creates the texture on first use. Calling this merely to look at a texture therefore leaves the
// material with one, which is why the other methods test texture_ instead.
TVexlTexture &TVexlMaterial::Texture()
{
    if (!texture_)
        texture_ = std::make_unique<TVexlTexture>(sink_);
    return *texture_;
}

void TVexlMaterial::SetTransparency(float v)
{
    // An unchanged value returns early. Otherwise each face notifies the sink, so one change
    // produces two notifications.
    if (v == transparency_)
        return;
    transparency_ = v;
    front_.SetTransparency(v);
    back_.SetTransparency(v);
}

void TVexlMaterial::Apply(GLenum Face)
{
    // GL_FRONT applies only the front, GL_BACK only the back, and another value such as
    // GL_FRONT_AND_BACK applies both.
    if (Face != GL_BACK)
        front_.Apply();
    if (Face != GL_FRONT)
        back_.Apply();
    if (texture_)
        texture_->Bind();
}

void TVexlMaterial::Restore()
{
    front_.Restore();
    back_.Restore();
    if (texture_)
        texture_->Unbind();
}

// The target ends up with a texture exactly when the source has one. Copying a texture notifies
// the sink, whereas faces, transparency and the removal of a texture do so silently.
void TVexlMaterial::Assign(const TVexlMaterial &src)
{
    back_.Assign(src.back_);
    front_.Assign(src.front_);
    if (src.texture_)
        Texture().Assign(*src.texture_);
    else
        texture_.reset();
    transparency_ = src.transparency_;
}

void TVexlMaterial::WriteProps(VexlPropWriter w) const
{
    back_.WriteProps(w.Sub("BackFace"));
    front_.WriteProps(w.Sub("FrontFace"));
    if (texture_)
        texture_->WriteProps(w.Sub("Texture"));
    if (transparency_ != 0)
        w.Double("Transparency", transparency_);
}

bool TVexlMaterial::ReadProp(std::string_view name, const VexlValue &v)
{
    // On a match the prefix is taken off name, so the nested object sees just its own property
    // name.
    if (TakePrefix(name, "BackFace"))
        return back_.ReadProp(name, v);
    if (TakePrefix(name, "FrontFace"))
        return front_.ReadProp(name, v);
    if (TakePrefix(name, "Texture")) {
        // The reset belongs to creation only. Repeating it for later texture properties would wipe
        // out a tiling that had just been read.
        if (!texture_) {
            Texture().ResetTiling(); // absent tilings read back as 0, as for a texture reset before reading
        }
        return texture_->ReadProp(name, v);
    }
    if (name == "Transparency" && v.isNumber()) {
        SetTransparency(float(v.number()));
        return true;
    }
    return false;
}

// ---------------- library ----------------

TVexlMaterialCI::TVexlMaterialCI() : material_(this) {}

// Receives changes from the faces and texture of material_, whose sink is this item, and forwards
// them to the collection.
void TVexlMaterialCI::Changed(TVexlPersistent *) { NotifyCollection(); }

void TVexlMaterialCI::SetIdent(const std::string &v)
{
    // Setting the same name again causes no notification.
    if (ident_ == v)
        return;
    ident_ = v;
    NotifyCollection();
}

void TVexlMaterialCI::WriteProps(VexlPropWriter w) const
{
    material_.WriteProps(w.Sub("Material"));
    if (!ident_.empty())
        w.String("Ident", ident_);
}

bool TVexlMaterialCI::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TakePrefix(name, "Material"))
        return material_.ReadProp(name, v);
    if (name == "Ident" && v.kind == VexlValue::Kind::String) {
        SetIdent(v.s);
        return true;
    }
    return false;
}

// The collection is given a factory, so it can create items of the right type itself.
TVexlMaterialLibrary::TVexlMaterialLibrary(TVexlComponent *AOwner)
    : TVexlComponent(AOwner), materials_([] { return std::make_unique<TVexlMaterialCI>(); })
{
}

// ---------------- fog ----------------

void TVexlFog::Apply()
{
    // Fog is switched off explicitly because GL keeps its state from one drawing to the next.
    if (!enabled_) {
        glDisable(GL_FOG);
        return;
    }
    // Indexed by the mode's enum value, so the order must match the enumerators. Start and end
    // matter to linear fog and density to the exponential modes; setting them all avoids a case
    // for each mode.
    static const GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
    glFogi(GL_FOG_MODE, modes[int(mode_)]);
    glFogf(GL_FOG_START, float(start_));
    glFogf(GL_FOG_END, float(end_));
    glFogf(GL_FOG_DENSITY, float(density_));
    float rgb[3];
    ColorToFloats(color_, rgb);
    const GLfloat c[4] = {rgb[0], rgb[1], rgb[2], 0};
    glFogfv(GL_FOG_COLOR, c);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glEnable(GL_FOG);
}

} // namespace vexl
