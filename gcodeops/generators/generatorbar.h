#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "gcodeops/generators/controlfile.h"

class QFileDialog;
class QLineEdit;
class QWidget;
class TFrmDrill;
class TFrmDrlTip;
class TFrmTstrt;

namespace pelvane {
class EditorControl;
class LookOutBar;
}

namespace pelvane::gcodeops {

// The generator bar of the main window with the commands behind it: the control
// file in use, the plain section insertion, the tool-start and drill-start
// generators, the User Defined folder and the control-file menu commands.
// The main window creates one, puts LOBar() into its left pane and wires its
// menus and start-up to the methods below.
class GeneratorBar : public QObject
{
    Q_OBJECT
public:
    // What the main window lends the generators.
    struct Host
    {
        QWidget *window = nullptr;           // parent of the bar and the dialogs
        EditorControl *editor = nullptr;     // CMemo
        QString *controlFile = nullptr;      // the global ControlFile
        const int *language = nullptr;       // the global Language (1, 2, 3)
        int *cadMode = nullptr;              // the global CadMode; Profile Import sets it to 2
        QLineEdit *editCpth = nullptr;       // the hidden, persisted control-file path
        // The save question; false when the user wanted to save and it did not happen.
        std::function<bool()> chkSaveChanges;
        // The document is now this file: the caption name (what Save writes) and
        // the dialog name (what Reload, Print and revision records use).
        std::function<void(const QString &path)> documentIsNow;
        // Generators of their own dialogs and windows, run from the bar.
        std::function<void()> boltCircle, grid, drillPointImport, pocket, profileImport, threadMill;
    };

    explicit GeneratorBar(Host host, QObject *parent = nullptr);
    ~GeneratorBar() override;

    LookOutBar *LOBar() const { return m_bar; }
    TFrmTstrt *FrmTstrt() const { return m_tstrt; }
    TFrmDrill *FrmDrill() const { return m_drill; }
    TFrmDrlTip *FrmDrlTip() const { return m_tip; }
    QFileDialog *CntrDlg() const { return m_cntrDlg; }
    const std::array<QString, kUserSectionCount> &UserSections() const { return m_userSections; }

    enum Folder { ProgFolder = 0, ToolFolder = 1, DrillFolder = 2, MillFolder = 3, UDFolder = 4 };

    // --- Start-up (first activation of the main window) ---
    // ControlFile from EditCpth when that names an existing file, then ChkUserDefined.
    void startUp();

    // --- The control file ---
    void CheckPostSet(); // no control file chosen: "Default.P" in the program folder
    void ImportSection(const QString &key); // throws FileError when the file cannot be read
    void ChkUserDefined();
    void ClearUDS();
    void ImportUserSection(const QString &caption);

    // --- Bar ---
    void LOBarItemClick(int item); // by the bar's active folder and the item's position

    // --- Plain generators ---
    void ProgStrt();
    void ProgStop();
    void ProgEnd();
    void ToolEnd();
    void DrillEnd();
    void MillStrt();
    void CWRad();
    void CCWRad();
    void Boss();

    // --- Generators with a dialog ---
    void ToolStrt();
    void DrillStrt();

    // --- Menus ---
    void MnuControlPathClick(); // Options > Control File
    // Edit > Edit Control File: loads the control file into the editor. Returns the
    // file the document now is (also reported through Host::documentIsNow), or
    // nullopt when nothing was loaded and the document is unchanged.
    std::optional<QString> MnuEditControlFileClick();

private:
    QString controlFile() const { return *m_host.controlFile; }
    void insertPlain(const char *key) { ImportSection(QString::fromLatin1(key)); }
    // The section of key, filled from a dialog's values, inserted at the caret;
    // nothing without a control file, an empty block without the section. Throws
    // FileError when the file cannot be read.
    void insertFilled(const char *key, const std::function<QStringList(const QStringList &)> &fill);
    // CntrDlg; the chosen file becomes the control file. False when none was chosen.
    bool pickControlFile();

    Host m_host;
    QString m_ownControlFile; // stands in when the host lends no ControlFile
    LookOutBar *m_bar;
    TFrmTstrt *m_tstrt;
    TFrmDrlTip *m_tip;
    TFrmDrill *m_drill;
    QFileDialog *m_cntrDlg;
    std::array<QString, kUserSectionCount> m_userSections;
};

} // namespace pelvane::gcodeops
