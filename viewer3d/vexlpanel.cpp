/*
 * Shows a scene through a camera in a Qt OpenGL widget, and turns mouse drags and wheel steps into
 * camera moves or selections. A press saves the camera's state, a camera drag restores it and
 * applies the whole distance since the press, and the release puts the animation back or selects.
 * Frames come from Paint, which draws at once and sets frameFresh_ so that the next paintGL keeps
 * the picture, or from paintGL itself; both use renderFrame. RenderImage draws the scene off
 * screen for a canvas or printer, and a timer steps the scene's animation.
 */
#include "viewer3d/vexlpanel.h"

#include "viewer3d/scene/vexlcamera.h"

#include <GL/glu.h>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPrinter>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vexl {

// ---------------------------------------------------------------- context

namespace {
// The upper case makes later searches ignore case, and the closing space gives the last extension
// name the same ending as the others, which HasExtension relies on. A null from GL gives a single
// space.
std::string glString(GLenum name)
{
    const GLubyte *s = glGetString(name);
    std::string text = s ? reinterpret_cast<const char *>(s) : "";
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text + " ";
}

int glInt(GLenum name)
{
    // Two slots, because GL_MAX_VIEWPORT_DIMS writes a width and a height; only the first value is
    // returned.
    GLint v[2] = {0, 0};
    glGetIntegerv(name, v);
    return v[0];
}
} // namespace

void TVexlContext::ReadCurrent()
{
    Vendor = glString(GL_VENDOR);
    Renderer = glString(GL_RENDERER);
    Version = glString(GL_VERSION);
    Extentions = glString(GL_EXTENSIONS);
    // No pixel-format flags here: a software rasteriser names itself in the renderer string.
    const bool software = Renderer.find("LLVMPIPE") != std::string::npos ||
                          Renderer.find("SOFTPIPE") != std::string::npos ||
                          Renderer.find("SWRAST") != std::string::npos;
    // glString ends its text with a space, so a size of 1 means that GL gave no renderer name, and
    // Acceleration stays empty.
    Acceleration = Renderer.size() > 1 ? (software ? "Software" : "ICD") : "";
    MaxLights = glInt(GL_MAX_LIGHTS);
    MaxViewportSize = glInt(GL_MAX_VIEWPORT_DIMS);
    MaxClipPlanes = glInt(GL_MAX_CLIP_PLANES);
    MaxTextureSize = glInt(GL_MAX_TEXTURE_SIZE);
    // HasExtension searches Extentions, so this has to come after that string is read. Without the
    // extension one texture unit is assumed.
    MaxTextureUnits = HasExtension("GL_ARB_MULTITEXTURE") ? glInt(0x84E2 /* GL_MAX_TEXTURE_UNITS */) : 1;
    if (QOpenGLContext *ctx = QOpenGLContext::currentContext()) {
        BlendEquation = reinterpret_cast<void (*)(GLenum)>(ctx->getProcAddress("glBlendEquationEXT"));
        BlendColor = reinterpret_cast<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>(
            ctx->getProcAddress("glBlendColorEXT"));
    }
}

bool TVexlContext::HasExtension(const std::string &Name) const
{
    // Raised to the case of the stored list, so a caller may spell the name as GL does.
    std::string upper = Name;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = Extentions.find(upper);
    return at != std::string::npos && at + upper.size() < Extentions.size() && Extentions[at + upper.size()] == ' ';
}

// ---------------------------------------------------------------- panel control

TVexlMouseMode TVexlPanelControl::modeOf(TMouseButton b) const
{
    // The middle button has no mode: a drag with it still begins in MouseDown and stops the
    // animation, but MouseMove leaves the camera alone.
    switch (b) {
    case TMouseButton::mbLeft: return MouseLeft;
    case TMouseButton::mbRight: return MouseRight;
    case TMouseButton::mbMiddle: break;
    }
    return TVexlMouseMode::mmNone;
}

