/*
 * Builds the main window and runs it from start-up to exit. The constructor makes the panes and
 * dialogs first, then the menus from the tables, and only then connects handlers and lists
 * settings, as both look actions up by name in m_items. Settings are restored by a separate call,
 * and the first activation applies what they hold, opens the command-line file and runs the
 * registered start-up steps. Menu actions reach the commands through on(), and the commands that
 * replace the whole text ask about unsaved changes through confirmSave, as does closing the
 * window.
 */
#include "shell/frmvantry.h"

#include "platform/app/guardedapplication.h"
#include "platform/app/programfolder.h"
#include "shell/documentnames.h"
#include "shell/globmod.h"
#include "shell/menutable.h"
#include "platform/settings/recentfiles.h"
#include "shell/colouring/fontdialog.h"
#include "shell/colouring/syntaxcolours.h"
#include "shell/colouring/tfrmcolors.h"
#include "shell/colouring/tmparser.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QSplitter>

using namespace Globmod;

namespace {
// Qt takes the patterns from the parentheses; Linux matches case-sensitively, so both cases are given.
const QStringList kOpenFilters = {"Tape Files (*.T*) (*.T* *.t*)", "Program Files (*.PRO) (*.PRO *.pro)",
                                  "NC Files (*.NC) (*.NC *.nc)", "All Files (*.*) (*)"};
// The order is tied to withFilterExtension, which turns positions 1, 2 and 3 into .T, .PRO and
// .NC, and to the FilterIndex setting, which stores the position.
const QStringList kSaveFilters = {"Tape Files (*.T*) (*.T* *.t*)", "Program Files (*.PRO*) (*.PRO* *.pro*)",
                                  "NC Files (*.NC*) (*.NC* *.nc*)", "All Files (*.*) (*)"};

const QString kSaveQuestion = QStringLiteral("Would you like to save the current changes ?");
const QString kSaveCaption = QStringLiteral("Save Current Changes");

// Any result but Yes counts as No, and confirmSave takes No as leave to go on without saving.
bool askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}
} // namespace

TFrmVantry::TFrmVantry(QWidget *parent)
    : QMainWindow(parent),
      m_settings(this, "FrmVantry", Globmod::kAppTitle, QString(),
                 pelvane::FormSettings::Placement | pelvane::FormSettings::State | pelvane::FormSettings::MainForm
                     | pelvane::FormSettings::RestartAtLogon)
{
    setObjectName("FrmVantry");
    setWindowTitle(kAppTitle);
    setGeometry(16, 3, 774, 668);

    m_split1 = new QSplitter(Qt::Horizontal, this);
    m_split1->setObjectName("PTSplitter1");
    m_barPane = new QWidget(m_split1);
    m_barPane->setObjectName("LOBarPane");
    m_split2 = new QSplitter(Qt::Vertical, m_split1);
    m_split2->setObjectName("PTSplit2");
    m_memo = new pelvane::EditorControl(m_split2);
    m_split2->addWidget(m_memo->view());
    m_split2->addWidget(m_memo->dupView());
    // The second view starts with no height; dragging the splitter opens it.
    m_split2->setSizes({617, 0});
    m_split1->addWidget(m_barPane);
    m_split1->addWidget(m_split2);
    m_split1->setSizes({100, 674});
    m_split1->setStretchFactor(1, 1);
    setCentralWidget(m_split1);

    // The hidden edits hold paths that the settings keep and the commands read.
    m_editCpth = new QLineEdit(this);
    m_editCpth->setObjectName("EditCpth");
    m_editCpth->hide();
    m_editRevCtrlPth = new QLineEdit(this);
    m_editRevCtrlPth->setObjectName("EditRevCtrlPth");
    m_editRevCtrlPth->hide();

    m_openDialog = new QFileDialog(this, "Select a G-code file to Open");
    m_openDialog->setObjectName("ODlg");
    m_openDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_openDialog->setFileMode(QFileDialog::ExistingFile);
    m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_openDialog->setNameFilters(kOpenFilters);
    m_openDialog->setDefaultSuffix("T");

    m_saveDialog = new QFileDialog(this, "Save a G-code File");
    m_saveDialog->setObjectName("SaveDialog");
    m_saveDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    // No default suffix here, unlike the open dialog: Save As adds the extension from the chosen
    // filter afterwards.
    m_saveDialog->setNameFilters(kSaveFilters);

    m_fontDialog = new pelvane::FontDialog(this);
    m_fontDialog->setObjectName("FontDlg");
    m_fontDialog->setDialogFont(QFont("Courier New", 10));
    m_colors = new pelvane::TFrmColors(this);

    // The menus must exist before the next two calls, which look actions up by name. The handlers
    // use m_parser, which FormCreate makes last, but read it only when a command is triggered.
    buildMenus();
    connectHandlers();
    listSettings();
    connect(m_memo, &pelvane::EditorControl::changed, this, &TFrmVantry::CMemoChange);
    FormCreate();
}

