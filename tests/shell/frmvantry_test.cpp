// The main window driven through its real widgets, menus and dialogs.
#include "platform/app/guardedapplication.h"
#include "platform/app/textfile.h"
#include "shell/frmvantry.h"
#include "shell/globmod.h"
#include "tests/support/modal.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::whenModal;

namespace {

// Gives a test its own folder and a new main window that is not yet shown. Files, startup steps
// and handlers can thus be prepared before start() runs the first activation.
class Vantry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testsupport::tempFolder();
        // Set before the window is built, so that anything reading it from construction onwards
        // gets this test's folder.
        qputenv("PELVANE_DATA_DIR", (dir + "/data").toLocal8Bit());
        // These globals outlive a window. Left alone, they would hand the next one the language,
        // title and activation state of the test before.
        Globmod::FirstActivate = false;
        Globmod::Language = 0;
        Globmod::AppTitle.clear();
        pelvane::GuardedApplication::setErrorReporter([this](const QString &t) { errors << t; });
        w = std::make_unique<TFrmVantry>();
    }
    void TearDown() override
    {
        // The reporter captures this fixture, so it has to be removed before the fixture goes
        // away.
        pelvane::GuardedApplication::setErrorReporter({});
        w.reset();
    }

    void start(const QStringList &args = {})
    {
        // The arguments must be in place before the window is shown, because the first activation
        // opens the file they name.
        w->setCommandLine(args);
        w->show();
        w->activateWindow();
        w->FormActivate(); // the offscreen platform may not activate by itself
        QApplication::processEvents();
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir + "/" + name;
        // Names may contain a folder, as in "my dir/part one.T", and open() would not create it.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void. The
        // QFile closes on return, so the bytes are on disk before the caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Opens through File > Open and the open dialog.
    void openByMenu(const QString &path)
    {
        // Queued first, because trigger() does not return until the dialog has closed.
        whenModal([path](QWidget *m) { testsupport::acceptFileDialog(m, path); });
        w->menuItem("MnuOpen")->trigger();
    }

    // Sends real key events to the view, so the text goes in at the caret and counts as a user's
    // change.
    void type(const QString &text) { QTest::keyClicks(w->CMemo()->view(), text); }

    QString dir;
    QStringList errors;
    std::unique_ptr<TFrmVantry> w;
};

// Answers the save question with button, then the save dialog (if any) with path or Cancel.
void answerSaveQuestion(const QString &button, const QString &saveAs = QString(), bool expectDialog = false)
{
    // Everything is captured by value, since this function returns before the box appears. The
    // save dialog opens only after the question has closed, so its handler is queued from inside
    // the first one. expectDialog must be true only if Save will ask for a name: with a file open,
    // "Yes" writes without a dialog, and the queued handler would meet some later box. An empty
    // saveAs means Cancel.
    whenModal([button, saveAs, expectDialog](QWidget *m) {
        EXPECT_EQ(testsupport::messageText(m), QString("Would you like to save the current changes ?"));
        EXPECT_EQ(m->windowTitle(), QString("Save Current Changes"));
        testsupport::clickButton(m, button);
        if (expectDialog)
            whenModal([saveAs](QWidget *d) {
                if (saveAs.isEmpty())
                    testsupport::rejectModal(d);
                else
                    testsupport::acceptFileDialog(d, saveAs);
            });
    });
}

} // namespace

