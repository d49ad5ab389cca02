#pragma once
// The 3D viewer's main window: a tool bar of camera modes and commands over one
// panel that shows the scene of the loaded G-code file.
#include "viewer3d/dxfconverter.h"
#include "viewer3d/pathdrawing.h"
#include "viewer3d/rs274dconverter.h"
#include "viewer3d/shapesink.h"
#include "viewer3d/vexlpanel.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QStringList>
#include <memory>

class QPushButton;
class QToolBar;
class QToolButton;

namespace vexl {
class TVexlCamera;
class TVexlLight;
class TVexlScene;
} // namespace vexl

namespace pelvane {
class FormSettings;
}

namespace pelvane::viewer3d {

class TAboutBox;

class TFrmBP : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *Caption = "Quorlin v1.3f";

    // arguments: the command line after the program (joined by blanks they name the file to load).
    explicit TFrmBP(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TFrmBP() override;

    void LoadFile(const QString &fileName);
    QString CurrentFile() const { return currentFile_; }

    // Handlers of the tool bar.
    void TruckSBClick(QToolButton *sender);
    void ButGcodeClick();
    void ExportButtonClick();
    void RapidButtonClick();
    void ButAbtClick();
    void FormActivate();

    // The command line's file name: the arguments joined by single blanks, trimmed.
    static QString commandLineFile(const QStringList &arguments);

    vexl::TVexlScene *Scene() const { return scene_.get(); }
    vexl::TVexlCamera *Camera() const { return camera_; }
    vexl::TVexlObject *Root() const { return root_; }
    TPathDrawing *Path() const { return path_; }
    vexl::TVexlPanel *VexlPanel1 = nullptr;
    TRS274DConverter RS274DConverter1;
    TDXFConverter DXFConverter1;
    const std::vector<PathRecord> &Records() const
    {
        return sceneShapes_ ? shapeSink_.records() : sink_.records();
    }
    // Windows made from now on draw the path as one scene shape per move instead
    // of from the path's own vertex buffers.
    static void SetDrawWithSceneShapes(bool on);

    QToolBar *ToolBar1 = nullptr;
    QToolButton *TruckSB = nullptr, *PanSB = nullptr, *OrbitSB = nullptr, *RollSB = nullptr, *DollySB = nullptr,
                *FOVSB = nullptr, *ResetSB = nullptr;
    QPushButton *ButGcode = nullptr, *ExportButton = nullptr, *RapidButton = nullptr, *ButAbt = nullptr;
    TAboutBox *AboutBox = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildScene();
    void buildToolBar();
    QToolButton *speedButton(const char *name, const char *glyph, const char *hint, vexl::TVexlMouseMode mode);
    void FormShow();
    // A dialog of our own that closes re-activates the window; that activation
    // must not reset the caption the command has just set.
    void runningDialog(bool open);

    std::unique_ptr<vexl::TVexlScene> scene_;
    vexl::TVexlLight *light_ = nullptr;
    vexl::TVexlCamera *camera_ = nullptr;
    vexl::TVexlObject *root_ = nullptr;
    TPathDrawing *path_ = nullptr;
    ScenePathSink sink_;
    SceneShapeSink shapeSink_;
    bool sceneShapes_ = false;
    std::unique_ptr<vexl::TVexlAnimationClock> clock_;
    std::unique_ptr<FormSettings> settings_;
    QStringList arguments_;
    QString currentFile_;
    bool shown_ = false;
    bool dialogOpen_ = false;
    QDeadlineTimer ignoreActivation_{0};
};

} // namespace pelvane::viewer3d