void TVexlPanelControl::MouseDown(TVexlPanel *Panel, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TVexlCamera *camera = Panel->Camera();
    if (!camera)
        return;
    TVexlScene *scene = camera->Scene();
    // The state before the drag is taken at its first press only, so a release
    // gives back exactly what the drag found.
    if (!dragging_)
        savedAnimation_ = scene && scene->Animation();
    dragging_ = true;
    button_ = Button;
    shift_ = Shift;
    x0_ = X;
    y0_ = Y;
    moved_ = false;
    // Zero stands for no rubber band yet; MouseUp then selects at a point instead of over a
    // rectangle.
    cornerX_ = cornerY_ = 0;
    if (scene)
        scene->SetAnimation(false);
    // MouseMove goes back to this state before it applies a drag, so it must be saved before the
    // first move.
    camera->SaveState();
}

void TVexlPanelControl::rubberBand(TVexlPanel *Panel, int X, int Y)
{
    // Up to 4 pixels on both axes still counts as a click: no band appears and the corner stays
    // unset. Once a band is shown, coming back this close leaves it at its last size.
    if (std::abs(x0_ - X) <= 4 && std::abs(y0_ - Y) < 5)
        return;
    const double r = Panel->devicePixelRatioF();
    QRubberBand *band = Panel->RubberBand();
    // Mouse positions are in device pixels and widget geometry in logical ones: at a ratio of 1.5,
    // pixel 300 becomes 200. normalized() allows for a drag upwards or to the left.
    band->setGeometry(QRect(QPoint(int(x0_ / r), int(y0_ / r)), QPoint(int(X / r), int(Y / r))).normalized());
    band->show();
    cornerX_ = X;
    cornerY_ = Y;
}

void TVexlPanelControl::truck(TVexlPanel *Panel, TVexlCamera *camera, int X, int Y)
{
    // The truck offset acts in the camera's own frame (between the look-at and
    // the inverse of the camera's transform), so the drag is measured there: the
    // view of the state at the press without that inverse, unprojected at the
    // depth of the target. The point under the mouse then follows the mouse.
    GLdouble projection[16], modelView[16];
    // MouseMove has just restored the camera, so these are the matrices of the press and not of
    // the last move.
    if (!Panel->ViewMatrices(projection, modelView))
        return;
    const int w = Panel->PixelWidth(), h = Panel->PixelHeight();

    TGLMatrixd4 view;
    std::copy(modelView, modelView + 16, view.begin());
    TGLMatrixd4 cameraFrame;
    MatrixMultiply(view, camera->GetAbsoluteMatrix(), cameraFrame);
    const GLint viewport[4] = {0, 0, w, h};
    const TGLArrayd3 target = camera->GetTarget();
    GLdouble wx, wy, depth;
    // Only the depth is used further: it places both mouse points below at the target's distance.
    if (!gluProject(target[0], target[1], target[2], cameraFrame.data(), projection, viewport, &wx, &wy, &depth))
        return;
    GLdouble a[3], b[3];
    // Mouse y runs down from the top and GL window y up from the bottom, hence h - y. Both points
    // share one depth, so their difference is a shift across the view.
    if (!gluUnProject(x0_, h - y0_, depth, cameraFrame.data(), projection, viewport, &a[0], &a[1], &a[2]) ||
        !gluUnProject(X, h - Y, depth, cameraFrame.data(), projection, viewport, &b[0], &b[1], &b[2]))
        return;
    const double k = camera->Orthographic() ? 1 : 10; // the factor Truck applies
    camera->Truck((b[0] - a[0]) / k, (b[1] - a[1]) / k, (b[2] - a[2]) / k);
}