void TFrmVantry::listSettings()
{
    pelvane::FormSettings &s = m_settings;
    // The inner lambdas copy dlg because the settings keep them after this call returns; s is
    // captured by reference only for use within it.
    auto dialogEntries = [&s](const QString &name, QFileDialog *dlg, std::function<QString()> file,
                              std::function<void(QString)> setFile) {
        s.addString(name + ".FileName", std::move(file), std::move(setFile));
        s.addString(name + ".InitialDir", [dlg] { return dlg->directory().absolutePath(); },
                    [dlg](const QString &d) { dlg->setDirectory(d); });
        // The stored index counts from 1: 3 selects entry 2, the NC filter.
        s.addInt(name + ".FilterIndex", [dlg] { return filterIndex(dlg); },
                 [dlg](int i) { dlg->selectNameFilter(dlg->nameFilters().value(i - 1)); }, 1, 4);
    };
    // The open dialog's name goes through m_dialogName, so restoring it also sets the file that
    // Reload loads.
    dialogEntries("ODlg", m_openDialog, [this] { return m_dialogName; }, [this](const QString &f) { setDialogName(f); });
    dialogEntries("SaveDialog", m_saveDialog, [this] { return chosenFile(m_saveDialog); },
                  [this](const QString &f) { m_saveDialog->selectFile(f); });
    s.addSplitter("PTSplitter1.Position", m_split1);
    for (const char *item : {"MnuGutter", "MnuForceUpperCase", "MnuLineNumbersonGutter", "MnuEnglish", "MnuGerman",
                             "MnuItalian", "MnuOfAr", "MnuRevCtrl", "MnuFileFilter", "MnuEOR", "MnuSpaces",
                             "MnuToolsheetStrip"})
        s.addChecked(QString(item) + ".Checked", menuItem(item));
    s.addText("EditRevCtrlPth.Text", m_editRevCtrlPth);
    s.addText("EditCpth.Text", m_editCpth);
    pelvane::addFontSettings(s, m_fontDialog);
    pelvane::RecentFiles *recent = s.enableRecentFiles(menu("File1"), menuItem("MnuRecent"), 4);
    connect(recent, &pelvane::RecentFiles::mruClicked, this,
            [this](QAction *, int, const QString &file) { RecentFileClick(file); });
}

// Call it after construction and before the window is first activated, because FormActivate
// applies the restored font, colours and ticks only once.
void TFrmVantry::restoreSettings() { m_settings.restore(); }

TFrmVantry::~TFrmVantry() = default;

// Null for an unknown name. Many callers use the result directly, so a name changed in the menu
// tables must be changed in the callers too.
QAction *TFrmVantry::menuItem(const QString &name) const { return m_items.value(name); }
QMenu *TFrmVantry::menu(const QString &name) const { return m_menus.value(name); }

// Puts the bar in the old pane's place, so it stays left of the editor. deleteLater removes the
// old pane once control is back in the event loop.
void TFrmVantry::setGeneratorBar(QWidget *bar)
{
    const int index = m_split1->indexOf(m_barPane);
    m_split1->replaceWidget(index, bar);
    m_barPane->deleteLater();
    m_barPane = bar;
    m_split1->setSizes({100, width() - 100});
}

