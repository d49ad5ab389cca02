/*
 * Builds the viewer's main window and passes data between its parts. A file name goes from the
 * dialog, the command line or the rapid-moves button to LoadFile, whose converter feeds a path
 * sink bound to the scene; the DXF export reads the records of that same sink. Which of the two
 * sinks is used is settled when the window is made and holds for its life. The scene has to exist
 * before the panel gets its camera, and the destructor takes the parts down in a fixed order. The
 * caption shows an imported file's name until the window is activated afresh.
 */
#include "viewer3d/frmbp.h"

#include "platform/app/guardedapplication.h"
#include "platform/settings/formsettings.h"
#include "viewer3d/aboutbox.h"
#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlscene.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

namespace pelvane::viewer3d {

using vexl::TVexlMouseMode;

namespace {
// Shared by the whole process and copied into sceneShapes_ by the constructor, so a change does
// not touch windows that already exist.
bool drawWithSceneShapes = false;
// The converters take file names as byte strings, so the name is put into the encoding Qt uses for
// local files.
std::string localName(const QString &path) { return QFile::encodeName(path).toStdString(); }
} // namespace

void TFrmBP::SetDrawWithSceneShapes(bool on) { drawWithSceneShapes = on; }

TFrmBP::TFrmBP(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), sceneShapes_(drawWithSceneShapes), arguments_(arguments)
{
    setObjectName(QStringLiteral("FrmBP"));
    setWindowTitle(QString::fromLatin1(Caption));
    resize(562, 496);
    // Centred first, so that this is the starting position when restore() runs at the end of the
    // constructor.
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Has to come before the panel and the converters are set up: they use camera_, scene_ and the
    // bound sink.
    buildScene();

    VexlPanel1 = new vexl::TVexlPanel(this);
    VexlPanel1->setObjectName(QStringLiteral("VexlPanel1"));
    VexlPanel1->SetOptions(vexl::goDepthTest | vexl::goTwoSidedLightModel | vexl::goLighting);
    vexl::TVexlFog &fog = VexlPanel1->Fog();
    fog.SetColor(0xC9A085);
    fog.SetFogStart(18);
    fog.SetFogEnd(30);
    fog.SetDensity(0.07);
    fog.SetMode(vexl::TFogMode::fmLinear);
    fog.SetEnabled(false);
    VexlPanel1->PanelControl().MouseLeft = TVexlMouseMode::mmOrbit;
    VexlPanel1->PanelControl().MouseRight = TVexlMouseMode::mmTruck;
    VexlPanel1->PanelControl().MouseWheel = TVexlMouseMode::mmFOV;
    VexlPanel1->SetCamera(camera_);
    setCentralWidget(VexlPanel1);
    clock_ = std::make_unique<vexl::TVexlAnimationClock>(scene_.get());
    clock_->AddPanel(VexlPanel1);

    buildToolBar();

    // The cast gives both branches the common type PathSink *, which the conditional operator
    // needs.
    RS274DConverter1.Root = sceneShapes_ ? static_cast<PathSink *>(&shapeSink_) : &sink_;
    RS274DConverter1.DoDump = false;
    RS274DConverter1.StopOnErrors = false;
    RS274DConverter1.ShowQuickMove = true;
    RS274DConverter1.ClearBeforRead = true;
    // Points at the record vector of the sink chosen above, so an export needs no hand-over after
    // a load. sceneShapes_ must therefore not change from here on.
    DXFConverter1.Root = &Records();
    DXFConverter1.WriteVPORTInfo = false;

    AboutBox = new TAboutBox(this);

    // Only the placement is kept between runs.
    settings_ = std::make_unique<FormSettings>(this, QStringLiteral("FrmBP"), QStringLiteral("Pelvane"),
                                               QStringLiteral("Quorlin"), FormSettings::Placement);
    settings_->restore();
}

TFrmBP::~TFrmBP()
{
    // The settings go first, while the window they were given is still whole. The clock was made
    // with a plain pointer to the scene and so goes before it. The panel is a child widget that Qt
    // deletes only after this body, when the scene is gone, hence the camera is taken from it
    // here.
    settings_.reset();
    clock_.reset();
    // The panel leaves the scene while the scene still stands.
    VexlPanel1->SetCamera(nullptr);
    scene_.reset();
}

// Light, camera and root are plain pointers that this class never deletes; they are hung into the
// scene and must not be used once scene_ is reset.
void TFrmBP::buildScene()
{
    scene_ = std::make_unique<vexl::TVexlScene>();
    scene_->SetName("Scene");
    scene_->SetAnimation(true);
    scene_->SetSceneAmbientColor(vexl::clBlack);
    scene_->SetReflections(true);
    scene_->SetAccumShadows(true);

    light_ = new vexl::TVexlLight;
    light_->SetName("Light");
    light_->Position().SetPoint(100, 70, 100);
    light_->SetCutoff(180);
    light_->SetParentComponent(scene_.get());

    camera_ = new vexl::TVexlCamera;
    camera_->SetName("Camera");
    camera_->XForm().Rotate().SetZ(180);
    camera_->Position().SetPoint(25, 25, 25);
    camera_->Up().SetPoint(0, 0, 1);
    camera_->SetFOVY(30);
    camera_->SetNearClipPlane(1);
    camera_->SetFarClipPlane(10000);
    camera_->SetOrthographic(true);
    camera_->SetParentComponent(scene_.get());

    // Root holds the tool path of the loaded file and is what the export writes.
    root_ = new vexl::TVexlObject;
    root_->SetName("Root");
    root_->SetParentComponent(scene_.get());
    // In this mode no TPathDrawing is made, so path_ stays null and Path() returns null.
    if (sceneShapes_) {
        shapeSink_.bind(root_);
        return;
    }
    path_ = new TPathDrawing;
    path_->SetParentComponent(root_);
    sink_.bind(root_, path_);
}

// Stores the camera mode as an int property that TruckSBClick reads back, so one handler serves
// the whole group. A button with mmNone, the reset button, is a plain push button that cannot stay
// down. ToolBar1 must already exist.
QToolButton *TFrmBP::speedButton(const char *name, const char *glyph, const char *hint, TVexlMouseMode mode)
{
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(glyph));
    b->setToolTip(QString::fromLatin1(hint));
    b->setFixedSize(25, 24);
    b->setCheckable(mode != TVexlMouseMode::mmNone);
    b->setProperty("mouseMode", int(mode));
    connect(b, &QToolButton::clicked, this, [this, b] { TruckSBClick(b); });
    ToolBar1->addWidget(b);
    return b;
}