void TVexlPanelControl::MouseMove(TVexlPanel *Panel, TShiftState, int X, int Y)
{
    if (!dragging_)
        return;
    TVexlCamera *camera = Panel->Camera();
    if (!camera)
        return;
    const TVexlMouseMode mode = modeOf(button_);
    if (mode == TVexlMouseMode::mmNone)
        return;
    if (mode == TVexlMouseMode::mmSelect) {
        rubberBand(Panel, X, Y);
        return;
    }
    // Both distances count from the press: dx0 is positive for a drag to the left, dy for a drag
    // downwards.
    const double dx0 = x0_ - X, dy = Y - y0_;
    // Without this the distances would pile up: moves to 10 and then 20 pixels from the press
    // would act as 30.
    camera->RestoreState();
    switch (mode) {
    case TVexlMouseMode::mmPan: camera->Pan(dx0 / 2, dy / 2); break;
    case TVexlMouseMode::mmTruck: truck(Panel, camera, X, Y); break;
    case TVexlMouseMode::mmOrbit: camera->Orbit(dx0 / 2, -dy / 2); break;
    case TVexlMouseMode::mmRoll: camera->Roll(dx0); break;
    // A drag over the full panel height dollies by 1 whatever the panel's size; the max keeps a
    // height of 0 from dividing.
    case TVexlMouseMode::mmDolly: camera->Dolly(dy / std::max(1, Panel->PixelHeight())); break;
    case TVexlMouseMode::mmFOV: camera->ChangeFOV(dy * 0.1); break;
    case TVexlMouseMode::mmPerspective: camera->ChangePerspective(dy * 0.001); break;
    default: break;
    }
    moved_ = true;
}

void TVexlPanelControl::MouseUp(TVexlPanel *Panel, TMouseButton, TShiftState Shift, int X, int Y)
{
    TVexlCamera *camera = Panel->Camera();
    if (!camera)
        return;
    // With two buttons down, the first release ends the drag. The second then finds no drag, and
    // neither touches the animation nor selects.
    const bool wasDragging = dragging_;
    dragging_ = false;
    if (TVexlScene *scene = camera->Scene(); scene && wasDragging) {
        scene->SetAnimation(savedAnimation_);
        savedAnimation_ = false;
    }
    if (wasDragging && modeOf(button_) == TVexlMouseMode::mmSelect) {
        Panel->MakeCurrent();
        if (BeforSelect)
            BeforSelect(Panel);
        if (TVexlScene *scene = camera->Scene()) {
            const int w = Panel->PixelWidth(), h = Panel->PixelHeight();
            // With a band, the region goes in as centre and size: a drag from (100, 50) to (200,
            // 90) in a panel 400 high gives centre (150, 330) and size 100 x 40. Without one, a 4
            // x 4 region at the release point is used.
            if (cornerX_ != 0 && cornerY_ != 0)
                scene->Select(camera, w, h, (x0_ + cornerX_) / 2, h - (y0_ + cornerY_) / 2, std::abs(x0_ - cornerX_),
                              std::abs(y0_ - cornerY_), true, Shift.shift, !Shift.ctrl && !Shift.shift);
            else
                scene->Select(camera, w, h, X, h - Y, 4, 4, true, true, !Shift.ctrl);
        }
        // Forces the Paint below, although a selection has not moved the camera.
        moved_ = true;
        if (AfterSelect)
            AfterSelect(Panel);
    }
    if (Panel->rubberBand_)
        Panel->rubberBand_->hide();
    cornerX_ = cornerY_ = 0;
    // dragging_ is already false here, so this frame is not drawn as a quick one.
    if (moved_)
        Panel->Paint();
    moved_ = false;
    Panel->unsetCursor();
}

void TVexlPanelControl::DoMouseWheel(TVexlPanel *Panel, TShiftState, int WheelDelta, QPoint)
{
    TVexlCamera *camera = Panel->Camera();
    if (!camera)
        return;
    // The modes not listed return before Paint, so the wheel then costs no frame. A usual notch is
    // 120, which rolls by -6, dollies by 0.12 or changes the field of view by 1.2.
    switch (MouseWheel) {
    case TVexlMouseMode::mmRoll: camera->Roll(WheelDelta * -0.05); break;
    case TVexlMouseMode::mmDolly: camera->Dolly(WheelDelta * 0.001); break;
    case TVexlMouseMode::mmFOV: camera->ChangeFOV(WheelDelta * 0.01); break;
    case TVexlMouseMode::mmPerspective: camera->ChangePerspective(WheelDelta * 0.0001); break;
    default: return;
    }
    Panel->Paint();
}

// ---------------------------------------------------------------- panel