void TFrmVantry::buildMenus()
{
    using namespace menutable;
    // A parent has to come before its submenus in the table: a parent not yet in m_menus gives
    // null, and the menu would land on the menu bar.
    for (const Menu &m : kMenus) {
        QMenu *parentMenu = *m.parent ? m_menus.value(m.parent) : nullptr;
        QMenu *menu = parentMenu ? parentMenu->addMenu(m.caption) : menuBar()->addMenu(m.caption);
        menu->setObjectName(m.name);
        menu->menuAction()->setObjectName(m.name);
        menu->menuAction()->setVisible(!(m.start & Hidden));
        m_menus.insert(m.name, menu);
        // Menus are entered as items too, so menuItem("MnuEdit") can show or hide a whole menu.
        m_items.insert(m.name, menu->menuAction());
    }
    auto pop = new QMenu(this);
    pop->setObjectName("PopMnu");
    m_menus.insert("PopMnu", pop);

    QsciCommandSet *keys = m_memo->view()->standardCommands();
    QsciCommandSet *dupKeys = m_memo->dupView()->standardCommands();
    for (const Item &it : kItems) {
        QMenu *menu = m_menus.value(it.menu);
        QAction *a = (it.start & Separator) ? menu->addSeparator() : menu->addAction(QString::fromUtf8(it.caption));
        a->setObjectName(it.name);
        a->setVisible(!(it.start & Hidden));
        a->setEnabled(!(it.start & Disabled));
        a->setCheckable(it.start & Checkable);
        a->setChecked((it.start & Checked) == Checked);
        if (*it.key) {
            const QKeySequence seq(QString::fromLatin1(it.key));
            a->setShortcut(seq);
            // The menu handles its keys, not the editor's own key map.
            const int combined = seq[0].toCombined();
            for (QsciCommandSet *set : {keys, dupKeys})
                for (QsciCommand *cmd : set->commands()) {
                    // Both the main and the alternate key are cleared, in both views; a key left
                    // in either could still run the editor's own command.
                    if (cmd->key() == combined)
                        cmd->setKey(0);
                    if (cmd->alternateKey() == combined)
                        cmd->setAlternateKey(0);
                }
        }
        // Shortcuts fire while their menu is hidden, as menu keys of the window.
        addAction(a);
        m_items.insert(it.name, a);
    }
    for (QsciScintilla *v : {m_memo->view(), m_memo->dupView()}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [pop, v](const QPoint &at) { pop->exec(v->mapToGlobal(at)); });
    }
}

// An unknown item name is skipped silently. setChecked does not emit triggered, so setting a tick
// from code does not run the command.
void TFrmVantry::on(const char *item, std::function<void()> handler)
{
    if (QAction *a = menuItem(item))
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

void TFrmVantry::connectHandlers()
{
    on("MnuNew", [this] { MnuNewClick(); });
    on("MnuOpen", [this] { MnuOpenClick(); });
    on("MnuSave", [this] { MnuSaveClick(); });
    on("MnuSaveAs", [this] { MnuSaveAsClick(); });
    on("MnuPrint", [this] { MnuPrintClick(); });
    on("MnuExit", [this] { MnuExitClick(); });
    on("MnuReloadFile", [this] { MnuReloadFileClick(); });
    on("MnuInsertFile", [this] { MnuInsertFileClick(); });
    on("Mnu2DBackplot", [this] { Mnu2DBackplotClick(); });
    on("Mnu3DBackplot", [this] { Mnu3DBackplotClick(); });
    on("MnuBrisklet", [this] { MnuBriskletClick(); });
    on("MnuContents", [this] { MnuContentsClick(); });
    on("MnuAbout", [this] { MnuAboutClick(); });
    on("MnuFont", [this] { pelvane::MnuFontClick(*m_fontDialog, *m_memo, *m_parser); });
    on("MnuColors", [this] { pelvane::MnuColorsClick(*m_colors, *m_parser); });

    // Edit commands hand the work to the editor; the clipboard ones mark the text changed.
    auto undo = [this] { m_memo->undo(); };
    on("MnuUndo", undo);
    on("PopUndo", undo);
    on("MnuRedo", [this] { m_memo->redo(); });
    auto cut = [this] { m_memo->cut(); m_memo->setModified(true); };
    auto copy = [this] { m_memo->copy(); m_memo->setModified(true); };
    auto paste = [this] { m_memo->paste(); m_memo->setModified(true); };
    on("MnuCut", cut);
    on("PopCut", cut);
    on("MnuCopy", copy);
    on("PopCopy", copy);
    on("MnuPaste", paste);
    on("PopPaste", paste);
    on("PopDelete", [this] { m_memo->deleteSelection(); });
    auto selectAll = [this] { m_memo->selectAll(); };
    on("MnuSelectAll", selectAll);
    on("PopSelectAll", selectAll);
}

// --- Start-up ---

void TFrmVantry::FormCreate()
{
    // The colour globals come first because the parser takes its class colours from them.
    pelvane::setDefaultSyntaxColours();
    m_parser = new pelvane::TMParser(this);
    m_memo->setLexer(m_parser);
    m_colors->attach(m_memo, m_parser);
}

void TFrmVantry::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The same event arrives when the window loses activation; isActiveWindow lets only the gain
    // through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        pelvane::runGuarded([this] { FormActivate(); });
}

