/*
 * Turns clicks in a side bar into G-code from the control file, placed at the editor's caret, or
 * into calls of the host's own generators. A click goes through LOBarItemClick to a method that
 * inserts a section as it is, or first shows a dialog and fills the section with its values. The
 * path of the control file is shared with the host through a pointer, and CheckPostSet replaces an
 * empty path with the default before the file is read. Choosing another file rescans it, so the
 * User Defined folder and the captions behind it follow the file in use.
 */
#include "gcodeops/generators/generatorbar.h"
#include "gcodeops/generators/drill.h"
#include "gcodeops/generators/drltip.h"
#include "gcodeops/generators/generatorimages.h"
#include "gcodeops/generators/sectioninsert.h"
#include "gcodeops/generators/templatefill.h"
#include "gcodeops/generators/tstrt.h"
#include "platform/app/programfolder.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"
#include "platform/lookout/lookoutbar.h"

#include <QFileDialog>
#include <QLineEdit>

namespace pelvane::gcodeops {

namespace {

constexpr int kUserIcon = 16;

struct BarItem
{
    int folder;
    const char *name;
    const char *caption;
    int icon;
};

// The order within a folder is part of the logic: LOBarItemClick tells items apart by position
// only. "Boss" is the fifth Mill entry and so arrives there as item 4; moving or inserting a row
// means changing the matching case numbers.
constexpr BarItem kItems[] = {
    {GeneratorBar::ProgFolder, "ProgStart", "Start", 0},
    {GeneratorBar::ProgFolder, "ProgStop", "Stop", 2},
    {GeneratorBar::ProgFolder, "ProgEnd", "End", 17},
    {GeneratorBar::ToolFolder, "ToolStart", "Start", 0},
    {GeneratorBar::ToolFolder, "ToolEnd", "End", 17},
    {GeneratorBar::DrillFolder, "DrillStart", "Start", 0},
    {GeneratorBar::DrillFolder, "DrillPointImport", "Point Import", 3},
    {GeneratorBar::DrillFolder, "DrillBC", "Bolt-Circle", 4},
    {GeneratorBar::DrillFolder, "DrillGrid", "Grid", 5},
    {GeneratorBar::DrillFolder, "DrillEnd", "End", 17},
    {GeneratorBar::MillFolder, "MillStart", "Start", 0},
    {GeneratorBar::MillFolder, "CWRad", "CW Radius", 7},
    {GeneratorBar::MillFolder, "CCWRad", "CCW Radius", 6},
    {GeneratorBar::MillFolder, "Pocket", "Pocket", 8},
    {GeneratorBar::MillFolder, "Boss", "Boss", 9},
    {GeneratorBar::MillFolder, "MillProfileImport", "Profile Import", 3},
    {GeneratorBar::MillFolder, "ThreadMill", "Thread Mill", 10},
};

// The host's generators are optional, and calling an empty std::function would throw; here an
// unset one simply does nothing.
void run(const std::function<void()> &f)
{
    if (f)
        f();
}

} // namespace

GeneratorBar::GeneratorBar(Host host, QObject *parent) : QObject(parent), m_host(std::move(host))
{
    // With this fallback the pointer is never null afterwards, so the other methods use it without
    // a test. A pointer given by the host must stay valid as long as the bar does.
    if (!m_host.controlFile)
        m_host.controlFile = &m_ownControlFile;

    m_bar = new LookOutBar(m_host.window);
    m_bar->setObjectName("LOBar");
    m_bar->setImages(generatorImages());
    m_bar->addFolder("Program", "ProgFolder");
    m_bar->addFolder("Tool", "ToolFolder");
    m_bar->addFolder("Drill", "DrillFolder");
    m_bar->addFolder("Mill", "MillFolder");
    m_bar->addFolder("User Defined", "UDFolder");
    for (const BarItem &item : kItems)
        m_bar->addItem(item.folder, item.caption, item.icon, item.name);
    m_bar->setActiveFolder(ProgFolder);
    connect(m_bar, &LookOutBar::itemClicked, this, [this](int, int item) { LOBarItemClick(item); });

    m_tstrt = new TFrmTstrt(m_host.window);
    // Created before the Drill dialog, which receives this pointer in its constructor and keeps
    // it.
    m_tip = new TFrmDrlTip(m_host.window);
    m_drill = new TFrmDrill(m_tip, m_host.window);

    m_cntrDlg = new QFileDialog(m_host.window);
    m_cntrDlg->setObjectName("CntrDlg");
    m_cntrDlg->setOption(QFileDialog::DontUseNativeDialog); // the same dialog everywhere, "*.P" and "*.p" alike
    m_cntrDlg->setNameFilter(QStringLiteral("Control  Files   (*.P *.p)"));
    m_cntrDlg->setDefaultSuffix(QStringLiteral("p"));
    m_cntrDlg->setFileMode(QFileDialog::ExistingFile);
    m_cntrDlg->setAcceptMode(QFileDialog::AcceptOpen);
    m_cntrDlg->setOption(QFileDialog::ReadOnly);
    m_cntrDlg->setWindowTitle(QStringLiteral("Select a Control File to Edit"));

    // A fresh data folder gets the shipped default control file.
    ensureDefaultFile(QStringLiteral("Default.P"));
}

GeneratorBar::~GeneratorBar() = default;

// --- Start-up ---

void GeneratorBar::startUp()
{
    // The path in the edit field counts only if its file exists; otherwise the current path stays.
    // This comes before the scan, so that the user sections are read from the chosen file.
    if (m_host.editCpth && controlFileExists(m_host.editCpth->text()))
        *m_host.controlFile = m_host.editCpth->text();
    ChkUserDefined();
}

// --- The control file ---

void GeneratorBar::CheckPostSet()
{
    *m_host.controlFile = controlFileOrDefault(controlFile(), programFolder());
}

void GeneratorBar::ImportSection(const QString &key)
{
    // Must come first, since controlFile() in the next call may still be empty before it.
    CheckPostSet();
    importSection(*m_host.editor, controlFile(), key);
}

void GeneratorBar::ClearUDS()
{
    // Removing item 0 moves the others up, so the loop repeats until removeItem reports that
    // nothing was left.
    while (m_bar->removeItem(UDFolder, 0)) {
    }
}

void GeneratorBar::ChkUserDefined()
{
    CheckPostSet();
    // A missing file returns before the folder is cleared, so the items shown so far remain.
    if (!controlFileExists(controlFile()))
        return;
    ClearUDS();
    try {
        // The whole scan finishes before the first insertion, so a file that fails to read leaves
        // the cleared folder empty rather than half filled.
        const UserSectionScan scan = scanUserSections(readFileBytes(controlFile()));
        for (int i = 0; i < scan.items.size(); ++i)
            m_bar->insertItem(UDFolder, i, scan.items[i], kUserIcon);
        // Entries the scan did not reach keep the caption they had.
        for (int i = 0; i < kUserSectionCount; ++i)
            if (scan.found[i])
                m_userSections[i] = scan.sections[i];
    } catch (const std::exception &) {
        // An unreadable control file leaves the folder as far as it got.
    }
}

void GeneratorBar::ImportUserSection(const QString &caption)
{
    // Sections are matched by caption because positions in the folder can differ from section
    // numbers: if 6000 has a blank caption it adds no item, and item 0 belongs to 6001. The first
    // equal caption wins, and a caption without a match inserts nothing.
    for (int i = 0; i < kUserSectionCount; ++i) {
        if (m_userSections[i] != caption)
            continue;
        try {
            ImportSection(userSectionKey(i));
        } catch (const std::exception &) {
            // A user section that cannot be read ends quietly.
        }
        return;
    }
}

// --- Bar ---

void GeneratorBar::LOBarItemClick(int item)
{
    // The item number is a position within the active folder, so the folder has to be chosen
    // first. Numbers without a case fall through to the return and do nothing.
    switch (m_bar->activeFolder()) {
    case ProgFolder:
        switch (item) {
        case 0: return ProgStrt();
        case 1: return ProgStop();
        case 2: return ProgEnd();
        }
        return;
    case ToolFolder:
        switch (item) {
        case 0: return ToolStrt();
        case 1: return ToolEnd();
        }
        return;
    case DrillFolder:
        switch (item) {
        case 0: return DrillStrt();
        case 1: return run(m_host.drillPointImport);
        case 2: return run(m_host.boltCircle);
        case 3: return run(m_host.grid);
        case 4: return DrillEnd();
        }
        return;
    case MillFolder:
        switch (item) {
        case 0: return MillStrt();
        case 1: return CWRad();
        case 2: return CCWRad();
        case 3: return run(m_host.pocket);
        case 4: return Boss();
        case 5:
            // Set before the import starts, so that the import already finds the new mode; a host
            // without this variable is allowed.
            if (m_host.cadMode)
                *m_host.cadMode = 2;
            return run(m_host.profileImport);
        case 6: return run(m_host.threadMill);
        }
        return;
    case UDFolder:
        // The range is tested before the caption is fetched.
        if (item >= 0 && item < m_bar->itemCount(UDFolder))
            ImportUserSection(m_bar->itemCaption(UDFolder, item));
        return;
    }
}

// --- Plain generators ---

void GeneratorBar::ProgStrt() { insertPlain(keys::ProgramStart); }
void GeneratorBar::ProgStop() { insertPlain(keys::ProgramStop); }
void GeneratorBar::ProgEnd() { insertPlain(keys::ProgramEnd); }
void GeneratorBar::ToolEnd() { insertPlain(keys::ToolEnd); }
void GeneratorBar::DrillEnd() { insertPlain(keys::DrillEnd); }
void GeneratorBar::MillStrt() { insertPlain(keys::MillStart); }
void GeneratorBar::CWRad() { insertPlain(keys::CWRadius); }
void GeneratorBar::CCWRad() { insertPlain(keys::CCWRadius); }
void GeneratorBar::Boss() { insertPlain(keys::Boss); }

// --- Generators with a dialog ---

void GeneratorBar::insertFilled(const char *key, const std::function<QStringList(const QStringList &)> &fill)
{
    // Settles the path before readSection uses it.
    CheckPostSet();
    const SectionRead read = readSection(controlFile(), QString::fromLatin1(key));
    // A missing file leaves the editor alone, while a file without the section inserts an empty
    // list and fill is not called. fill runs before this method returns, which is why callers may
    // capture their local input by reference.
    if (read.fileExists)
        insertAtCaret(*m_host.editor, read.found ? fill(read.body) : QStringList());
}

void GeneratorBar::ToolStrt()
{
    // Cancelling ends here, before the control file or the editor is touched.
    if (m_tstrt->exec() != QDialog::Accepted)
        return;
    const ToolStartInput in = m_tstrt->values();
    insertFilled(keys::ToolStart, [&in](const QStringList &body) { return fillToolStart(body, in); });
}

void GeneratorBar::DrillStrt()
{
    if (m_drill->exec() != QDialog::Accepted)
        return;
    // Has to run before values(), which copies the field texts; the other way round the block
    // would get numbers without their points.
    m_drill->appendPoints();
    const DrillInput in = m_drill->values();
    const int location = m_drill->drillLocation();
    // An unreadable file throws here, so no hole positions follow a missing cycle.
    insertFilled(keys::DrillStart, [&in](const QStringList &body) { return fillDrillStart(body, in); });
    // Runs after the cycle has been inserted, so the hole positions come after it. Manual entry,
    // and -1 for no selection, take the default branch and leave the positions to the user.
    switch (location) {
    case TFrmDrill::BoltCircle: return run(m_host.boltCircle);
    case TFrmDrill::Grid: return run(m_host.grid);
    case TFrmDrill::ImportFromFile: return run(m_host.drillPointImport);
    default: return;
    }
}

// --- Menus ---

bool GeneratorBar::pickControlFile()
{
    // Cancelling keeps the current path, and the false result lets the caller tell that nothing
    // was chosen.
    if (m_cntrDlg->exec() != QDialog::Accepted || m_cntrDlg->selectedFiles().isEmpty())
        return false;
    *m_host.controlFile = m_cntrDlg->selectedFiles().constFirst();
    return true;
}

void GeneratorBar::MnuControlPathClick()
{
    // A host without a language setting counts as language 1; only 2 gives the German title.
    const int language = m_host.language ? *m_host.language : 1;
    m_cntrDlg->setWindowTitle(language == 2 ? QString::fromUtf8("Wähle die Steuerungsdatei zum Anwenden")
                                            : QStringLiteral("Select the Control File to Use"));
    if (!pickControlFile())
        return;
    // startUp takes its path from this same field, so the field has to show the new choice.
    if (m_host.editCpth)
        m_host.editCpth->setText(controlFile());
    // Rescans at once, so that the User Defined folder shows the captions of the newly chosen
    // file.
    ChkUserDefined();
}

std::optional<QString> GeneratorBar::MnuEditControlFileClick()
{
    CheckPostSet();
    // The result of the picker is not needed: after a cancel the path still names a missing file,
    // and the second existence test below ends the method.
    if (!controlFileExists(controlFile()))
        pickControlFile();
    const QString path = controlFile();
    if (!controlFileExists(path))
        return std::nullopt;
    // Read before anything is touched: an unreadable file leaves the program as it was.
    const QByteArray bytes = readFileBytes(path);
    // A host without this callback is treated as having agreed. The question comes last before
    // loading, so the user is not asked about saving when there is no file to open.
    if (m_host.chkSaveChanges && !m_host.chkSaveChanges())
        return std::nullopt; // the program's changes could not be saved: keep it
    m_host.editor->loadBytes(bytes);
    // The text now equals the file on disk, so it starts out unmodified; the flag is cleared after
    // the load because it describes the new text.
    m_host.editor->setModified(false);
    // From here on Save, Reload and Print act on the control file.
    if (m_host.documentIsNow)
        m_host.documentIsNow(path);
    // A returned path means the editor now holds that file. Each nullopt above is returned before
    // loadBytes, so in those cases the program text was not replaced.
    return path;
}

} // namespace pelvane::gcodeops