TEST_F(Vantry, StartsWithEveryMenuAsTheTablesSay)
{
    start();
    // Without a document the caption is the bare program name; the brackets come with a file or
    // with Untitled.
    EXPECT_EQ(w->windowTitle(), QString("Pelvane Mill"));
    EXPECT_EQ(Globmod::AppTitle, QString("Pelvane Mill"));
    EXPECT_TRUE(Globmod::HistFile.endsWith("/APRO.HIS"));
    struct State
    {
        const char *name;
        bool visible, enabled, checked;
    } states[] = {
        {"MnuSave", false, true, false},       {"MnuEdit", false, true, false},
        {"MnuSearch", false, true, false},     {"MnuProgram", false, true, false},
        {"MnuGutter", true, true, true},       {"MnuLineNumbersonGutter", true, false, false},
        {"MnuFindNext", true, false, false},   {"MnuSpaces", false, true, false},
        {"MnuVentwise", false, true, false},   {"N5", false, true, false},
    };
    for (const auto &s : states) {
        QAction *a = w->menuItem(s.name);
        ASSERT_TRUE(a) << s.name;
        EXPECT_EQ(a->isVisible(), s.visible) << s.name;
        if (s.visible) { // Qt disables hidden items, so only shown ones have a state of their own
            EXPECT_EQ(a->isEnabled(), s.enabled) << s.name;
        }
        EXPECT_EQ(a->isChecked(), s.checked) << s.name;
    }
    EXPECT_EQ(w->menuItem("MnuRedo")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(w->menuItem("MnuSendfromScreen")->shortcut(), QKeySequence("Shift+F11"));
    EXPECT_EQ(w->menuItem("MnuSpaces")->text(), QString("   Remove Spaces"));
}

TEST_F(Vantry, CommandLineOpensAPathWithBlanks)
{
    const QString path = file("my dir/part one.T", "G0 X1\r\nM30\r\n");
    // The blanks cut the path into pieces, as a shell does with an unquoted name, and start-up has
    // to join them again.
    const QStringList parts = path.split(' ');
    for (const QStringList &args : {QStringList{path}, QStringList{'"' + path + '"'}, parts}) {
        // Builds a new window for each form of the arguments, since start-up runs once per window.
        // dir changes with it, but path is absolute and still points to the first folder.
        SetUp();
        start(args);
        EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + path + "]");
        EXPECT_EQ(w->CMemo()->lines(), QStringList({"G0 X1", "M30"}));
        EXPECT_FALSE(w->CMemo()->modified());
        EXPECT_EQ(w->recentFiles(), QStringList{path});
    }
    SetUp();
    start({dir + "/nothing.T"});
    EXPECT_EQ(w->windowTitle(), QString("Pelvane Mill"));
    EXPECT_EQ(w->CMemo()->lineCount(), 0);
}

TEST_F(Vantry, StartUpRunsOnceWhenABoxReactivatesTheWindow)
{
    const QString path = file("ro.T", "G1\r\n");
    // The read-only file makes start-up show a warning, which is the box during which the window
    // is activated again.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    int startups = 0;
    // Added before start(), because the steps run during the first activation.
    w->addStartupStep([&] { ++startups; });
    QString shown;
    whenModal([&](QWidget *m) {
        shown = testsupport::messageText(m);
        w->FormActivate(); // what the window's reactivation does while the box is up
        testsupport::clickButton(m, "OK");
    });
    start({path});
    w->FormActivate();
    EXPECT_EQ(shown, "Warning: " + path + " is Read Only, Changes Not Allowed");
    // FormActivate() has run at least three times by now: in start(), from inside the box and once
    // afterwards. The steps must still have run only once.
    EXPECT_EQ(startups, 1);
    EXPECT_EQ(w->CMemo()->lines(), QStringList{"G1"});
}

TEST_F(Vantry, SaveQuestionYesSavesAndNoDiscards)
{
    const QString path = file("a.T", "G1 X1\r\n");
    start({path});
    // The caret is at the start of the text after opening, so the first line becomes "N10 G1 X1".
    type("N10 ");
    EXPECT_TRUE(w->menuItem("MnuEdit")->isVisible());
    answerSaveQuestion("Yes");
    w->menuItem("MnuNew")->trigger();
    EXPECT_EQ(pelvane::readFileBytes(path), QByteArray("N10 G1 X1\r\n"));
    EXPECT_EQ(w->windowTitle(), QString("Pelvane Mill [Untitled]"));
    EXPECT_EQ(w->CMemo()->lineCount(), 0);

    type("G2");
    // Two handlers are now queued, and their order is the order of the boxes: the save question
    // first, then the open dialog that openByMenu() prepares for.
    answerSaveQuestion("No");
    openByMenu(path);
    EXPECT_EQ(w->CMemo()->lines(), QStringList{"N10 G1 X1"});
    EXPECT_FALSE(w->CMemo()->modified());
}

