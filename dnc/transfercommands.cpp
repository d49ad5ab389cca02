/*
 * Runs the send and receive commands of the editor window. A menu command closes the port, asks
 * for a file, takes the optional machine and filter steps and then calls launch, which hands an
 * AsciiTransfer to the serial link. The link's signals feed the status window and the history, and
 * its finish signal leads to apdDPackProtocolFinish, which undoes the temporary changes. The menu
 * items disabled before the launch are enabled again there, or in startFailed if the start fails.
 * Optional features are reached through hooks, which are tested before they are called.
 */
#include "dnc/transfercommands.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "dnc/protocolstatus.h"
#include "platform/app/programfolder.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"

namespace pelvane::dnc {

namespace {

const QString kSendTitle = QStringLiteral("Pelvane Send File");

QStringList programFilters()
{
    return {QStringLiteral("Tape Files (*.T* *.t*)"), QStringLiteral("Program Files (*.PRO *.pro)"),
            QStringLiteral("NC Files (*.NC *.nc)"), QStringLiteral("All Files (*)")};
}

// The transfer opens files with C functions, so the path is converted to the file system's own
// encoding.
std::string nativeName(const QString &path) { return QFile::encodeName(path).toStdString(); }

} // namespace

TransferCommands::TransferCommands(EditorControl &editor, QWidget *window, TransferActions actions,
                                   TransferHooks hooks, QObject *parent)
    : QObject(parent), m_editor(editor), m_window(window), m_actions(actions), m_hooks(std::move(hooks)),
      m_link(std::make_unique<serial::SerialLink>()), m_status(new ProtocolStatusDialog(window))
{
    m_histFile = programFolder() + QStringLiteral("APRO.HIS");
    using serial::SerialLink;
    using serial::TransferReport;
    connect(m_link.get(), &SerialLink::statusDisplayStarted, m_status, &ProtocolStatusDialog::start);
    connect(m_link.get(), &SerialLink::statusChanged, m_status, &ProtocolStatusDialog::update);
    connect(m_link.get(), &SerialLink::statusDisplayEnded, m_status, &ProtocolStatusDialog::finish);
    connect(m_link.get(), &SerialLink::logEntry, this,
            [this](int code, const TransferReport &r) { m_log.write(code, r); });
    connect(m_link.get(), &SerialLink::transferFinished, this, &TransferCommands::apdDPackProtocolFinish);
    // The button only asks for the cancel; the window is hidden when the link reports the end of
    // the display.
    connect(m_status, &ProtocolStatusDialog::cancelRequested, m_link.get(), &SerialLink::cancelTransfer);
}

TransferCommands::~TransferCommands() = default;

// Without a hook the language is 1; the file dialogs use German titles for 2 and English ones for
// other values.
int TransferCommands::language() const { return m_hooks.language ? m_hooks.language() : 1; }

// The items a send disables: the command's own item and those of the other transfers.
QList<QAction *> TransferCommands::sendItems(QAction *own) const
{
    return {own, m_actions.receive, m_actions.setup, m_actions.testTerminal, m_actions.remoteTransfer};
}

QList<QAction *> TransferCommands::receiveItems() const
{
    return {m_actions.send, m_actions.receive, m_actions.setup, m_actions.testTerminal};
}

void TransferCommands::setEnabled(const QList<QAction *> &items, bool enabled)
{
    // An action may be null, so a window without some of the menu items can use the same lists.
    for (QAction *a : items)
        if (a)
            a->setEnabled(enabled);
}

bool TransferCommands::ask(const QString &text)
{
    return QMessageBox::question(m_window, kSendTitle, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

// Steps every command starts with: a port chosen, the port closed and the request
// detector off.
void TransferCommands::prepareCommand()
{
    // A port number of 0 means none is chosen yet, so the setup comes first.
    if (m_link->settings().comNumber == 0 && m_hooks.setup)
        m_hooks.setup();
    m_link->close();
    if (m_hooks.setRequestDetector)
        m_hooks.setRequestDetector(false);
}

// The machine prompt and the switchbox; false when the user cancelled.
bool TransferCommands::machineStep(const QString &caption, bool *boxSwitched)
{
    *boxSwitched = false;
    // No machine prompt is wanted, so the command goes on with the switchbox untouched and
    // boxSwitched false.
    if (!m_hooks.promptForMachineNumber || !m_hooks.promptForMachineNumber())
        return true;
    // A missing prompt hook counts as a cancel here, because the machine would remain unknown.
    if (!m_hooks.machinePrompt || !m_hooks.machinePrompt(caption))
        return false;
    if (m_hooks.boxOn)
        m_hooks.boxOn();
    *boxSwitched = true;
    // This can change the port settings, which is why callers save them before the machine step.
    if (m_hooks.setComParams)
        m_hooks.setComParams();
    return true;
}

QString TransferCommands::chooseFileToSend()
{
    QFileDialog dlg(m_window);
    dlg.setWindowTitle(language() == 2 ? QStringLiteral("Wähle ein Programm zum Senden")
                                       : QStringLiteral("Select a G-code file to Send"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(programFilters());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    const QString current = m_hooks.currentFile ? m_hooks.currentFile() : QString();
    if (!current.isEmpty())
        dlg.selectFile(current);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString TransferCommands::chooseReceiveTarget()
{
    QFileDialog dlg(m_window);
    dlg.setWindowTitle(language() == 2 ? QStringLiteral("Geben Sie einen Dateinamen ein")
                                       : QStringLiteral("Select a G-code file to Receive"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("T"));
    dlg.setNameFilters(programFilters());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!m_receiveFolder.isEmpty())
        dlg.setDirectory(m_receiveFolder);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    const QString path = dlg.selectedFiles().constFirst();
    // The folder must exist, since the temporary file is created beside the target. The empty
    // result is treated like a cancelled dialog.
    if (!QFileInfo(path).absoluteDir().exists())
        return QString();
    return path;
}

void TransferCommands::mnuSendClick()
{
    prepareCommand();
    const QString file = chooseFileToSend();
    if (file.isEmpty())
        return;
    if (m_hooks.setCurrentFile)
        m_hooks.setCurrentFile(file);
    // The filter runs before the send question, so refusing to send does not undo it.
    if (m_hooks.fileFilterOn && m_hooks.fileFilterOn()
        && ask(QStringLiteral("Filter File: ") + file + QStringLiteral(" Before Sending?")) && m_hooks.cncFileFilter)
        m_hooks.cncFileFilter(file);
    if (!ask(QStringLiteral("Send File: ") + file + QStringLiteral(" ?")))
        return;
    // With the client on, the file is handed over and this object starts no transfer. The second
    // argument tells the direction: false here, true for a receive.
    if (m_hooks.comClientOn && m_hooks.comClientOn()) {
        if (m_hooks.comClient)
            m_hooks.comClient(file, false);
        return;
    }
    sendByMenu(file, sendItems(m_actions.send));
}

void TransferCommands::sendByMenu(const QString &file, const QList<QAction *> &items)
{
    // Taken before machineStep, so that startFailed can put back the settings that were in force
    // before a machine was chosen.
    const serial::PortSettings before = m_link->settings();
    bool boxSwitched = false;
    if (!machineStep(QStringLiteral("Send"), &boxSwitched))
        return;
    setEnabled(items, false);
    QString toSend = file;
    try {
        // A copy without the toolsheet is sent in place of the file, and its name is kept for the
        // later removal. If no copy was made, the file itself goes out.
        if (m_hooks.toolsheetStripOn && m_hooks.toolsheetStripOn() && m_hooks.stripToolsheet) {
            const QString copy = m_hooks.stripToolsheet(file);
            if (!copy.isEmpty() && QFileInfo::exists(copy))
                toSend = m_stripFile = copy;
        }
    } catch (...) {
        // An exception would otherwise leave the menu items disabled, as no transfer follows that
        // could enable them.
        setEnabled(items, true);
        throw;
    }
    launch(AsciiTransfer::Direction::Transmit, toSend, QStringLiteral("Communications Send Error"), boxSwitched, before,
           items);
}

void TransferCommands::mnuSendfromScreenClick()
{
    // An empty editor ends the command before the port is touched.
    if (m_editor.rawBytes().isEmpty())
        return;
    const QStringList lines = m_editor.lines();
    prepareCommand();
    m_screenFile = programFolder() + QStringLiteral("TEMP-SCREEN-FILE.T");
    // The bytes on the line are the editor's own 8-bit text, each line ended by CR LF.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    // AsciiTransfer reads from a file, so the text has to be on disk before the start. The finish
    // handler removes it.
    writeFileAtomically(m_screenFile, bytes);
    if (m_hooks.fileFilterOn && m_hooks.fileFilterOn() && m_hooks.cncFileFilter)
        m_hooks.cncFileFilter(m_screenFile);
    sendByMenu(m_screenFile, sendItems(m_actions.sendFromScreen));
}

void TransferCommands::mnuReceiveClick()
{
    prepareCommand();
    const QString path = chooseReceiveTarget();
    if (path.isEmpty())
        return;
    if (m_hooks.comClientOn && m_hooks.comClientOn()) {
        if (m_hooks.comClient)
            m_hooks.comClient(path, true);
        return;
    }
    // Saved before the machine step for the same reason as in sendByMenu.
    const serial::PortSettings before = m_link->settings();
    bool boxSwitched = false;
    if (!machineStep(QStringLiteral("Receive"), &boxSwitched))
        return;
    const QList<QAction *> items = receiveItems();
    setEnabled(items, false);
    launch(AsciiTransfer::Direction::Receive, path, QStringLiteral("Communications Receive Error"), boxSwitched, before,
           items);
}

// Starts without dialogs, filter or machine step, so the caller must have the port settings ready.
// False means that the start failed and the user has already been told.
bool TransferCommands::startTransmit(const QString &path, const QString &errorCaption)
{
    const QList<QAction *> items = sendItems(m_actions.send);
    setEnabled(items, false);
    return launch(AsciiTransfer::Direction::Transmit, path, errorCaption, false, m_link->settings(), items);
}

bool TransferCommands::startReceive(const QString &path, const QString &errorCaption)
{
    const QList<QAction *> items = receiveItems();
    setEnabled(items, false);
    return launch(AsciiTransfer::Direction::Receive, path, errorCaption, false, m_link->settings(), items);
}

// The start every command ends with, once the items are disabled; a start that
// fails puts back what the command changed (see startFailed).
bool TransferCommands::launch(AsciiTransfer::Direction direction, const QString &path, const QString &errorCaption,
                              bool boxSwitched, const serial::PortSettings &before, const QList<QAction *> &items)
{
    const bool receive = direction == AsciiTransfer::Direction::Receive;
    // Set before the start, because the finish handler reads m_receiving and m_transferFile to
    // decide what to do with the file.
    if (receive)
        m_receiving = true;
    m_log.setHistoryName(m_histFile);
    m_transferFile = path;
    QString why;
    if (m_link->startTransfer(std::make_unique<AsciiTransfer>(direction, nativeName(path), m_settings), &why))
        return true;
    if (receive)
        m_receiving = false;
    startFailed(errorCaption, why, boxSwitched, before, items);
    return false;
}

// A start that failed leaves the switchbox, the port and its settings as they
// were before the command switched them.
void TransferCommands::startFailed(const QString &caption, const QString &why, bool boxSwitched,
                                   const serial::PortSettings &before, const QList<QAction *> &disabled)
{
    if (boxSwitched && m_hooks.boxOff)
        m_hooks.boxOff();
    // The port is closed first, so the old settings are not applied to an open line.
    m_link->close();
    m_link->setSettings(before);
    if (!m_stripFile.isEmpty()) {
        QFile::remove(m_stripFile);
        m_stripFile.clear();
    }
    // The items come back before the warning, which waits for the user.
    setEnabled(disabled, true);
    QMessageBox::warning(m_window, caption, why.isEmpty() ? caption : caption + QStringLiteral("\n\n") + why);
}

QString TransferCommands::failureText(bool receive, const QString &file, int errorCode)
{
    const QString reason = QStringLiteral("Error %1: %2").arg(errorCode).arg(QString::fromStdString(errorText(errorCode)));
    // The two-argument form of arg fills both places in one pass, so a %2 inside a file name is
    // not taken for a place marker.
    if (receive)
        return QStringLiteral("Receiving %1 failed; the file was left as it was.\n%2").arg(file, reason);
    return QStringLiteral("Sending %1 failed.\n%2").arg(file, reason);
}

// Handles the end of both directions, whether it came by success, error or cancel. The items
// enabled here cover those that either direction disables.
void TransferCommands::apdDPackProtocolFinish(int errorCode)
{
    setEnabled({m_actions.send, m_actions.receive, m_actions.setup, m_actions.testTerminal,
                m_actions.sendFromScreen},
               true);
    if (m_hooks.promptForMachineNumber && m_hooks.promptForMachineNumber() && m_hooks.boxOff)
        m_hooks.boxOff();
    setEnabled({m_actions.remoteTransfer}, true);
    // Remote operation needs the port open and the detector back on, which prepareCommand had
    // switched off; otherwise the port is released.
    if (m_hooks.remoteOn && m_hooks.remoteOn()) {
        m_link->open();
        if (m_hooks.setRequestDetector)
            m_hooks.setRequestDetector(true);
    } else {
        m_link->close();
    }
    if (m_hooks.toolsheetStripOn && m_hooks.toolsheetStripOn() && !m_stripFile.isEmpty())
        QFile::remove(m_stripFile);
    if (!m_screenFile.isEmpty() && QFileInfo::exists(m_screenFile))
        QFile::remove(m_screenFile);
    // Copied because m_receiving is cleared below, while the failure message still needs the
    // direction.
    const bool wasReceive = m_receiving;
    const QString file = m_transferFile;
    if (wasReceive) {
        // The filter comes before the opening, so the editor loads the file after filtering.
        if (errorCode == 0 && m_hooks.fileFilterOn && m_hooks.fileFilterOn() && m_hooks.cncFileFilter)
            m_hooks.cncFileFilter(file);
        // A failed receive is not opened as if it were a good program.
        if (errorCode == 0 && m_actions.openAfterReceive && m_actions.openAfterReceive->isChecked()
            && m_hooks.openReceivedFile)
            m_hooks.openReceivedFile(file);
        m_receiving = false;
    }
    // Shown after the port and the temporary files are dealt with, since the box waits for the
    // user.
    if (errorCode != 0)
        QMessageBox::warning(m_window, QStringLiteral("Communications Error"),
                             failureText(wasReceive, file, errorCode));
    // Sent last, so listeners find the cleanup done; after an error it follows only once the
    // warning is closed.
    emit transferEnded(errorCode);
}

} // namespace pelvane::dnc
