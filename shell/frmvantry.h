#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/editor/editorcontrol.h"
#include "platform/settings/formsettings.h"

class QAction;
class QFileDialog;
class QLineEdit;
class QMenu;
class QSplitter;

namespace pelvane {
class FontDialog;
class TFrmColors;
class TMParser;
} // namespace pelvane

// The editor program's main window: it holds the editor and is the host of every
// command of the program. Other parts reach its menu items by name and its editor
// through CMemo(); its document steps (FlOpen, ImportData, ChkSaveChanges) are
// public so transfers and generators can use them.
class TFrmVantry : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmVantry(QWidget *parent = nullptr);
    ~TFrmVantry() override;

    pelvane::EditorControl *CMemo() const { return m_memo; }
    QAction *menuItem(const QString &name) const; // by item name, e.g. "MnuSend"; nullptr if none
    QMenu *menu(const QString &name) const;       // by menu name, e.g. "MnuEdit", "PopMnu"
    QSplitter *PTSplitter1() const { return m_split1; }
    QSplitter *PTSplit2() const { return m_split2; }
    QLineEdit *EditCpth() const { return m_editCpth; }
    QLineEdit *EditRevCtrlPth() const { return m_editRevCtrlPth; }
    QFileDialog *ODlg() const { return m_openDialog; }
    QFileDialog *SaveDialog() const { return m_saveDialog; }
    QPrinter &printer() { return m_printer; }
    pelvane::TMParser *parser() const { return m_parser; }
    pelvane::FontDialog *FontDlg() const { return m_fontDialog; }
    pelvane::TFrmColors *FrmColors() const { return m_colors; }
    // The window's persisted list. Other parts add their entries before
    // restoreSettings(), which the program calls once every window exists.
    pelvane::FormSettings &settings() { return m_settings; }
    void restoreSettings();
    // The generator bar sits in the left pane; whoever builds it puts it here.
    void setGeneratorBar(QWidget *bar);

    // --- Start-up ---
    void FormCreate();
    void FormActivate();
    void setCommandLine(const QStringList &args) { m_args = args; } // arguments after the program

    // --- Document ---
    // The dialog name: the current file of Reload, Print and revision records.
    QString dialogName() const { return m_dialogName; }
    void setDialogName(const QString &name);
    // The document's file: what Save writes. Empty while the text has no file of
    // its own (nothing opened, after New, after a refused open).
    QString documentName() const { return m_documentName; }
    // Titles the window with the file and makes it the file Save writes.
    void setDocumentName(const QString &name);
    bool FlOpen();                         // loads the dialog name; false when not loaded (it says why itself)
    // Opens a file as the document: dialog name, FlOpen, caption, Save's file,
    // modified flag cleared, document menus. False when the file could not be
    // read (nothing changed); a refused kind is titled but gets no Save file.
    bool openDocument(const QString &path);
    void ImportData(const QString &path);  // inserts the file's lines at the caret line
    // The save question. Returns false when the user chose Yes but the save did
    // not happen (dialog cancelled or write failed): the caller abandons its command.
    bool ChkSaveChanges();
    void showDocumentMenus();
    void addRecentFile(const QString &path);
    QStringList recentFiles() const;

    // --- Commands ---
    void MnuNewClick();
    void MnuOpenClick();
    bool MnuSaveClick(); // true when the text was written
    void MnuSaveAsClick();
    void MnuReloadFileClick();
    void MnuInsertFileClick();
    void MnuPrintClick();
    void RecentFileClick(const QString &path);
    void MnuExitClick();
    void CMemoChange();
    void ChkPlugins();
    void Mnu2DBackplotClick();
    void Mnu3DBackplotClick();
    void MnuBriskletClick();
    void MnuContentsClick();
    void MnuAboutClick();
    // Joins the named menu item to the command that serves it (none when no such item).
    void on(const char *item, std::function<void()> handler);
    // Runs a program that lies beside this one and waits for it to end; the window
    // keeps painting meanwhile but takes no input. False when it could not start.
    bool runSiblingAndWait(const QString &program);

    // Called once by the first activation, in the order they were added, after the
    // command-line file: the program's other subsystems hook in here (program
    // format, control file and generator bar, DNC start-up).
    void addStartupStep(std::function<void()> step) { m_startupSteps.push_back(std::move(step)); }

signals:
    void activated(); // after the steps every activation runs

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void listSettings();
    void connectHandlers();
    void openCommandLineFile();
    // The save question when the text is modified; false when Yes led to no save.
    bool confirmSave(bool germanCaption);
    bool writeDocument(const QString &path);
    bool loadIntoEditor(const QString &name); // false when it failed; the failure is reported
    void reportOpenFailure(const QString &name);
    // A file dialog's choice: its first selected file, and its filter as 1..n (0 for none).
    static QString chosenFile(const QFileDialog *dlg);
    static int filterIndex(const QFileDialog *dlg);

    pelvane::EditorControl *m_memo = nullptr;
    QSplitter *m_split1 = nullptr;
    QSplitter *m_split2 = nullptr;
    QWidget *m_barPane = nullptr;
    QLineEdit *m_editCpth = nullptr;
    QLineEdit *m_editRevCtrlPth = nullptr;
    QFileDialog *m_openDialog = nullptr;
    QFileDialog *m_saveDialog = nullptr;
    QPrinter m_printer;
    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QStringList m_args;
    QString m_dialogName;
    QString m_documentName;
    bool m_startingUp = false;
    bool m_quitting = false;
    std::vector<std::function<void()>> m_startupSteps;
    pelvane::TMParser *m_parser = nullptr;
    pelvane::FontDialog *m_fontDialog = nullptr;
    pelvane::TFrmColors *m_colors = nullptr;
    pelvane::FormSettings m_settings; // last: it reads the widgets above when it stores
};