TEST_F(Vantry, YesWithACancelledSaveAbandonsTheCommand)
{
    start();
    using Command = std::function<void()>;
    // Five ways to lose the text. Each must ask first and give up if the save behind "Yes" is
    // cancelled.
    const std::pair<const char *, Command> commands[] = {
        {"New", [&] { w->menuItem("MnuNew")->trigger(); }},
        {"Open", [&] { w->menuItem("MnuOpen")->trigger(); }},
        {"Reload", [&] { w->menuItem("MnuReloadFile")->trigger(); }},
        {"Exit", [&] { w->menuItem("MnuExit")->trigger(); }},
        {"Close", [&] { w->close(); }},
    };
    for (const auto &[name, command] : commands) {
        // Sets up the same unsaved text for each round. The rounds share one window, so Exit and
        // Close must leave it open as well.
        w->CMemo()->setText("KEEP ME\r\n");
        w->CMemo()->setModified(true);
        answerSaveQuestion("Yes", QString(), true); // nothing opened: Save asks for a name
        command();
        EXPECT_EQ(w->CMemo()->lines(), QStringList{"KEEP ME"}) << name;
        EXPECT_TRUE(w->CMemo()->modified()) << name;
        EXPECT_TRUE(w->isVisible()) << name;
    }
}

TEST_F(Vantry, RefusedExecutableIsNeverWrittenBySave)
{
    // The literal is split because a hex escape runs on over hex digits, and the E of "ELF" would
    // be taken into it. The length is 1 + 10 = 11 bytes.
    const QByteArray binary("\x7f" "ELF binary", 11);
    const QString exe = file("tool.EXE", binary);
    start();
    whenModal([&](QWidget *m) {
        testsupport::acceptFileDialog(m, exe);
        // The refusal box comes up only after the file dialog has been accepted, so its handler is
        // queued from within the first.
        whenModal([&](QWidget *box) {
            EXPECT_EQ(testsupport::messageText(box), "Editing: " + exe + " With Pelvane is Not Allowed");
            EXPECT_EQ(box->windowTitle(), QString("Pelvane"));
            testsupport::clickButton(box, "OK");
        });
    });
    w->menuItem("MnuOpen")->trigger();
    // The caption names the refused file although nothing was loaded. Save therefore cannot rely
    // on the caption alone: it has to ask for a name, or it would write "G1" over the executable.
    EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + exe + "]");
    EXPECT_EQ(w->CMemo()->lineCount(), 0);
    type("G1");
    const QString chosen = dir + "/instead.T";
    whenModal([&](QWidget *d) { testsupport::acceptFileDialog(d, chosen); });
    EXPECT_TRUE(w->MnuSaveClick());
    EXPECT_EQ(pelvane::readFileBytes(exe), binary);
    EXPECT_EQ(pelvane::readFileBytes(chosen), QByteArray("G1"));
    EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + chosen + "]");
}

TEST_F(Vantry, SaveAfterNewAsksForANameEvenIfUntitledExists)
{
    start();
    const QString untitled = file("Untitled", "OLD");
    // With this folder current, the "Untitled" in the caption would resolve to the existing file.
    // A save that took it as a file name would overwrite OLD.
    QDir::setCurrent(dir);
    w->menuItem("MnuNew")->trigger();
    type("G0");
    whenModal([](QWidget *d) { testsupport::rejectModal(d); });
    EXPECT_FALSE(w->MnuSaveClick());
    EXPECT_EQ(pelvane::readFileBytes(untitled), QByteArray("OLD"));
    EXPECT_EQ(w->windowTitle(), QString("Pelvane Mill [Untitled]"));
    EXPECT_TRUE(w->CMemo()->modified());

    const QString chosen = dir + "/new.T";
    whenModal([&](QWidget *d) { testsupport::acceptFileDialog(d, chosen); });
    EXPECT_TRUE(w->MnuSaveClick());
    EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + chosen + "]");
    // The caret stays behind "G0" after the save, so the file ends up as "G0N1".
    type("N1");
    EXPECT_TRUE(w->MnuSaveClick()); // the file exists now: no dialog
    EXPECT_EQ(pelvane::readFileBytes(chosen), QByteArray("G0N1"));
}

