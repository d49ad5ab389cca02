/*
 * Runs the viewer's window from start to close. The constructor restores the stored placement and
 * dialog settings, sets up the drawing and builds the menus; the command line waits until the
 * window is first activated or shown. A file named there or picked in the open dialog goes through
 * plotit, which hands the shared m_state to the plotter and then zooms to the result. Closing
 * writes the settings back. The plot mode is read once, from the command line, and holds for files
 * opened later too.
 */
#include "viewer2d/mainwindow.h"

#include "platform/app/guardedapplication.h"
#include "platform/about/aboutbox.h"
#include "viewer2d/colourlegend.h"
#include "viewer2d/viewersettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace pelvane::viewer2d {

namespace {
// Serves as both the object name and the settings group; under another text the stored placement
// and dialog values would no longer be found.
const char *const WindowKey = "Frmbp";
const char *const OpenFilter = "G-code Files       (*.T*;*.NC*;*.PRO)|*.T*;*.NC*;*.PRO|All Files|*.*";

QIcon programIcon()
{
    // A small plotted path on a dark ground.
    QPixmap pm(32, 32);
    pm.fill(QColor(20, 20, 40));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(4, 26, 14, 26);
    p.setPen(QPen(Qt::red, 2));
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle, starting at
    // the right-hand end near (26, 17), where the last line begins.
    p.drawArc(QRect(8, 8, 18, 18), 0, 180 * 16);
    p.setPen(QPen(QColor(0, 200, 0), 2));
    p.drawLine(26, 17, 28, 28);
    return QIcon(pm);
}

AboutTexts skelmarAbout()
{
    // The texts are matched to AboutTexts by position, so their order matters.
    return {QStringLiteral("Product Name : Skelmar"), QStringLiteral("Version :1.7 (BETA)"), QStringLiteral("Tarnwell Software"),
            QStringLiteral("https://tarnwell-software.example/skelmar"),
            QStringLiteral("Free to use and to pass on."),
            QStringLiteral("Skelmar plots the tool path of a G-code program in two dimensions: milling programs in X and Y, "
                           "lathe programs in Z and X. Rapid moves are shown as points, feed moves as lines and arcs, each "
                           "tool in its own colour (see the colour legend). The plot can be exported as DXF or HPGL. "
                           "Start Skelmar with a file name to plot it at once; add /L for a lathe program. The plot shows "
                           "what the program says, not what a machine control will do with it: check every program on the "
                           "machine with care before cutting.")};
}
} // namespace

// Joining lets a name with blanks arrive unquoted: "my", "part.nc", "/L" becomes "my part.nc /L",
// loses its last two characters and is trimmed to "my part.nc" with lathe set. "/L" alone gives an
// empty name but still sets lathe.
CommandLine readCommandLine(const QStringList &arguments)
{
    CommandLine c;
    c.file = arguments.join(QLatin1Char(' ')).trimmed();
    if (!arguments.isEmpty() && arguments.last() == QLatin1String("/L")) {
        c.lathe = true;
        c.file.chop(2);
        c.file = c.file.trimmed();
    }
    return c;
}

QStringList qtFilters(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts come in pairs of text and patterns; a last text without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*"); // "*.*" would hide names without a dot
            patterns << p;
            // Both case forms are added because matching may be case-sensitive: "*.NC*" also
            // yields "*.nc*".
            if (p.toLower() != p) patterns << p.toLower();
            if (p.toUpper() != p) patterns << p.toUpper();
        }
        patterns.removeDuplicates();
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

