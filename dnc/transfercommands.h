#pragma once
// The CNC menu's transfer commands (Send From File, Send from Screen, Receive),
// the handler that runs at the end of every transfer, and the serial port and
// ASCII transfer they share. The main window wires each menu item to one call.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "dnc/asciiprotocol.h"
#include "dnc/protocollog.h"
#include "platform/serial/seriallink.h"

class QAction;
class QWidget;

namespace pelvane {
class EditorControl;
}

namespace pelvane::dnc {

class ProtocolStatusDialog;

// The CNC menu items that the transfers enable and disable.
struct TransferActions
{
    QAction *send = nullptr;               // MnuSend
    QAction *sendFromScreen = nullptr;     // MnuSendfromScreen
    QAction *receive = nullptr;            // MnuReceive
    QAction *setup = nullptr;              // Configure1
    QAction *testTerminal = nullptr;       // MnuTestTerminal
    QAction *remoteTransfer = nullptr;     // MnuRFT
    QAction *openAfterReceive = nullptr;   // MnuOfAr: checkable, toggles itself
};

// What the transfers ask of the rest of the program. Every hook may stay empty:
// it then does nothing (and a question hook answers "no").
struct TransferHooks
{
    std::function<int()> language;                         // 1 English, 2 German, 3 Italian
    std::function<void()> setup;                           // CNC > Setup (no port chosen yet)
    std::function<bool()> fileFilterOn;                    // File Filter checked
    std::function<void(const QString &)> cncFileFilter;    // rewrites the file in place
    std::function<bool()> promptForMachineNumber;          // "Prompt for Machine Number" checked
    std::function<bool(const QString &caption)> machinePrompt; // modal machine prompt; true on OK
    std::function<void()> boxOn;                           // switchbox on codes
    std::function<void()> setComParams;                    // port settings of the chosen machine
    std::function<void()> boxOff;                          // switchbox off codes
    std::function<bool()> toolsheetStripOn;                // Toolsheet Strip checked
    std::function<QString(const QString &)> stripToolsheet; // stripped copy's path, or empty
    std::function<bool()> comClientOn;
    std::function<void(const QString &path, bool receive)> comClient; // hand-off to the com server
    std::function<bool()> remoteOn;                        // remote listening on
    std::function<void(bool)> setRequestDetector;          // request detector enabled
    std::function<QString()> currentFile;                  // the open dialog's file name
    std::function<void(const QString &)> setCurrentFile;
    // Open File After Receive: save question, open the file, caption, recent files.
    std::function<void(const QString &)> openReceivedFile;
};

class TransferCommands : public QObject
{
    Q_OBJECT
public:
    TransferCommands(EditorControl &editor, QWidget *window, TransferActions actions, TransferHooks hooks,
                     QObject *parent = nullptr);
    ~TransferCommands() override;

    // Menu commands.
    void mnuSendClick();           // F11
    void mnuSendfromScreenClick(); // Shift+F11
    void mnuReceiveClick();        // F12

    // Starts a transfer as the commands do (also for remote and com-server
    // transfers). False when it could not start; the message has been shown.
    bool startTransmit(const QString &path, const QString &errorCaption = QStringLiteral("Communications Send Error"));
    bool startReceive(const QString &path,
                      const QString &errorCaption = QStringLiteral("Communications Receive Error"));

    // End of every transfer (connected to the port's finish).
    void apdDPackProtocolFinish(int errorCode);

    serial::SerialLink &comPort() { return *m_link; }
    AsciiSettings &protocolSettings() { return m_settings; }
    ProtocolStatusDialog &statusDisplay() { return *m_status; }

    void setHistFile(const QString &path) { m_histFile = path; }
    QString histFile() const { return m_histFile; }
    QString screenFile() const { return m_screenFile; }
    QString stripFile() const { return m_stripFile; }
    bool receiving() const { return m_receiving; }
    QString receiveFolder() const { return m_receiveFolder; } // RDlg.InitialDir
    void setReceiveFolder(const QString &folder) { m_receiveFolder = folder; }

    // The text shown when a transfer ends with an error.
    static QString failureText(bool receive, const QString &file, int errorCode);

signals:
    void transferEnded(int errorCode); // after the finish handler has run

private:
    void prepareCommand();
    bool machineStep(const QString &caption, bool *boxSwitched);
    // The machine step, the tool-sheet strip and the start of a send by a menu
    // command; items are the menu items the transfer disables.
    void sendByMenu(const QString &file, const QList<QAction *> &items);
    bool launch(AsciiTransfer::Direction direction, const QString &path, const QString &errorCaption, bool boxSwitched,
                const serial::PortSettings &before, const QList<QAction *> &items);
    void startFailed(const QString &caption, const QString &why, bool boxSwitched,
                     const serial::PortSettings &before, const QList<QAction *> &disabled);
    QList<QAction *> sendItems(QAction *own) const;
    QList<QAction *> receiveItems() const;
    void setEnabled(const QList<QAction *> &items, bool enabled);
    QString chooseFileToSend();
    QString chooseReceiveTarget();
    bool ask(const QString &text);
    int language() const;

    EditorControl &m_editor;
    QWidget *m_window;
    TransferActions m_actions;
    TransferHooks m_hooks;
    std::unique_ptr<serial::SerialLink> m_link;
    AsciiSettings m_settings;
    ProtocolLog m_log;
    ProtocolStatusDialog *m_status;
    QString m_histFile;
    QString m_screenFile;
    QString m_stripFile;
    QString m_receiveFolder;
    QString m_transferFile; // the file of the running transfer
    bool m_receiving = false;
};

} // namespace pelvane::dnc