TEST_F(Vantry, ReloadAfterInsertFileNeverSavesOverTheDocument)
{
    const QString doc = file("doc.T", "O1\r\nM30\r\n");
    const QString part = file("part.T", "G1 X5\r\nG1 Y5\r\n");
    start({doc});
    w->CMemo()->setCaretLine(1);
    whenModal([&](QWidget *d) { testsupport::acceptFileDialog(d, part); });
    w->menuItem("MnuInsertFile")->trigger();
    EXPECT_EQ(w->CMemo()->lines(), QStringList({"O1", "G1 X5", "G1 Y5", "M30"}));
    EXPECT_EQ(w->CMemo()->caretLine(), 3);
    EXPECT_TRUE(w->CMemo()->modified());

    answerSaveQuestion("No");
    // Reload opens the file last named in a dialog, which is the inserted part and not doc.T. The
    // caption and the target of the next save must change with the text, otherwise "N9 " and the
    // part's lines would replace the document.
    w->menuItem("MnuReloadFile")->trigger();
    EXPECT_EQ(w->CMemo()->lines(), QStringList({"G1 X5", "G1 Y5"}));
    type("N9 ");
    EXPECT_TRUE(w->MnuSaveClick());
    EXPECT_EQ(pelvane::readFileBytes(doc), QByteArray("O1\r\nM30\r\n"));
    EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + part + "]");
}

TEST_F(Vantry, ReloadKeepsCaretAndScroll)
{
    QByteArray text;
    for (int i = 0; i < 500; ++i)
        text += "G1 X" + QByteArray::number(i) + "\r\n";
    const QString doc = file("long.T", text);
    start({doc});
    w->CMemo()->setTopLine(200);
    w->CMemo()->setCaretLine(230);
    w->CMemo()->setCaretColumn(3);
    // Loading replaces the whole text, so the caret line, its column and the scroll position have
    // to be carried across it.
    w->menuItem("MnuReloadFile")->trigger();
    EXPECT_EQ(w->CMemo()->caretLine(), 230);
    EXPECT_EQ(w->CMemo()->caretColumn(), 3);
    EXPECT_EQ(w->CMemo()->topLine(), 200);
}

TEST_F(Vantry, OpenAndSaveAreByteExact)
{
    // Contains bytes from 0x80 up to 0xFF that are not valid UTF-8, so a detour through that
    // encoding would change them. The second text uses "\n" and has no line end after its last
    // line, which a save must not add.
    QByteArray crlf("%\r\nO0100 (\xC4\xD6\xDC \xB0 \xE9)\r\nG1 X-1.5\r\n\x80\x9F\xFF\r\n%\r\n");
    QByteArray lf("N1 G0 X0\nN2 (\xA7)\nN3 M30");
    for (const QByteArray &bytes : {crlf, lf}) {
        const QString path = file("rt.T", bytes);
        openByMenu(path);
        // Marks the unchanged text as modified, so that Save is asked to write back exactly what
        // was read.
        w->CMemo()->setModified(true);
        ASSERT_TRUE(w->MnuSaveClick());
        EXPECT_EQ(pelvane::readFileBytes(path), bytes);
    }
    // an edit keeps the file's own line ends
    const QString path = file("lf.T", lf);
    openByMenu(path);
    w->CMemo()->setCaretLine(1);
    // The caret is at the start of the second line, so a single "\n" is added in front of "N2" and
    // not "\r\n".
    w->CMemo()->newLine();
    ASSERT_TRUE(w->MnuSaveClick());
    EXPECT_EQ(pelvane::readFileBytes(path), QByteArray("N1 G0 X0\n\nN2 (\xA7)\nN3 M30"));
}

TEST_F(Vantry, UnreadableFileLeavesTheEditorAsItWas)
{
    const QString doc = file("doc.T", "G1\r\n");
    start({doc});
    const QString unreadable = dir + "/folder.T";
    // A folder with a file's name exists but cannot be read as text, and this holds for root too.
    QDir().mkpath(unreadable);
    // Reload takes its file from the dialog name, so this leads it to the folder without opening a
    // dialog.
    w->setDialogName(unreadable);
    QString shown;
    whenModal([&](QWidget *m) {
        shown = testsupport::messageText(m);
        testsupport::clickButton(m, "OK");
    });
    w->menuItem("MnuReloadFile")->trigger();
    EXPECT_EQ(shown, "Unable To Open " + unreadable);
    EXPECT_EQ(w->CMemo()->lines(), QStringList{"G1"});
    // The caption must still name doc.T, because a failed load changes neither the text nor the
    // document it belongs to.
    EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + doc + "]");
}