// The part above the guard runs on each activation, the rest once. FirstActivate is true after
// start-up has finished, not while it is due.
void TFrmVantry::FormActivate()
{
    QLocale::setDefault(QLocale::c());
    HistFile = pelvane::programFolder() + "APRO.HIS";
    AppTitle = kAppTitle;
    emit activated();
    if (FirstActivate || m_startingUp)
        return;
    // A message box shown during start-up activates the window again when it
    // closes; the guard keeps that activation from starting a second start-up.
    m_startingUp = true;

    pelvane::applySavedFont(*m_fontDialog, *m_memo, *m_parser);
    m_colors->applyToEditor();

    const bool filter = menuItem("MnuFileFilter")->isChecked();
    menuItem("MnuSpaces")->setVisible(filter);
    menuItem("MnuEOR")->setVisible(filter);
    m_memo->setGutter(menuItem("MnuGutter")->isChecked());

    ChkPlugins();
    openCommandLineFile();

    // The steps run after the command-line file has been dealt with, so they find its text already
    // loaded.
    for (const auto &step : m_startupSteps)
        step();

    m_memo->view()->setFocus();
    // Follows the steps so that text changed during start-up does not count as unsaved.
    m_memo->setModified(false);
    FirstActivate = true;
    m_startingUp = false;
}

void TFrmVantry::openCommandLineFile()
{
    const QString name = docnames::commandLineFile(m_args, [](const QString &p) { return QFileInfo(p).isFile(); });
    if (!name.isEmpty() && openDocument(name))
        addRecentFile(name);
}

// --- End of the program ---

bool TFrmVantry::confirmSave(bool germanCaption)
{
    // True lets the caller go on; unchanged text needs no question.
    if (!m_memo->modified())
        return true;
    const bool yes = germanCaption
                         ? askYesNo(this, QString::fromUtf8("Änderungen speichern"),
                                    QString::fromUtf8("Möchten Sie die Änderungen speichern?"))
                         : askYesNo(this, kSaveCaption, kSaveQuestion);
    // No leaves the modified flag set. After Yes the result is whether the save worked, so a
    // cancelled save dialog stops the caller.
    return !yes || MnuSaveClick();
}

void TFrmVantry::MnuExitClick()
{
    if (!confirmSave(false))
        return; // the save did not happen: the program stays
    // Set before close because the modified flag is still set after a No, and closeEvent would ask
    // a second time.
    m_quitting = true;
    close();
    QApplication::quit();
}

void TFrmVantry::closeEvent(QCloseEvent *event)
{
    // The close box comes here directly, with the question not yet asked; ignoring the event keeps
    // the window open.
    if (!m_quitting && !confirmSave(Language == 2)) {
        event->ignore();
        return;
    }
    event->accept();
}
