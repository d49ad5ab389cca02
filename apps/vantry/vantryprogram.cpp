/*
 * Builds the running editor: the main window comes first, then the generator bar, the number
 * format dialog and the transfer commands, each handed that window. Menu items are joined by name
 * to lambdas that call into these objects, and Globmod's shared values are mostly passed as
 * pointers or read inside lambdas, so a later change is seen at the next use. Startup steps are
 * only queued here. Restoring the settings comes last, after everything has been joined to the
 * window.
 */
#include "apps/vantry/vantryprogram.h"

#include "dnc/transfercommands.h"
#include "dnc/transfersettings.h"
#include "gcodeops/generators/generatorbar.h"
#include "gcodeops/programformatdialog.h"
#include "platform/lookout/lookoutbar.h"
#include "gcodeops/rewritecommands.h"
#include "shell/frmvantry.h"
#include "shell/globmod.h"

#include <QAction>

using namespace pelvane::gcodeops;

struct VantryProgram::Windows
{
    GeneratorBar *Generators = nullptr; // the bar with the Tool Start, Drill and Drill Tip dialogs
    pelvane::dnc::TransferCommands *Transfers = nullptr; // the port, the protocol and its progress window
    TFrmProFrm *FrmProFrm = nullptr;
};

// Both members are on the heap, so the references to them captured below stay good after the
// constructor returns.
VantryProgram::VantryProgram() : m_window(std::make_unique<TFrmVantry>()), m_windows(std::make_unique<Windows>())
{
    TFrmVantry &w = *m_window;
    Windows &d = *m_windows;

    // The generator bar and the control file.
    GeneratorBar::Host host;
    host.window = &w;
    host.editor = w.CMemo();
    // Addresses, not copies: the bar works on the same control file, language and mode as the rest
    // of the program.
    host.controlFile = &Globmod::ControlFile;
    host.language = &Globmod::Language;
    host.cadMode = &Globmod::CadMode;
    host.editCpth = w.EditCpth();
    host.chkSaveChanges = [&w] { return w.ChkSaveChanges(); };
    // Document name and dialog name are set together, so the two agree after the bar has changed
    // the file.
    host.documentIsNow = [&w](const QString &path) {
        w.setDocumentName(path);
        w.setDialogName(path);
    };
    d.Generators = new GeneratorBar(host, &w);
    w.setGeneratorBar(d.Generators->LOBar());
    GeneratorBar *bar = d.Generators;
    w.on("MnuControlPath", [bar] { bar->MnuControlPathClick(); });
    w.on("MnuEditControlFile", [bar] { bar->MnuEditControlFileClick(); });

    // Program menu: the coordinate rewrites.
    d.FrmProFrm = new TFrmProFrm(Globmod::DecPlaces, &w);
    // The lambda reads DecPlaces when the item is clicked, so a changed number of places applies
    // without joining the menu again.
    w.on("EnglishtoMetric1", [&w] { EnglishtoMetric1Click(*w.CMemo(), Globmod::DecPlaces); });
    w.on("MetrictoEnglish1", [&w] { MetrictoEnglish1Click(*w.CMemo(), Globmod::DecPlaces); });
    w.on("ProgramScaling1",
         [&w] { ProgramScaling1Click(*w.CMemo(), &w, Globmod::Language, Globmod::DecPlaces); });
    w.on("ProgramTranslation1",
         [&w] { ProgramTranslation1Click(*w.CMemo(), &w, Globmod::Language, Globmod::DecPlaces); });
    w.on("ProgramRotation1",
         [&w] { ProgramRotation1Click(*w.CMemo(), &w, Globmod::Language, Globmod::DecPlaces); });
    w.on("MnuDecPre", [&d] { MnuDecPreClick(*d.FrmProFrm); });
    // CNC menu: sending and receiving programs.
    pelvane::dnc::TransferActions actions;
    actions.send = w.menuItem("MnuSend");
    actions.sendFromScreen = w.menuItem("MnuSendfromScreen");
    actions.receive = w.menuItem("MnuReceive");
    actions.setup = w.menuItem("Configure1");
    actions.testTerminal = w.menuItem("MnuTestTerminal");
    actions.remoteTransfer = w.menuItem("MnuRFT");
    actions.openAfterReceive = w.menuItem("MnuOfAr");
    pelvane::dnc::TransferHooks hooks;
    hooks.language = [] { return Globmod::Language; };
    hooks.toolsheetStripOn = [&w] { return w.menuItem("MnuToolsheetStrip")->isChecked(); };
    hooks.remoteOn = [] { return Globmod::RemoteOn != 0; };
    hooks.comClientOn = [] { return Globmod::ComClientOn != 0; };
    hooks.currentFile = [&w] { return w.dialogName(); };
    hooks.setCurrentFile = [&w](const QString &f) { w.setDialogName(f); };
    // The order of the tests matters: unsaved changes are dealt with first, a refusal there leaves
    // the current document in place, and only a file that did open joins the recent list.
    hooks.openReceivedFile = [&w](const QString &path) {
        if (w.ChkSaveChanges() && w.openDocument(path))
            w.addRecentFile(path);
    };
    d.Transfers = new pelvane::dnc::TransferCommands(*w.CMemo(), &w, actions, hooks, &w);
    pelvane::dnc::TransferCommands *transfers = d.Transfers;
    w.on("MnuSend", [transfers] { transfers->mnuSendClick(); });
    w.on("MnuSendfromScreen", [transfers] { transfers->mnuSendfromScreenClick(); });
    w.on("MnuReceive", [transfers] { transfers->mnuReceiveClick(); });
    pelvane::dnc::addTransferSettings(w.settings(), *transfers);
    // The history file follows the program folder at every activation.
    QObject::connect(&w, &TFrmVantry::activated, transfers, [transfers] { transfers->setHistFile(Globmod::HistFile); });

    // Queued rather than done at once, so the value is the one the spin box holds when the step
    // runs, not the one it was built with.
    w.addStartupStep([&d] { Globmod::DecPlaces = d.FrmProFrm->SEFrmt->value(); });
    w.addStartupStep([bar] { bar->startUp(); }); // control file, then the User Defined folder

    w.restoreSettings();
}

// Defined here because the header only declares TFrmVantry and Windows, and unique_ptr needs the
// complete types to delete them.
VantryProgram::~VantryProgram() = default;