TEST_F(Vantry, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const QString doc = file("doc.T", "OLD\r\n");
    start({doc});
    w->CMemo()->setText(QString(100 * 1024, 'X'));
    bool ok;
    {
        // The text is 102400 bytes and the limit 4096, so the write fails partway. The block lifts
        // the limit again before the results are examined.
        const testsupport::FileSizeLimit limit(4096);
        ok = w->MnuSaveClick();
    }
    EXPECT_FALSE(ok);
    // The old content is complete, so the failed write has not cut the document short.
    EXPECT_EQ(pelvane::readFileBytes(doc), QByteArray("OLD\r\n"));
    // ASSERT, because the next check reads errors[0].
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(doc)) << errors[0].toStdString();
    // The text must still count as unsaved, so that closing the window asks about it.
    EXPECT_TRUE(w->CMemo()->modified());
}

TEST_F(Vantry, SaveAsAddsTheExtensionOfTheChosenFilter)
{
    start();
    w->CMemo()->setText("G1\r\n");
    whenModal([&](QWidget *d) {
        auto dlg = qobject_cast<QFileDialog *>(d);
        // at(1) is the second filter. Filter indexes count from 1 in withFilterExtension(), so
        // this is index 2 and gives "prog.PRO".
        dlg->selectNameFilter(dlg->nameFilters().at(1));
        testsupport::acceptFileDialog(d, dir + "/prog");
    });
    w->menuItem("MnuSaveAs")->trigger();
    EXPECT_EQ(pelvane::readFileBytes(dir + "/prog.PRO"), QByteArray("G1\r\n"));
    EXPECT_EQ(w->windowTitle(), "Pelvane Mill [" + dir + "/prog.PRO]");
    EXPECT_EQ(w->recentFiles().first(), dir + "/prog.PRO");
}

TEST_F(Vantry, MenuKeysReachTheMenuEvenWhileTheMenuIsHidden)
{
    start();
    w->CMemo()->setText("G1 X1\r\n");
    w->CMemo()->setModified(false);
    // Qt's own shortcut handling skips items whose menu is hidden, so Ctrl+C reaching MnuCopy
    // shows that the key is passed on by other means.
    w->menuItem("MnuEdit")->setVisible(false);
    int copies = 0;
    QObject::connect(w->menuItem("MnuCopy"), &QAction::triggered, [&] { ++copies; });
    QsciScintilla *view = w->CMemo()->view();
    view->setFocus();
    w->CMemo()->selectAll();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Exactly one: the key must neither be lost nor trigger the item twice.
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(w->CMemo()->modified()); // the menu's copy marks the text, the editor's own would not
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->CMemo()->lineCount(), 0); // undo of the text set above, by the menu item
}

TEST_F(Vantry, CloseQueryInGermanAsksInGerman)
{
    start();
    // Changed after the window was built, so the question has to take its language at the moment
    // it is asked.
    Globmod::Language = 2;
    w->CMemo()->setText("G1\r\n");
    w->CMemo()->setModified(true);
    QString caption;
    whenModal([&](QWidget *m) {
        caption = m->windowTitle();
        testsupport::clickButton(m, "No");
    });
    w->close();
    EXPECT_EQ(caption, QString::fromUtf8("Änderungen speichern"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Vantry, PrintsTheProgramToPdf)
{
    const QString doc = file("print me.T", "O4711\r\nG1 X25.4 Y-3\r\nM30\r\n");
    start({doc});
    const QString pdf = dir + "/out.pdf";
    // Set on the window's own printer in advance, so that accepting the print dialog unchanged
    // produces a PDF file.
    w->printer().setOutputFormat(QPrinter::PdfFormat);
    w->printer().setOutputFileName(pdf);
    whenModal([](QWidget *d) { static_cast<QDialog *>(d)->accept(); });
    w->menuItem("MnuPrint")->trigger();
    const std::optional<QString> found = testsupport::pdfText(pdf, 10000);
    // Must stop the test here, since the optional is dereferenced next.
    ASSERT_TRUE(found);
    const QString &text = *found;
    EXPECT_TRUE(text.contains("G1 X25.4 Y-3")) << text.toStdString();
    // The pages carry the document's name in addition to the program text.
    EXPECT_TRUE(text.contains("print me.T")) << text.toStdString();
}
