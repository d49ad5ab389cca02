#pragma once
// The viewer's main window: a drawing of the plot with the kit's bars, the
// File menu (open, exports, colour legend, exit) and About.
#include "platform/cad/cadkit.h"
#include "viewer2d/plotter.h"

#include <QMainWindow>
#include <QStringList>

class QAction;

namespace pelvane {
class AboutBox;
}

namespace pelvane::viewer2d {

class ColourLegend;

class SkelmarWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *Caption = "Skelmar v1.7 (Beta)";

    // arguments: the command line without the program name.
    explicit SkelmarWindow(const QStringList &arguments, QWidget *parent = nullptr);
    ~SkelmarWindow() override;

    cad::DrawingKit &kit() { return *m_kit; }
    cad::Document &document() { return m_kit->document(); }
    const PlotState &plotState() const { return m_state; }
    bool latheMode() const { return m_latheMode; }
    QString commandLineFile() const { return m_cmdLineFile; }
    ColourLegend *colourLegend() const { return m_legend; }
    AboutBox *aboutBox() const { return m_about; }

    // The menu commands.
    void mnuOpenClick();
    // Plots a file with the rules of the mode the viewer was started in; errors go
    // to the default error box. Returns whether the plot ran to the end.
    bool plotit(const QString &file);

protected:
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void firstActivation();
    void buildMenus();
    // The drawing redrawn, zoomed to its extents and given the keyboard.
    void showWholePlot();

    cad::DrawingKit *m_kit;
    PlotState m_state;
    QStringList m_arguments;
    bool m_latheMode = false;
    bool m_activated = false;
    QString m_cmdLineFile;
    QString m_dialogFile, m_dialogFilter, m_dialogDir;
    ColourLegend *m_legend;
    AboutBox *m_about;
};

// The command line read the viewer's way: the arguments joined by single blanks
// and trimmed; a last argument "/L" (exact case) asks for the lathe plot and is
// taken off the name.
struct CommandLine {
    QString file;
    bool lathe = false;
};
CommandLine readCommandLine(const QStringList &arguments);

// An open-dialog filter in the "Text|patterns|..." form as Qt filters; patterns
// match either case.
QStringList qtFilters(const QString &pipeFilter);

} // namespace pelvane::viewer2d