SkelmarWindow::SkelmarWindow(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_arguments(arguments)
{
    setObjectName(QString::fromLatin1(WindowKey));
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(programIcon());
    setGeometry(loadPlacement(QString::fromLatin1(WindowKey), QRect(209, 156, 533, 388)));
    const OpenDialogSettings od = loadOpenDialog(QString::fromLatin1(WindowKey), {QString(), QString::fromLatin1(OpenFilter), QString()});
    m_dialogFile = od.fileName;
    // A stored but empty filter counts as a value when loaded, so it is replaced here; qtFilters
    // would make no entries from it.
    m_dialogFilter = od.filter.isEmpty() ? QString::fromLatin1(OpenFilter) : od.filter;
    m_dialogDir = od.initialDir;

    // The drawing: every added entity takes the colour of the tool in use.
    m_kit = new cad::DrawingKit(this);
    cad::Document &doc = m_kit->document();
    // The handler keeps pointers to the document and to m_state and reads the tool count at each
    // added entity, so a tool change colours only what is added after it.
    colourByTool(doc, m_state);
    addToolBar(m_kit->createToolBar({cad::Cmd::ZoomExtents, cad::Cmd::ZoomWindow, cad::Cmd::ZoomIn, cad::Cmd::ZoomOut,
                                     cad::Cmd::ZoomPrevious, cad::Cmd::Pan, 0, cad::Cmd::Print},
                                    this));
    setCentralWidget(m_kit->view());
    doc.clear();
    doc.putInt(cad::DocProp::ReadOnly, 0, 1);
    for (int p : {cad::DocProp::GridShown, cad::DocProp::GridSnap, cad::DocProp::OrthoMode, cad::DocProp::AxesShown,
                  cad::DocProp::PageShown})
        doc.putInt(p, 0, 0);
    setStatusBar(m_kit->createStatusBar(this));
    showWholePlot();

    buildMenus();
    m_legend = new ColourLegend(this);
    m_about = new AboutBox(this);
    m_about->setProgramIcon(programIcon());
    m_about->setTexts(skelmarAbout());
}

SkelmarWindow::~SkelmarWindow() = default;

void SkelmarWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *open = file->addAction(QStringLiteral("&Open"), this, [this] { mnuOpenClick(); });
    open->setObjectName(QStringLiteral("MnuOpen"));
    QMenu *exportMenu = file->addMenu(QStringLiteral("Export"));
    QAction *dxf = exportMenu->addAction(QStringLiteral("&DXF"), this, [this] { m_kit->execute(cad::Cmd::ExportDxf); });
    dxf->setObjectName(QStringLiteral("MnuDXF"));
    QAction *bmp = exportMenu->addAction(QStringLiteral("&BMP"), this, [this] { m_kit->execute(cad::Cmd::ExportRaster); });
    bmp->setObjectName(QStringLiteral("MnuBMP"));
    bmp->setVisible(false);
    QAction *plt = exportMenu->addAction(QStringLiteral("&PLT"), this, [this] { m_kit->execute(cad::Cmd::ExportHpgl); });
    plt->setObjectName(QStringLiteral("MnuPLT"));
    QAction *legend = file->addAction(QStringLiteral("&Color Legend"), this, [this] { m_legend->exec(); });
    legend->setObjectName(QStringLiteral("MnuColorLegend"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    exit->setObjectName(QStringLiteral("Exit1"));
    QAction *props = menuBar()->addAction(QStringLiteral("Ent. Prop"), this, [this] { m_kit->execute(cad::Cmd::EntityProperties); });
    props->setObjectName(QStringLiteral("EntProp1"));
    props->setVisible(false);
    QAction *about = menuBar()->addAction(QStringLiteral("&About"), this, [this] { m_about->exec(); });
    about->setObjectName(QStringLiteral("MnuAbout"));
}

void SkelmarWindow::showWholePlot()
{
    m_kit->update();
    m_kit->zoom(cad::ZoomCode::Extents);
    m_kit->setFocus();
}

bool SkelmarWindow::plotit(const QString &file)
{
    // An exception from plotFile skips showWholePlot as well, and the title names the file only
    // after a complete plot. The tool count is not reset here; that is left to the caller.
    const bool done = runGuarded([&] {
        plotFile(file, m_latheMode ? PlotMode::Lathe : PlotMode::Mill, m_kit->document(), m_state);
        showWholePlot();
    });
    if (done) setWindowTitle(QStringLiteral("Skelmar v1.7-(Beta) [") + file + QLatin1Char(']'));
    return done;
}

void SkelmarWindow::mnuOpenClick()
{
    QFileDialog dlg(this, QStringLiteral("Select the file to Backplot"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ReadOnly);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(qtFilters(m_dialogFilter));
    if (!m_dialogDir.isEmpty())
        dlg.setDirectory(m_dialogDir);
    else if (!m_dialogFile.isEmpty())
        dlg.setDirectory(QFileInfo(m_dialogFile).absolutePath());
    // Cancelling leaves before anything is changed, so the current plot, tool count and remembered
    // paths stay.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const QString file = dlg.selectedFiles().constFirst();
    m_dialogFile = file;
    m_dialogDir = QFileInfo(file).absolutePath();
    // Must come before plotting, since the count picks the colours. If the last program ended at
    // 5, the new one would otherwise start in aqua instead of white.
    m_state.toolChangeCount = 0;
    plotit(file);
}

void SkelmarWindow::firstActivation()
{
    if (m_activated) return;
    // Set before any work: an error box shown by plotit can take the activation away and give it
    // back, which would otherwise start the plot a second time.
    m_activated = true;
    const CommandLine c = readCommandLine(m_arguments);
    m_cmdLineFile = c.file;
    m_latheMode = c.lathe;
    // A missing file or a directory leaves the drawing empty without an error; the lathe mode read
    // above is kept all the same.
    if (m_cmdLineFile.isEmpty() || !QFileInfo(m_cmdLineFile).isFile()) return;
    plotit(m_cmdLineFile);
}

void SkelmarWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // ActivationChange is also sent when the window loses activation, hence the second test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) firstActivation();
}

void SkelmarWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Without a window manager no activation may come; the first show stands in.
    if (!m_activated) QTimer::singleShot(0, this, [this] { firstActivation(); });
}

void SkelmarWindow::closeEvent(QCloseEvent *e)
{
    // normalGeometry() gives the size and place outside the maximised or full-screen state, so the
    // next start does not take a maximised size for the normal one.
    savePlacement(QString::fromLatin1(WindowKey), normalGeometry());
    // The filter is saved in its pipe form, the form qtFilters reads. As the built-in text is
    // saved too, a stored filter then takes precedence over OpenFilter at later starts.
    saveOpenDialog(QString::fromLatin1(WindowKey), {m_dialogFile, m_dialogFilter, m_dialogDir});
    QMainWindow::closeEvent(e);
}

} // namespace pelvane::viewer2d
