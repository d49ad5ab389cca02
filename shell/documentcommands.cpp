// The main window's file commands and the document steps other parts use.
#include "shell/frmvantry.h"

#include "platform/app/guardedapplication.h"
#include "platform/app/textfile.h"
#include "shell/documentnames.h"
#include "shell/globmod.h"
#include "platform/settings/recentfiles.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>

using namespace Globmod;

// Counts from 1, so the first name filter gives 1. A selected filter that is not in the list gives
// indexOf's -1 and so 0, for which withFilterExtension adds no extension.
int TFrmVantry::filterIndex(const QFileDialog *dlg)
{
    return int(dlg->nameFilters().indexOf(dlg->selectedNameFilter())) + 1;
}

QString TFrmVantry::chosenFile(const QFileDialog *dlg)
{
    const QStringList files = dlg->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// m_dialogName is the path that FlOpen, Reload and Print work on. It is kept apart from
// m_documentName, the file Save writes, and the two can differ, for example after Insert File.
void TFrmVantry::setDialogName(const QString &name)
{
    m_dialogName = name;
    m_openDialog->selectFile(name);
}

void TFrmVantry::setDocumentName(const QString &name)
{
    m_documentName = name;
    setWindowTitle(docnames::caption(AppTitle, name));
}

void TFrmVantry::showDocumentMenus()
{
    for (const char *name : {"MnuSave", "MnuSaveAs", "MnuProgram", "N5"})
        menuItem(name)->setVisible(true);
}

void TFrmVantry::CMemoChange()
{
    showDocumentMenus();
    menuItem("MnuEdit")->setVisible(true);
    menuItem("MnuSearch")->setVisible(true);
    const bool canUndo = m_memo->canUndo();
    menuItem("MnuUndo")->setEnabled(canUndo);
    menuItem("PopUndo")->setEnabled(canUndo);
    menuItem("MnuRedo")->setEnabled(m_memo->canRedo());
}

void TFrmVantry::addRecentFile(const QString &path) { m_settings.recentFiles()->add(path); }

QStringList TFrmVantry::recentFiles() const { return m_settings.recentFiles()->files(); }

// --- Document steps ---

bool TFrmVantry::ChkSaveChanges()
{
    if (!confirmSave(false))
        return false; // asked to save, nothing saved: keep the text and the flag
    // Also reached when the answer was No: the flag is cleared so that the changes just given up
    // are not asked about again.
    m_memo->setModified(false);
    return true;
}

bool TFrmVantry::loadIntoEditor(const QString &name)
{
    try {
        m_memo->loadFile(name);
        return true;
    } catch (const pelvane::FileError &) {
        reportOpenFailure(name);
        return false;
    }
}

void TFrmVantry::reportOpenFailure(const QString &name)
{
    QMessageBox::critical(this, AppTitle.isEmpty() ? kAppTitle : AppTitle, "Unable To Open " + name);
}

// Loads m_dialogName, so setDialogName must come first. False covers both a refused kind, which
// empties the editor, and an unreadable file, which leaves it alone; openDocument calls
// isRefusedKind again to tell them apart.
bool TFrmVantry::FlOpen()
{
    const QString name = m_dialogName;
    if (docnames::isRefusedKind(name)) {
        m_memo->clear();
        QMessageBox::warning(this, "Pelvane", "Editing: " + name + " With Pelvane is Not Allowed");
        return false;
    }
    // The trial open comes before the load so that a missing or unreadable file, or a folder, is
    // caught while the old text is still there.
    QFile probe(name);
    if (QFileInfo(name).isDir() || !probe.open(QIODevice::ReadOnly)) {
        reportOpenFailure(name); // the editor stays as it was
        return false;
    }
    probe.close();
    if (!(QFileInfo(name).permissions() & QFileDevice::WriteOwner))
        QMessageBox::warning(this, "Pelvane", "Warning: " + name + " is Read Only, Changes Not Allowed");
    return loadIntoEditor(name);
}

void TFrmVantry::ImportData(const QString &path)
{
    // Reading comes before beginUndoStep, so an error here leaves the text untouched and no undo
    // step open.
    const QByteArray bytes = pelvane::readFileBytes(path); // errors reach the default error box
    const QStringList lines = pelvane::splitLines(bytes.constData(), bytes.size());
    int n = m_memo->caretLine();
    n = std::min(n, m_memo->lineCount());
    m_memo->beginUndoStep();
    for (const QString &line : lines)
        m_memo->insertLine(n++, line);
    m_memo->endUndoStep();
    m_memo->setCaretLine(n);
    m_memo->setModified(true);
}

bool TFrmVantry::writeDocument(const QString &path)
{
    try {
        m_memo->saveFile(path);
        return true;
    } catch (const pelvane::FileError &e) {
        pelvane::GuardedApplication::reportError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// --- Commands ---

void TFrmVantry::MnuNewClick()
{
    if (!ChkSaveChanges())
        return;
    m_memo->clear();
    m_memo->clearUndo();
    setWindowTitle(docnames::untitledCaption(AppTitle));
    // An empty name makes the next Save ask for a file; m_dialogName keeps its path.
    m_documentName.clear();
    m_memo->setModified(false);
}

// Does not ask about unsaved changes; the menu commands call confirmSave first. A refused kind
// also returns true, with an emptied editor and no document name.
bool TFrmVantry::openDocument(const QString &path)
{
    setDialogName(path);
    const bool loaded = FlOpen();
    if (!loaded && !docnames::isRefusedKind(path))
        return false; // unreadable: the editor stays as it was
    setWindowTitle(docnames::caption(AppTitle, path));
    // A refused file is named in the caption but is never the file Save writes.
    m_documentName = loaded ? path : QString();
    m_memo->setModified(false);
    showDocumentMenus();
    return true;
}

void TFrmVantry::MnuOpenClick()
{
    // confirmSave rather than ChkSaveChanges: after No the modified flag stays set, so cancelling
    // the dialog keeps the text and still counts it as unsaved.
    if (!confirmSave(false))
        return;
    m_openDialog->setWindowTitle(Language == 2 ? QString::fromUtf8("Wähle G-Code Datei zum Öffnen")
                                               : QStringLiteral("Select a G-code file to Open"));
    if (m_openDialog->exec() != QDialog::Accepted)
        return;
    const QString name = chosenFile(m_openDialog);
    if (openDocument(name))
        addRecentFile(name);
}

void TFrmVantry::RecentFileClick(const QString &path)
{
    if (confirmSave(false))
        openDocument(path);
}

// False means nothing was saved: dialog cancelled, no name chosen or write failed. confirmSave
// passes this on, which stops closing or replacing the text.
bool TFrmVantry::MnuSaveClick()
{
    const QString name = m_documentName;
    QString written;
    if (!name.isEmpty() && QFileInfo(name).isFile()) {
        if (!writeDocument(name))
            return false;
        written = name;
    } else {
        if (m_saveDialog->exec() != QDialog::Accepted)
            return false;
        written = chosenFile(m_saveDialog);
        if (written.isEmpty() || !writeDocument(written))
            return false;
        // A text without a file of its own takes the chosen one; a caption that
        // names a vanished file keeps its name.
        if (name.isEmpty() && windowTitle().contains('['))
            setDocumentName(written);
    }
    m_memo->setModified(false);
    return true;
}

void TFrmVantry::MnuSaveAsClick()
{
    m_saveDialog->setDirectory(m_openDialog->directory());
    m_saveDialog->selectFile(QString());
    if (m_saveDialog->exec() != QDialog::Accepted)
        return;
    // A typed name without an extension gets one from the filter: part with the third filter
    // becomes part.NC.
    const QString name = docnames::withFilterExtension(chosenFile(m_saveDialog), filterIndex(m_saveDialog));
    if (!writeDocument(name))
        return;
    setDocumentName(name);
    m_memo->setModified(false);
    addRecentFile(name);
}

void TFrmVantry::MnuReloadFileClick()
{
    const int line = m_memo->caretLine();
    const int column = m_memo->caretColumn();
    const int top = m_memo->topLine();
    if (!ChkSaveChanges())
        return;
    const QString name = m_dialogName;
    if (!loadIntoEditor(name))
        return;
    m_memo->setCaretLine(line);
    m_memo->setCaretColumn(column);
    m_memo->setTopLine(top);
    // The text now is that file's, so Save must write there and not over the
    // document the caption named before.
    if (name != m_documentName)
        setDocumentName(name);
    m_memo->setModified(false);
}

// Changes m_dialogName but not m_documentName: Save still writes the document, while Reload would
// load the inserted file and take its name.
void TFrmVantry::MnuInsertFileClick()
{
    if (m_openDialog->exec() != QDialog::Accepted)
        return;
    const QString name = chosenFile(m_openDialog);
    setDialogName(name);
    ImportData(name);
}

void TFrmVantry::MnuPrintClick()
{
    // The dialog works on m_printer, so its choices last for the next print.
    QPrintDialog dlg(&m_printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_memo->print(m_dialogName, m_printer);
}