void TFrmBP::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(29);
    // The main window's context menu offers this action; hidden, it gives the user no way to put
    // the tool bar away.
    ToolBar1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    TruckSB = speedButton("TruckSB", "\u2725", "Truck Camera", TVexlMouseMode::mmTruck);
    PanSB = speedButton("PanSB", "\u21c4", "Pan Camera", TVexlMouseMode::mmPan);
    OrbitSB = speedButton("OrbitSB", "\u21bb", "Orbit Camera", TVexlMouseMode::mmOrbit);
    RollSB = speedButton("RollSB", "\u27f2", "Roll Camera", TVexlMouseMode::mmRoll);
    ToolBar1->addSeparator();
    DollySB = speedButton("DollySB", "\u21d5", "Dolly Camera", TVexlMouseMode::mmDolly);
    FOVSB = speedButton("FOVSB", "\u2922", "Field-of-View", TVexlMouseMode::mmFOV);
    ResetSB = speedButton("ResetSB", "\u2302", "Reset Camera", TVexlMouseMode::mmNone);
    ToolBar1->addSeparator();
    // Agrees with the mmOrbit the constructor gave the left mouse button. setChecked does not emit
    // clicked, so TruckSBClick does not run here.
    OrbitSB->setChecked(true);

    auto button = [this](const char *name, const char *caption, void (TFrmBP::*handler)()) {
        auto *b = new QPushButton(QString::fromLatin1(caption), ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedHeight(24);
        b->setAutoDefault(false);
        // Reached by the Tab key but not focused by a click, so using a command leaves the
        // keyboard focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, handler);
        ToolBar1->addWidget(b);
        return b;
    };
    ButGcode = button("ButGcode", "Import &G-code", &TFrmBP::ButGcodeClick);
    ExportButton = button("ExportButton", "Export &DXF", &TFrmBP::ExportButtonClick);
    RapidButton = button("RapidButton", "&Hide Rapid Moves", &TFrmBP::RapidButtonClick);
    ButAbt = button("ButAbt", "&About", &TFrmBP::ButAbtClick);
}

void TFrmBP::TruckSBClick(QToolButton *sender)
{
    // One group in which all buttons may be up: a button that went down raises
    // the others; the mode follows the last click even when it left its button up.
    if (sender == ResetSB) {
        // Leaves the mode and the pressed button as they are; only the camera changes, and the
        // panel is repainted at once to show it.
        camera_->Reset();
        VexlPanel1->Paint();
        return;
    }
    // Qt toggles a checkable button before it emits clicked, so this is the new state. With Orbit
    // down, a click on Pan raises Orbit and sets pan; a second click on Pan lifts it, and the mode
    // is still pan.
    if (sender->isChecked())
        for (QToolButton *b : {TruckSB, PanSB, OrbitSB, RollSB, DollySB, FOVSB})
            if (b != sender)
                b->setChecked(false);
    VexlPanel1->PanelControl().MouseLeft = TVexlMouseMode(sender->property("mouseMode").toInt());
}

