#pragma once
// The window control that shows a scene: an OpenGL panel that draws its camera's
// scene on every paint, renders into images and printer pages, and turns mouse
// drags and wheel steps into camera navigation and picking.
#include "viewer3d/scene/vexlbase.h"
#include "viewer3d/scene/vexlmaterial.h"
#include "viewer3d/scene/vexlscene.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPointer>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QPaintDevice;
class QPrinter;
class QRubberBand;

namespace vexl {

class TVexlCamera;
class TVexlPanel;

enum TVexlOption : int {
    goFlatShadeModel = 1,
    goDepthTest = 2,
    goTwoSidedLightModel = 4,
    goCullFace = 8,
    goLighting = 16,
};
using TVexlOptions = int; // a set of TVexlOption bits
inline constexpr TVexlOptions DefaultPanelOptions = goDepthTest | goTwoSidedLightModel | goCullFace | goLighting;

enum class TVexlMouseMode { mmNone, mmSelect, mmPan, mmTruck, mmOrbit, mmRoll, mmDolly, mmFOV, mmPerspective };

// What the GL context of a panel reports about itself, read when it is made.
struct TVexlContext
{
    std::string Acceleration; // "Software" for a software renderer, else "ICD"
    std::string Vendor, Renderer, Version, Extentions; // upper-cased, each ending in one blank
    int MaxLights = 0, MaxViewportSize = 0, MaxClipPlanes = 0, MaxTextureSize = 0, MaxTextureUnits = 1;
    void (*BlendEquation)(GLenum) = nullptr; // "glBlendEquationEXT"
    void (*BlendColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr; // fetched, never called

    // Reads the strings and limits of the current context.
    void ReadCurrent();
    // True when the upper-cased name occurs in Extentions followed by a blank.
    bool HasExtension(const std::string &Name) const;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
struct TShiftState
{
    bool shift = false, ctrl = false, alt = false;
};

// Turns mouse input on a panel into camera navigation and picking.
class TVexlPanelControl
{
public:
    TVexlMouseMode MouseLeft = TVexlMouseMode::mmNone;
    TVexlMouseMode MouseRight = TVexlMouseMode::mmNone;
    TVexlMouseMode MouseWheel = TVexlMouseMode::mmNone;
    std::function<void(TVexlPanel *)> BeforSelect, AfterSelect;

    // Positions are in device pixels, origin at the top left of the panel.
    void MouseDown(TVexlPanel *Panel, TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TVexlPanel *Panel, TShiftState Shift, int X, int Y);
    void MouseUp(TVexlPanel *Panel, TMouseButton Button, TShiftState Shift, int X, int Y);
    void DoMouseWheel(TVexlPanel *Panel, TShiftState Shift, int WheelDelta, QPoint MousePos);

    bool Dragging() const { return dragging_; }

private:
    TVexlMouseMode modeOf(TMouseButton b) const;
    void truck(TVexlPanel *Panel, TVexlCamera *camera, int X, int Y);
    void rubberBand(TVexlPanel *Panel, int X, int Y);

    bool dragging_ = false;
    TMouseButton button_ = TMouseButton::mbLeft;
    TShiftState shift_;
    int x0_ = 0, y0_ = 0;
    int cornerX_ = 0, cornerY_ = 0; // (0, 0): no rubber band
    bool moved_ = false;
    bool savedAnimation_ = false; // the scene's animation before the drag
};

class TVexlPanel : public QOpenGLWidget, public TVexlScenePanel
{
    Q_OBJECT
public:
    explicit TVexlPanel(QWidget *parent = nullptr);
    ~TVexlPanel() override;

    // The surface every panel asks for: compatibility profile, depth 24, stencil 8,
    // double buffered RGBA.
    static QSurfaceFormat PanelFormat();

    const TVexlContext &Context() const { return context_; }
    TVexlCamera *Camera() const { return camera_; }
    void SetCamera(TVexlCamera *Value);
    TVexlFog &Fog() { return fog_; }
    TVexlOptions Options() const { return options_; }
    void SetOptions(TVexlOptions Value);
    void SetPanelEnabled(bool Value);
    TVexlPanelControl &PanelControl() { return control_; }

    std::function<void(TVexlPanel *)> BeforDraw, BeforFlush, AfterDraw;

    void MakeCurrent();
    // The projection and model-view matrices the camera gives at the panel's
    // pixel size (column-major), with this panel's context made current and the
    // GL's own matrices left as they were; false without a camera or a size.
    bool ViewMatrices(double projection[16], double modelView[16]);
    void Paint(); // draws a frame now
    void Repaint() override { Paint(); }
    virtual void RenderScene(int Width, int Height, bool Quick);
    // Renders the scene off the screen at Width x Height and draws the picture
    // onto the device's top left corner.
    virtual void RenderToCanvas(QPaintDevice *Canvas, int Width, int Height, bool Quick);
    virtual void Print(QPrinter &Printer);
    // The frame as RenderToCanvas makes it.
    QImage RenderImage(int Width, int Height, bool Quick);

    // Size in device pixels (what GL sees).
    int PixelWidth() const;
    int PixelHeight() const;
    // Frames drawn so far (tests and benchmarks).
    long FrameCount() const { return frames_; }
    QRubberBand *RubberBand();

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class TVexlPanelControl;
    class CameraWatch;
    void applyOptions();
    void renderFrame();
    QPoint devicePoint(const QPointF &p) const;
    void leaveScene();

    TVexlContext context_;
    TVexlCamera *camera_ = nullptr;
    TVexlFog fog_;
    TVexlOptions options_ = DefaultPanelOptions;
    TVexlOptions applied_ = 0; // matches the GL defaults of a fresh context
    bool enabled_ = true;
    TVexlPanelControl control_;
    CameraWatch *watch_;
    QRubberBand *rubberBand_ = nullptr;
    long frames_ = 0;
    bool frameFresh_ = false; // Paint drew the framebuffer's frame after the last composition
};

// The 40 ms animation clock of a scene: while the scene's Animation is on it
// sends the time down the tree and repaints the panels, so changes of the tree
// show at the next tick.
class TVexlAnimationClock : public QObject
{
    Q_OBJECT
public:
    explicit TVexlAnimationClock(TVexlScene *scene, QObject *parent = nullptr);
    void AddPanel(TVexlPanel *panel);
    void Tick();
    static constexpr int IntervalMs = 40;

private:
    TVexlScene *scene_;
    std::vector<QPointer<TVexlPanel>> panels_;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace vexl