// Tells the panel when its camera is freed.
class TVexlPanel::CameraWatch : public TVexlComponent
{
public:
    explicit CameraWatch(TVexlPanel *panel) : panel_(panel) {}
    TVexlScene *scene = nullptr; // the scene the camera was in when it was set

protected:
    void Notification(TVexlComponent *AComponent, TVexlOperation Operation) override
    {
        TVexlComponent::Notification(AComponent, Operation);
        // This runs while the camera is being freed, so the scene comes from the pointer kept here
        // and the camera is not asked for it. With camera_ null, later frames only clear the
        // panel.
        if (Operation == TVexlOperation::opRemove && AComponent == panel_->camera_) {
            if (scene)
                scene->RemovePanel(panel_);
            scene = nullptr;
            panel_->camera_ = nullptr;
        }
    }

private:
    TVexlPanel *panel_;
};

QSurfaceFormat TVexlPanel::PanelFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    // The drawing uses the matrix stacks, glShadeModel and other fixed-function calls, which a
    // core profile does not have.
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    return f;
}

TVexlPanel::TVexlPanel(QWidget *parent)
    : QOpenGLWidget(parent), fog_([this] { Paint(); }), watch_(new CameraWatch(this))
{
    // The format has to be set before the widget creates its context; a later change would not
    // reach it.
    setFormat(PanelFormat());
    setUpdateBehavior(QOpenGLWidget::PartialUpdate); // keeps a frame drawn outside paintGL
    setFocusPolicy(Qt::ClickFocus);
    resize(100, 100);
}

TVexlPanel::~TVexlPanel()
{
    // leaveScene works through watch_, so it has to run before the delete.
    leaveScene();
    delete watch_;
}

// Undoes the registrations made by SetCamera, using the scene remembered there, since the camera
// may have changed scenes since. camera_ keeps its value; SetCamera replaces it straight
// afterwards.
void TVexlPanel::leaveScene()
{
    if (watch_->scene)
        watch_->scene->RemovePanel(this);
    watch_->scene = nullptr;
    if (camera_)
        watch_->RemoveFreeNotification(camera_);
}

void TVexlPanel::SetCamera(TVexlCamera *Value)
{
    if (Value == camera_)
        return;
    leaveScene();
    camera_ = Value;
    if (camera_) {
        watch_->scene = camera_->Scene();
        if (watch_->scene)
            watch_->scene->AddPanel(this);
        watch_->FreeNotification(camera_);
    }
    if (isValid())
        Paint();
}

void TVexlPanel::SetOptions(TVexlOptions Value)
{
    if (Value == options_)
        return;
    options_ = Value;
    Paint();
}

void TVexlPanel::SetPanelEnabled(bool Value)
{
    if (Value == enabled_)
        return;
    enabled_ = Value;
    Paint();
}

// Rounded to the nearest device pixel: 333 logical pixels at a ratio of 1.5 are 499.5, which gives
// 500.
int TVexlPanel::PixelWidth() const { return int(std::lround(width() * devicePixelRatioF())); }
int TVexlPanel::PixelHeight() const { return int(std::lround(height() * devicePixelRatioF())); }

QRubberBand *TVexlPanel::RubberBand()
{
    // Made at first use with the panel as its Qt parent, which deletes it along with the panel.
    if (!rubberBand_)
        rubberBand_ = new QRubberBand(QRubberBand::Rectangle, this);
    return rubberBand_;
}

void TVexlPanel::MakeCurrent()
{
    if (isValid())
        makeCurrent();
}

void TVexlPanel::Paint()
{
    // A hidden panel has nothing to show; it draws when it is shown.
    // Drawn now into the panel's framebuffer; the window shows it at its next
    // composition (a repaint request of a GL widget may be put off by a frame).
    if (!isVisible() || !isValid())
        return;
    makeCurrent();
    renderFrame();
    // Tells the paintGL that update() brings about to keep this frame; otherwise the scene would
    // be rendered twice.
    frameFresh_ = true;
    update();
}

void TVexlPanel::initializeGL()
{
    context_.ReadCurrent();
    // Keeps normals at unit length under scaling transforms, which would otherwise change the
    // lighting.
    glEnable(GL_NORMALIZE);
    // Lets a surface drawn later at the same depth show over an earlier one, which the default
    // GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    applied_ = 0; // a fresh context has the GL defaults
}

