// Starting the other programs of the tool set, and the help file.
#include "shell/frmvantry.h"

#include "platform/app/programfolder.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSplitter>
#include <QUrl>

namespace {
const char *const kSkelmar = "skelmar";
const char *const kQuorlin = "quorlin";
const char *const kBrisklet = "brisklet";

// False for a missing file as well as for one that may not be run.
bool besideUs(const char *program)
{
    return QFileInfo(pelvane::siblingProgramFolder() + program).isExecutable();
}
} // namespace

// Only reveals entries, relying on their Hidden start state in the menu table. MnuPlugins is a
// menu, yet it is fetched through menuItem, so its action has to be registered under that name
// too.
void TFrmVantry::ChkPlugins()
{
    if (besideUs(kSkelmar)) {
        menuItem("Mnu2DBackplot")->setVisible(true);
        menuItem("MnuPlugins")->setVisible(true);
    }
    if (besideUs(kQuorlin)) {
        menuItem("Mnu3DBackplot")->setVisible(true);
        menuItem("MnuPlugins")->setVisible(true);
    }
    if (besideUs(kBrisklet))
        menuItem("MnuBrisklet")->setVisible(true);
}

bool TFrmVantry::runSiblingAndWait(const QString &program)
{
    QProcess viewer;
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(pelvane::siblingProgramFolder() + program, QStringList());
    if (!viewer.waitForStarted(5000))
        return false;
    // The user works in the viewer until it ends; this window only repaints.
    while (!viewer.waitForFinished(30))
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Tells that the program ran, not that it succeeded: its exit code is not looked at.
    return true;
}

void TFrmVantry::Mnu2DBackplotClick() { runSiblingAndWait(kSkelmar); }
void TFrmVantry::Mnu3DBackplotClick() { runSiblingAndWait(kQuorlin); }

void TFrmVantry::MnuBriskletClick()
{
    const int barWidth = m_split1->sizes().value(0);
    int w = (width() - barWidth) / 2;
    if (w < 300)
        w = 300;
    // Has to come before the arguments are built, since LEFT uses the new width. With a window
    // 1200 wide and a bar of 200, w is 500, the window shrinks to 700 and Brisklet starts at x() +
    // 700, 500 wide.
    resize(barWidth + w, height());
    const QStringList args = {"TOP",    QString::number(y()),      "LEFT",  QString::number(x() + width()),
                              "HEIGHT", QString::number(height()), "WIDTH", QString::number(w)};
    // Detached, so Brisklet runs beside this window and may outlive it, unlike the viewers that
    // are waited for.
    QProcess::startDetached(pelvane::siblingProgramFolder() + kBrisklet, args);
}

void TFrmVantry::MnuContentsClick()
{
    const QString folder = pelvane::programFolder();
    QString path = folder + "pv_help.chm";
    // The .chm file wins over the .hlp file; when neither exists, path holds the .hlp name and the
    // message shows that one.
    if (!QFileInfo::exists(path)) {
        path = folder + "pv_help.hlp";
        if (!QFileInfo::exists(path)) {
            const QString site =
                QSettings().value("Help/DownloadSite", "https://www.pelvane-mill.example/downloads").toString();
            QMessageBox::information(this, "Help File Missing",
                                     "The File :\n" + path + "\nwas not found, Please download from " + site + ".");
            return;
        }
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::information(this, windowTitle(), "Unable to open help file.");
}