// Changes neither the caption nor currentFile_, which is left to the callers, and lets a failure
// of the converter pass through to them.
void TFrmBP::LoadFile(const QString &fileName)
{
    RS274DConverter1.FileName = localName(fileName);
    RS274DConverter1.LoadFromFile();
}

// Must be called in pairs around exec(). The flag covers activations while the dialog is up; the
// 300 ms cover the one that may arrive after exec() has returned.
void TFrmBP::runningDialog(bool open)
{
    dialogOpen_ = open;
    if (!open)
        ignoreActivation_ = QDeadlineTimer(300);
}

void TFrmBP::ButGcodeClick()
{
    QFileDialog dlg(this, QStringLiteral("Select the G-code file to backplot"), QStringLiteral("data"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // Programs from other systems are often named in capitals.
    dlg.setFilter(dlg.filter() | QDir::CaseSensitive);
    // Each extension is listed in small and in capital letters because the filter above makes the
    // matching case-sensitive.
    dlg.setNameFilters({QStringLiteral("G-code files (*.dnc *.DNC *.nc* *.NC* *.pro *.PRO *.t* *.T*)"),
                        QStringLiteral("All Files (*)")});
    runningDialog(true);
    const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    runningDialog(false);
    if (!ok)
        return;
    const QString file = dlg.selectedFiles().constFirst();
    // Loaded before the caption and currentFile_ are set, so when reading throws, both still name
    // the earlier file.
    LoadFile(file);
    setWindowTitle(QString::fromLatin1(Caption) + QStringLiteral(" -[") + QFileInfo(file).fileName() +
                   QStringLiteral("]"));
    currentFile_ = file;
}

void TFrmBP::ExportButtonClick()
{
    QFileDialog dlg(this, QStringLiteral("Export as DXF"), QStringLiteral("data"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters({QStringLiteral("DXF files (*.dxf)")});
    // A name typed without an extension gets one: "part" becomes "part.dxf".
    dlg.setDefaultSuffix(QStringLiteral("dxf"));
    dlg.setSizeGripEnabled(true);
    runningDialog(true);
    const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    runningDialog(false);
    if (!ok)
        return;
    DXFConverter1.FileName = localName(dlg.selectedFiles().constFirst());
    DXFConverter1.SaveToFile();
}

void TFrmBP::RapidButtonClick()
{
    // The label itself is the state. The first caption, "&Hide Rapid Moves", has a mnemonic mark
    // that the later ones lack, so the test is against the "Show" text, which is set only here.
    // Rewording a label means changing the test too.
    if (RapidButton->text() != QLatin1String("Show Rapid Moves")) {
        RS274DConverter1.ShowQuickMove = false;
        RapidButton->setText(QStringLiteral("Show Rapid Moves"));
    } else {
        RS274DConverter1.ShowQuickMove = true;
        RapidButton->setText(QStringLiteral("Hide Rapid Moves"));
    }
    // The switch belongs to the converter and takes effect on reading, so the file is read again,
    // after the switch is set.
    LoadFile(currentFile_);
}

void TFrmBP::ButAbtClick()
{
    runningDialog(true);
    AboutBox->exec();
    runningDialog(false);
}

// Drops the file name from the caption when the user comes back from another window.
void TFrmBP::FormActivate() { setWindowTitle(QString::fromLatin1(Caption)); }

// The arguments "my" and "part.nc" give "my part.nc"; no arguments give an empty string.
QString TFrmBP::commandLineFile(const QStringList &arguments) { return arguments.join(QLatin1Char(' ')).trimmed(); }

void TFrmBP::FormShow()
{
    // Linux hands over the arguments split and unquoted; joined again they give
    // back a name with blanks. The caption is left as it is.
    currentFile_ = commandLineFile(arguments_);
    // currentFile_ keeps the name even when it is not an existing file; just the loading is
    // skipped.
    if (!currentFile_.isEmpty() && QFileInfo(currentFile_).isFile())
        LoadFile(currentFile_);
}

void TFrmBP::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        // Set before FormShow runs, so the command line's file is tried once, even if reading
        // fails or the window is hidden and shown again.
        shown_ = true;
        runGuarded([this] { FormShow(); }); // a failed read shows its message; the window stays

    }
}

void TFrmBP::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event on losing activation as well, so isActiveWindow() picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !dialogOpen_ &&
        ignoreActivation_.hasExpired())
        FormActivate();
}

} // namespace pelvane::viewer3d