void TVexlPanel::applyOptions()
{
    // applied_ holds the options last sent to the context, so an unchanged set costs no GL calls.
    // When they differ, each state below is set either on or off, so the result does not depend on
    // what was set before.
    if (options_ == applied_)
        return;
    glShadeModel(options_ & goFlatShadeModel ? GL_FLAT : GL_SMOOTH);
    if (options_ & goLighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, options_ & goTwoSidedLightModel ? 1.0f : 0.0f);
    if (options_ & goDepthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (options_ & goCullFace)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    applied_ = options_;
}

// Lets the camera load its matrices on pushed stacks, reads them back and pops, so a call between
// frames leaves both matrices as they were and the mode at model-view. With no camera or an empty
// panel it returns false and leaves the arrays unwritten.
bool TVexlPanel::ViewMatrices(double projection[16], double modelView[16])
{
    const int w = PixelWidth(), h = PixelHeight();
    if (!camera_ || w <= 0 || h <= 0)
        return false;
    MakeCurrent();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    camera_->Apply(w, h, -1);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return true;
}

void TVexlPanel::RenderScene(int Width, int Height, bool Quick)
{
    if (!camera_)
        return;
    applyOptions();
    fog_.Apply();
    if (TVexlScene *scene = camera_->Scene()) {
        // The flag is raised only around this Render call, so another panel on the same scene is
        // not drawn as moving because of a drag here.
        scene->SetInMotion(control_.Dragging());
        scene->Render(camera_, Width, Height, Quick);
        scene->SetInMotion(false);
    }
}

// A resized framebuffer no longer holds the frame that Paint drew, so paintGL has to render again.
void TVexlPanel::resizeGL(int, int) { frameFresh_ = false; }

void TVexlPanel::paintGL()
{
    if (frameFresh_) {
        frameFresh_ = false; // the frame Paint drew is still in the framebuffer
        return;
    }
    renderFrame();
}

// Needs the context to be current, which Paint and Qt's call of paintGL both see to. The three
// callbacks run even when the panel is disabled or has no scene; the frame is then just cleared to
// black.
void TVexlPanel::renderFrame()
{
    if (BeforDraw)
        BeforDraw(this);
    if (enabled_ && camera_ && camera_->Scene()) {
        RenderScene(PixelWidth(), PixelHeight(), control_.Dragging() && camera_->Scene()->QuickMouse());
    } else {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (BeforFlush)
        BeforFlush(this);
    glFlush();
    ++frames_;
    if (AfterDraw)
        AfterDraw(this);
}

QImage TVexlPanel::RenderImage(int Width, int Height, bool Quick)
{
    MakeCurrent();
    // MakeCurrent does nothing until the widget has its context, so there may be none here.
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx || Width <= 0 || Height <= 0)
        throw VexlError("RenderToCanvas: Can't set pixel format");
    QOpenGLFramebufferObjectFormat format;
    // A framebuffer object has no depth or stencil buffer unless asked for, and without a depth
    // buffer the depth test has no effect.
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject fbo(Width, Height, format);
    if (!fbo.isValid() || !fbo.bind())
        throw VexlError("RenderToCanvas: Can't set pixel format");
    // The panel's own viewport is popped again on the normal way out and in the catch, so a failed
    // render does not leave the image's size behind.
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, Width, Height);
    applied_ = 0; // applied again, as for a fresh target
    QImage image(Width, Height, QImage::Format_RGBX8888);
    try {
        RenderScene(Width, Height, Quick);
        glFlush();
        // At four bytes a pixel every row is already a multiple of 4, as in the QImage: 101 pixels
        // take 404 bytes with no padding, so one read fills the whole image.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    } catch (...) {
        glPopAttrib();
        fbo.release();
        throw;
    }
    glPopAttrib();
    fbo.release();
    // The scene clears with alpha 0; the picture is opaque.
    for (int y = 0; y < Height; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < Width; ++x)
            row[4 * x + 3] = 255;
    }
    // GL returns the bottom row first and QImage starts at the top, so the picture is flipped
    // vertically.
    return image.mirrored();
}

void TVexlPanel::RenderToCanvas(QPaintDevice *Canvas, int Width, int Height, bool Quick)
{
    // Rendered before the painter opens, so a failure throws with the canvas still untouched.
    const QImage image = RenderImage(Width, Height, Quick);
    QPainter painter(Canvas);
    painter.drawImage(0, 0, image);
}

void TVexlPanel::Print(QPrinter &Printer)
{
    Printer.setDocName(QStringLiteral("Vexl rendered image"));
    QPainter painter;
    if (!painter.begin(&Printer))
        throw VexlError("Print: Can't start the document");
    try {
        // The image gets one pixel per printer dot: a paint area of 8 x 10 inches at 300 dpi is
        // rendered at 2400 x 3000.
        const QRect page = Printer.pageLayout().paintRectPixels(Printer.resolution());
        painter.drawImage(0, 0, RenderImage(page.width(), page.height(), false));
    } catch (...) {
        // The abort comes before end(), which would otherwise finish the document with an
        // incomplete page.
        Printer.abort();
        painter.end();
        throw;
    }
    painter.end();
}

// Qt reports positions in logical pixels, while the control and the scene count device pixels:
// (10.4, 20) at a ratio of 2 gives (21, 40).
QPoint TVexlPanel::devicePoint(const QPointF &p) const
{
    const double r = devicePixelRatioF();
    return QPoint(int(std::lround(p.x() * r)), int(std::lround(p.y() * r)));
}

namespace {
TShiftState shiftOf(Qt::KeyboardModifiers m)
{
    return {bool(m & Qt::ShiftModifier), bool(m & Qt::ControlModifier), bool(m & Qt::AltModifier)};
}
TMouseButton buttonOf(Qt::MouseButton b)
{
    if (b == Qt::LeftButton)
        return TMouseButton::mbLeft;
    if (b == Qt::RightButton)
        return TMouseButton::mbRight;
    // Extra buttons count as the middle one too, so a drag with them has no mode.
    return TMouseButton::mbMiddle;
}
} // namespace

void TVexlPanel::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint p = devicePoint(event->position());
    control_.MouseDown(this, buttonOf(event->button()), shiftOf(event->modifiers()), p.x(), p.y());
    event->accept();
}

void TVexlPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = devicePoint(event->position());
    control_.MouseMove(this, shiftOf(event->modifiers()), p.x(), p.y());
    event->accept();
}

void TVexlPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = devicePoint(event->position());
    // Read first, because MouseUp clears the drag.
    const bool wasDragging = control_.Dragging();
    control_.MouseUp(this, buttonOf(event->button()), shiftOf(event->modifiers()), p.x(), p.y());
    // Frames during the drag may have drawn coarser; the still view draws in full.
    if (wasDragging)
        update();
    event->accept();
}

void TVexlPanel::wheelEvent(QWheelEvent *event)
{
    // Only vertical turning counts; a sideways wheel gives a delta of 0.
    control_.DoMouseWheel(this, shiftOf(event->modifiers()), event->angleDelta().y(),
                          devicePoint(event->position()));
    event->accept();
}

// ---------------------------------------------------------------- animation clock

TVexlAnimationClock::TVexlAnimationClock(TVexlScene *scene, QObject *parent) : QObject(parent), scene_(scene)
{
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TVexlAnimationClock::Tick);
    // The timer runs from construction onwards; Tick returns at once while the scene's animation
    // is off, so switching it needs no call here.
    timer_.start();
    clock_.start();
}

void TVexlAnimationClock::AddPanel(TVexlPanel *panel)
{
    // A panel is listed once however often it is added, so a tick does not ask it to repaint
    // twice.
    if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end())
        panels_.push_back(panel);
}

void TVexlAnimationClock::Tick()
{
    if (!scene_ || !scene_->Animation())
        return;
    // Seconds since the system started, as the animated objects expect.
    scene_->DoAction(double(clock_.msecsSinceReference()) / 1000.0);
    // A QPointer turns null when its panel is destroyed; such entries stay in the list and are
    // skipped. update() only requests a frame, so requests that come faster than the panel can
    // draw merge into one.
    for (const QPointer<TVexlPanel> &p : panels_)
        if (p)
            p->update();
}

} // namespace vexl
