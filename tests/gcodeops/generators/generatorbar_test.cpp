/*
 * Clicks through the generator bar with real widgets and a real editor, and checks the editor's
 * lines, caret and modified flag afterwards. A click ends in a control file section inserted into
 * the editor, in a dialog whose values fill such a section, or in a host callback that the fixture
 * records. The fixture shares the control file path, language and CAD mode with the bar by
 * pointer, so a test can change them between clicks. Dialogs run modally and block the click that
 * opens them, so their answer has to be registered with whenModal beforehand.
 */
#include "gcodeops/generators/controlfile.h"
#include "gcodeops/generators/drill.h"
#include "gcodeops/generators/drltip.h"
#include "gcodeops/generators/generatorbar.h"
#include "gcodeops/generators/tstrt.h"
#include "platform/app/guardedapplication.h"
#include "platform/app/programfolder.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"
#include "platform/fields/dialogfields.h"
#include "platform/lookout/lookoutbar.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <Qsci/qsciscintilla.h>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace pelvane;
using namespace pelvane::gcodeops;

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A main window stand-in: the bar beside the editor, a fresh data folder, and the
// host services the generators use, recorded.
struct BarFixture : ::testing::Test
{
    QString dataDir;
    QWidget window;
    EditorControl *editor = nullptr;
    QLineEdit *editCpth = nullptr;
    // The bar reads this through a pointer and also writes to it, for example when it falls back
    // to the default file or the user picks another one.
    QString controlFile;
    int language = 1;
    int cadMode = 0;
    int saveQuestions = 0;
    bool saveQuestionResult = true;
    QString documentName; // what Save writes
    QString dialogName;   // what Reload and Print use
    QStringList ran;      // the other generators run from the bar, in order
    // Declared last so that it is destroyed first, while the window, the editor and the values its
    // host points to still exist.
    std::unique_ptr<GeneratorBar> gen;

    void SetUp() override
    {
        dataDir = testsupport::tempFolder();
        // Has to be set before the bar is built, so that the data folder is this test's own.
        // TearDown removes it again for the tests that follow in the same process.
        qputenv("PELVANE_DATA_DIR", dataDir.toLocal8Bit());
        // The window is the parent of the editor and of the field below, and deletes both.
        editor = new EditorControl(&window);
        editCpth = new QLineEdit(&window);
        editCpth->hide();
        GeneratorBar::Host host;
        host.window = &window;
        host.editor = editor;
        // These are addresses, not copies: a test that assigns a new path, language or mode needs
        // no further call to tell the bar.
        host.controlFile = &controlFile;
        host.language = &language;
        host.cadMode = &cadMode;
        host.editCpth = editCpth;
        host.chkSaveChanges = [this] {
            ++saveQuestions;
            return saveQuestionResult;
        };
        // Sets both names at once; a test that needs a different starting point assigns them
        // itself.
        host.documentIsNow = [this](const QString &path) { documentName = dialogName = path; };
        // Keeps only the pointer to the name, which is fine for the string literals passed below
        // because they live as long as the program.
        const auto record = [this](const char *what) { return [this, what] { ran << what; }; };
        host.boltCircle = record("Boltcrc");
        host.grid = record("Grid");
        host.drillPointImport = record("DrillPt");
        host.pocket = record("Pocket");
        // Notes the mode at the moment of the call, which shows whether the bar set it before
        // starting the import.
        host.profileImport = [this] { ran << QString("ProfImp CadMode %1").arg(cadMode); };
        host.threadMill = record("ThreadMill");
        gen = std::make_unique<GeneratorBar>(host);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(gen->LOBar());
        layout->addWidget(editor->view(), 1);
        window.resize(700, 600);
        window.show();
        // Mouse clicks need a window that is really on screen. A failure here keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { qunsetenv("PELVANE_DATA_DIR"); }

    // A real click on an item of the bar.
    void click(int folder, int item)
    {
        LookOutBar *bar = gen->LOBar();
        // The folder is opened first, so that its list is showing when the item's rectangle is
        // asked for.
        bar->setActiveFolder(folder);
        QListWidget *list = bar->folderList(folder);
        // Leaves only this function on failure; the caller carries on and its own checks then fail
        // as well.
        ASSERT_LT(item, list->count());
        // An item outside the viewport could not be hit by the click below.
        list->scrollToItem(list->item(item));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(item)).center());
    }

    // Overwrites the same Mill.P at each call and makes it the current control file, so a test can
    // swap the contents halfway through.
    QString useControlFile(const QByteArray &text)
    {
        controlFile = dataDir + "/Mill.P";
        writeFile(controlFile, text);
        return controlFile;
    }
    void program(const QStringList &lines, int caret)
    {
        editor->loadBytes((lines.join("\r\n") + "\r\n").toLatin1());
        editor->setCaretLine(caret);
        // Cleared last, so that a later modified() tells only about the action under test.
        editor->setModified(false);
    }
};

// After the answer's last OK: a dialog that is still open fails the test
// instead of leaving it waiting.
void mustHaveClosed(QDialog *d)
{
    if (d->isVisible()) {
        // This failure does not stop the function, so reject() still runs and the click that is
        // waiting for the dialog can return.
        ADD_FAILURE() << d->objectName().toStdString() << " stayed open";
        d->reject();
    }
}

// No two bodies are alike, so the inserted text shows which section was read. The sections are
// deliberately not in numeric order. There is no 3002 or 3011, the sections the two dialogs fill.
const QByteArray kMill = "3027: Start\r\n%\r\nO1000\r\n"
                         "3003: Stop\r\nM0\r\n"
                         "3006: End\r\nM30\r\n"
                         "3007: Tool end\r\nM5\r\n"
                         "3012: Drill end\r\nG80\r\n"
                         "3010: Mill start\r\nG1 Z-.1\r\n"
                         "3044: CW\r\nG2 R1\r\n"
                         "3049: CCW\r\nG3 R1\r\n"
                         "3024: Boss\r\nG2 I-1\r\n";

} // namespace

TEST_F(BarFixture, BarItemsDispatchByPosition)
{
    useControlFile(kMill);
    struct Case
    {
        int folder, item;
        QStringList inserted;
        QStringList ran;
    };
    // Items {1, 0} and {2, 0} are left out because they open dialogs, which have tests of their
    // own.
    const Case cases[] = {
        {0, 0, {"%", "O1000"}, {}}, {0, 1, {"M0"}, {}},         {0, 2, {"M30"}, {}},
        {1, 1, {"M5"}, {}},         {2, 1, {}, {"DrillPt"}},    {2, 2, {}, {"Boltcrc"}},
        {2, 3, {}, {"Grid"}},       {2, 4, {"G80"}, {}},        {3, 0, {"G1 Z-.1"}, {}},
        {3, 1, {"G2 R1"}, {}},      {3, 2, {"G3 R1"}, {}},      {3, 3, {}, {"Pocket"}},
        {3, 4, {"G2 I-1"}, {}},     {3, 5, {}, {"ProfImp CadMode 2"}}, {3, 6, {}, {"ThreadMill"}},
    };
    for (const Case &c : cases) {
        // Each round starts from the same two lines with the caret on N2, so a block must land
        // between them.
        program({"N1", "N2"}, 1);
        ran.clear();
        // Reset each time, so the 2 recorded for the profile import can only come from that click.
        cadMode = 0;
        click(c.folder, c.item);
        EXPECT_EQ(editor->lines(), QStringList{"N1"} + c.inserted + QStringList{"N2"}) << c.folder << "," << c.item;
        EXPECT_EQ(ran, c.ran) << c.folder << "," << c.item;
    }
    // An index outside the table does nothing.
    program({"N1"}, 0);
    // The item handler takes no folder; it works on the active one, so that is set first.
    gen->LOBar()->setActiveFolder(0);
    gen->LOBarItemClick(7);
    EXPECT_EQ(editor->lines(), QStringList{"N1"});
}

TEST_F(BarFixture, BlockLandsAboveTheCaretLineAndTheCaretBelowIt)
{
    useControlFile(kMill);
    program({"A", "B", "C"}, 1);
    click(0, 0);
    EXPECT_EQ(editor->lines(), (QStringList{"A", "%", "O1000", "B", "C"}));
    EXPECT_EQ(editor->caretLine(), 3);
    EXPECT_TRUE(editor->modified());
    // Clicks stack in program order.
    click(0, 2);
    EXPECT_EQ(editor->lines(), (QStringList{"A", "%", "O1000", "M30", "B", "C"}));
    EXPECT_EQ(editor->caretLine(), 4);
    // One undo takes back one block.
    editor->undo();
    EXPECT_EQ(editor->lines(), (QStringList{"A", "%", "O1000", "B", "C"}));
    // At the end of the text and in an empty text.
    program({"A"}, 1);
    click(3, 1);
    EXPECT_EQ(editor->lines(), (QStringList{"A", "G2 R1"}));
    EXPECT_EQ(editor->caretLine(), 2);
    editor->loadBytes("");
    click(3, 2);
    EXPECT_EQ(editor->lines(), QStringList{"G3 R1"});
    EXPECT_EQ(editor->caretLine(), 1);
}

TEST_F(BarFixture, SavedEditsOfTheControlFileTakeEffectAtTheNextClick)
{
    useControlFile(kMill);
    program({"A"}, 0);
    click(0, 1);
    // The path stays the same and only the contents change. The second click must give M1, which
    // it can do only if the file is read again for each click.
    writeFile(controlFile, "3003: Stop\r\nM1\r\n");
    click(0, 1);
    EXPECT_EQ(editor->lines(), (QStringList{"M0", "M1", "A"}));
}

TEST_F(BarFixture, MissingKeyInsertsNothingButMarksTheText)
{
    useControlFile("3027:\r\n%\r\n");
    program({"A", "B"}, 1);
    click(3, 4); // Boss: no "3024:"
    EXPECT_EQ(editor->lines(), (QStringList{"A", "B"}));
    EXPECT_EQ(editor->caretLine(), 1);
    // The flag is set although no line changed. When the control file itself is missing, as in the
    // next test, it stays clear.
    EXPECT_TRUE(editor->modified());
}

TEST_F(BarFixture, MissingControlFileChangesNothingAndSaysNothing)
{
    controlFile = dataDir + "/gone/Mill.P";
    program({"A"}, 0);
    bool boxShown = false;
    // Would close a box and note it, should one appear. The answer refers to the local boxShown,
    // so the wait further down also makes sure it has expired before it can be triggered by the
    // tool start dialog.
    testsupport::whenModal([&](QWidget *w) { boxShown = true; testsupport::rejectModal(w); }, 300);
    click(0, 0);
    click(3, 4);
    gen->ImportUserSection("");
    QTest::qWait(700); // well past the answer's own time-out
    EXPECT_FALSE(boxShown);
    // The tool start asks first, then finds no file: nothing more.
    testsupport::whenModal([](QWidget *w) { qobject_cast<TFrmTstrt *>(w)->ButCan->click(); });
    click(1, 0);
    EXPECT_EQ(editor->lines(), QStringList{"A"});
    EXPECT_FALSE(editor->modified());
    EXPECT_EQ(controlFile, dataDir + "/gone/Mill.P"); // a chosen file stays chosen
}

TEST_F(BarFixture, UnreadableControlFileReachesTheErrorBoxAndChangesNothing)
{
    controlFile = "/proc/self/mem"; // a file that exists but cannot be read
    QStringList errors;
    // The reporter writes to the local list errors, so it has to be taken out again before this
    // test ends.
    GuardedApplication::setErrorReporter([&](const QString &text) { errors << text; });
    program({"A", "B"}, 1);
    click(0, 0);
    // The drill start: no cycle block, and no hole positions after it either.
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmDrill *>(w);
        // Every field gets a valid number, so that OK gets past the field checks and as far as
        // reading the file.
        for (QLineEdit *e : {d->EditRapidPlane, d->EditRetractplane, d->EditDepth, d->EditPecks, d->EditFeedrate})
            e->setText("1");
        // Choosing a hole pattern gives the test something to catch: had the handler gone on after
        // the error, "Boltcrc" would be in ran.
        d->setDrillLocation(TFrmDrill::BoltCircle);
        d->ButOK->click();
        mustHaveClosed(d);
    });
    click(2, 0);
    GuardedApplication::setErrorReporter(nullptr);
    // One error comes from the plain item and one from the drill start.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains("/proc/self/mem"));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(editor->lines(), (QStringList{"A", "B"}));
    EXPECT_FALSE(editor->modified());
    // The scan and the user sections swallow it.
    EXPECT_NO_THROW(gen->ChkUserDefined());
    EXPECT_NO_THROW(gen->ImportUserSection(""));
}

TEST_F(BarFixture, FreshInstallEveryBuiltInItemInsertsSomething)
{
    // No control file chosen: the shipped default, copied into the data folder.
    ASSERT_TRUE(QFile::exists(dataDir + "/Default.P"));
    const QByteArray shipped = readFileBytes(dataDir + "/Default.P");
    for (const char *key : {"3027:", "3003:", "3006:", "3002:", "3007:", "3011:", "3012:", "3010:", "3044:", "3049:",
                            "3024:"}) {
        const auto body = sectionBody(shipped, key);
        // Asks for the section first and then for at least one line in it; a bare header would
        // leave its item with nothing to insert.
        ASSERT_TRUE(body && !body->isEmpty()) << key;
    }
    // These items insert their section as it stands, which is why no placeholder or question mark
    // may remain in the text below.
    const std::pair<int, int> plainItems[] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 4},
                                              {3, 0}, {3, 1}, {3, 2}, {3, 4}};
    for (const auto &[folder, item] : plainItems) {
        program({"N1"}, 0);
        click(folder, item);
        EXPECT_GT(editor->lineCount(), 1) << folder << "," << item;
        for (const QString &l : editor->lines())
            EXPECT_FALSE(l.contains('#') || l.contains('?')) << l.toStdString();
    }
    // The path was empty at the start; the bar has stored the default it fell back to in the
    // shared string.
    EXPECT_EQ(controlFile, dataDir + "/Default.P");

    // The tool start and drill start fill every placeholder of their sections.
    program({"N1"}, 0);
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmTstrt *>(w);
        ASSERT_TRUE(d);
        // Paired with the fields by index. The 54 comes out as G54 and the 2500 as S2500, while
        // the two zeros become "X0." and "Y0." because coordinates get a decimal point.
        const char *values[] = {"10", "1", "1", "54", "2500", "0", "0"};
        QLineEdit *fields[] = {d->Editseqn, d->Edittnum, d->Edithgtoff, d->EditWofs, d->EditSspd, d->Editsx, d->EditSy};
        for (int i = 0; i < 7; ++i)
            fields[i]->setText(values[i]);
        d->Butok->click();
        mustHaveClosed(d);
    });
    click(1, 0);
    EXPECT_EQ(editor->lines(),
              (QStringList{"N10 T1 M06", "G00 G90 G54 X0. Y0. S2500 M3", "G43 H1 Z1. M8", "N1"}));

    // Goes through each entry of the cycle list, so a cycle whose placeholders are not all
    // replaced fails under its own number.
    for (int cycle = 0; cycle < kDrillCycleCount; ++cycle) {
        program({"N1"}, 0);
        testsupport::whenModal([cycle](QWidget *w) {
            auto *d = qobject_cast<TFrmDrill *>(w);
            ASSERT_TRUE(d);
            d->DrillCB->setCurrentIndex(cycle);
            d->EditRapidPlane->setText("1");
            d->EditRetractplane->setText(".1");
            d->EditDepth->setText("-.5");
            d->EditPecks->setText(".1");
            d->EditFeedrate->setText("8");
            d->ButOK->click();
            mustHaveClosed(d);
        });
        click(2, 0);
        // The rapid plane line, the cycle line and the original N1.
        ASSERT_EQ(editor->lineCount(), 3) << cycle;
        EXPECT_EQ(editor->line(0), "G0 Z1.");
        EXPECT_FALSE(editor->line(1).contains('#')) << editor->line(1).toStdString();
        // The numbers keep their form if they already have a point: "-.5" gives Z-.5 and ".1"
        // gives R.1, while the whole number 1 above became "Z1.".
        EXPECT_TRUE(editor->line(1).startsWith("G98 G" + drillCycleCode(cycle) + " Z-.5 R.1")) << cycle;
    }
}

TEST_F(BarFixture, UserDefinedFolderFromTheControlFile)
{
    // Three headers are special: 6001 has markup that must show up as plain text, 6002 has a blank
    // before its colon, and 6003 has no caption.
    useControlFile("3027:\r\n%\r\n"
                   "6000: Face Mill\r\nG1 X5\r\n"
                   "6001: <b>Probe</b>\r\nG31 Z-1\r\n"
                   "6002 : Spaced\r\nM1\r\n"
                   "6003:\r\nM0\r\n"
                   "6004: Last\r\nM9\r\n");
    // An old item that must be gone after the rebuild, which shows that the folder is replaced and
    // not added to.
    gen->LOBar()->insertItem(GeneratorBar::UDFolder, 0, "stale", 16);
    gen->ChkUserDefined();
    LookOutBar *bar = gen->LOBar();
    QStringList items;
    for (int i = 0; i < bar->itemCount(GeneratorBar::UDFolder); ++i) {
        items << bar->itemCaption(GeneratorBar::UDFolder, i);
        EXPECT_EQ(bar->itemImage(GeneratorBar::UDFolder, i), 16);
    }
    EXPECT_EQ(items, (QStringList{"Face Mill", "<b>Probe</b>", "Spaced", "Last"}));
    // Section 6003 keeps its entry although it has no item. From here on positions differ: "Last"
    // is item 3 in the folder but entry 4 in the sections.
    EXPECT_EQ(gen->UserSections()[3], "");
    EXPECT_EQ(gen->UserSections()[4], "Last");

    struct Case
    {
        int item;
        QStringList inserted;
    };
    // Item 2 inserts nothing, because its header reads "6002 :" and the key "6002:" does not occur
    // in it. Item 3 must give M9 from 6004; going by position would give 6003 and its M0.
    const Case cases[] = {{0, {"G1 X5"}}, {1, {"G31 Z-1"}}, {2, {}}, {3, {"M9"}}};
    for (const Case &c : cases) {
        program({"N1"}, 0);
        click(GeneratorBar::UDFolder, c.item);
        EXPECT_EQ(editor->lines(), c.inserted + QStringList{"N1"}) << c.item;
    }
    // A control file that is missing leaves the folder as it is.
    controlFile = dataDir + "/none.P";
    // The four items built above must survive, though none of them could be read from the missing
    // file.
    gen->ChkUserDefined();
    EXPECT_EQ(bar->itemCount(GeneratorBar::UDFolder), 4);
}

TEST_F(BarFixture, ToolStartDialog)
{
    // The text before the question mark is a note and is dropped. The result below shows what goes
    // where: #7 sequence number, #1 tool, #2 height offset, #5 speed, #3 and #4 the X and Y
    // position, #6 work offset.
    useControlFile("3002: Tool\r\nN#7 T#1 H#2 ? N#7 T#1 M6\r\nS#5 M3 M8\r\nG43 H#2 X#3 Y#4 G#6\r\n");
    program({"N1"}, 0);
    // Tool number by Enter fills the empty height offset; an invalid field keeps OK from closing.
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmTstrt *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->spindleDirection(), 0);
        EXPECT_TRUE(d->CBoxCoolnt->isChecked());
        d->Edittnum->setFocus();
        d->Edittnum->setText("12");
        QTest::keyClick(d->Edittnum, Qt::Key_Return);
        EXPECT_EQ(d->Edithgtoff->text(), "12");
        d->Edittnum->setText("13"); // a later change leaves the height offset alone
        QTest::keyClick(d->Edittnum, Qt::Key_Return);
        EXPECT_EQ(d->Edithgtoff->text(), "12");
        // Comes out as N10, without the fraction.
        d->Editseqn->setText("10.5");
        d->EditWofs->setText("55");
        d->EditSspd->setText("1,5"); // decimal comma: no number
        d->Editsx->setText("2");
        d->EditSy->setText("2.25");
        // This first OK must fail on the speed alone; the other fields hold numbers.
        d->Butok->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(isFieldRed(d->EditSspd));
        // The typed digits replace the rejected "1,5" and are not added to it, as S1500 in the
        // result shows.
        QTest::keyClicks(d->EditSspd, "1500"); // typing clears the red mark
        // Reverse turns the section's M3 into M4. Without coolant M8 is dropped but the blank
        // before it stays, hence "S1500 M4 " with a blank at its end.
        d->RGSdirReverse->setChecked(true);
        d->CBoxCoolnt->setChecked(false);
        d->Butok->click();
        mustHaveClosed(d);
    });
    click(1, 0);
    EXPECT_EQ(editor->lines(), (QStringList{"N10 T13 M6", "S1500 M4 ", "G43 H12 X2. Y2.25 G55", "N1"}));
    EXPECT_EQ(editor->caretLine(), 3);

    // The fields keep their texts; the next show ticks coolant again. Cancel inserts nothing.
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmTstrt *>(w);
        // The dialog keeps its state between two shows, including the spindle direction checked
        // below; only the coolant box is set afresh.
        EXPECT_EQ(d->Edittnum->text(), "13");
        EXPECT_TRUE(d->CBoxCoolnt->isChecked());
        EXPECT_EQ(d->spindleDirection(), 1);
        d->ButCan->click();
    });
    click(1, 0);
    EXPECT_EQ(editor->lineCount(), 4);

    // No "3002:" section: nothing inserted, caret where it was.
    useControlFile("3027:\r\n%\r\n");
    program({"A", "B"}, 1);
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmTstrt *>(w);
        // No field is filled in here, because the valid values from the first show are still
        // there.
        d->Butok->click();
        mustHaveClosed(d);
    });
    click(1, 0);
    EXPECT_EQ(editor->lines(), (QStringList{"A", "B"}));
    EXPECT_EQ(editor->caretLine(), 1);
}

TEST_F(BarFixture, DrillDialogAndHolePositions)
{
    // The result below shows what goes where: #1 cycle code, #3 depth, #6 retract plane, #20
    // dwell, #7 feed. The cycle has no use for Q#4, so that word vanishes and the blanks on both
    // sides of it remain, which explains the two blanks after "P500.".
    useControlFile("3011: Drill\r\nCycle ? G99 G#1 Z#3 R#6 P#20 Q#4 F#7\r\n");
    program({"N1"}, 0);
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmDrill *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->DrillCB->currentIndex(), 0);
        // The field next to Label5 is shared by the cycles, so EditPecks holds the dwell here and
        // the label says so.
        d->DrillCB->setCurrentIndex(2); // G82: dwell
        EXPECT_EQ(d->Label5->text(), "Dwell");
        d->EditRapidPlane->setText("0.1");
        // The event is sent straight to the field, so the test does not depend on which widget
        // really has the focus.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(d->EditRapidPlane, &leave); // leaving it fills the empty retract plane
        EXPECT_EQ(d->EditRetractplane->text(), "0.1");
        d->EditDepth->setText("-1");
        d->EditPecks->setText("500");
        d->EditFeedrate->setText("12");
        d->setDrillLocation(TFrmDrill::BoltCircle);
        d->ButOK->click();
        mustHaveClosed(d);
    });
    click(2, 0);
    EXPECT_EQ(editor->lines(), (QStringList{"G99 G82 Z-1. R0.1 P500.  F12.", "N1"}));
    EXPECT_EQ(ran, QStringList{"Boltcrc"});
    EXPECT_EQ(gen->FrmDrill()->EditDepth->text(), "-1."); // the point is written into the field too

    // G84 hides the feed field; with it empty OK does nothing visible.
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmDrill *>(w);
        d->DrillCB->setCurrentIndex(3);
        EXPECT_EQ(d->Label5->text(), "TPI");
        EXPECT_FALSE(d->EditFeedrate->isVisible());
        d->EditFeedrate->clear();
        d->ButOK->click();
        EXPECT_TRUE(d->isVisible());
        d->Butcancel->click();
    });
    ran.clear();
    click(2, 0);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(editor->lineCount(), 2);

    // No control file: no block, but the hole positions still come.
    controlFile = dataDir + "/none.P";
    testsupport::whenModal([](QWidget *w) {
        auto *d = qobject_cast<TFrmDrill *>(w);
        // Back to a cycle that shows the feed field, so that the keys can be typed into it. The
        // other fields still hold the numbers from the first show.
        d->DrillCB->setCurrentIndex(0);
        QTest::keyClicks(d->EditFeedrate, "12"); // typing clears the red mark
        d->setDrillLocation(TFrmDrill::Grid);
        d->ButOK->click();
        mustHaveClosed(d);
    });
    click(2, 0);
    EXPECT_EQ(ran, QStringList{"Grid"});
    // Still the two lines from the first drill start, so no block came in this time.
    EXPECT_EQ(editor->lineCount(), 2);
}

TEST_F(BarFixture, DrillTipCalculationThroughItsDialog)
{
    TFrmDrill *drill = gen->FrmDrill();
    struct Case
    {
        const char *depth;
        const char *diameter;
        int angle;
        bool ok;
        const char *expect;
    };
    // For a diameter of 0.5, angle entry 3 adds 0.15 in the direction of the depth's sign: -1
    // becomes -1.15 and 1 becomes 1.15. With no angle selected (-1) the depth stays as it was.
    const Case cases[] = {
        {"-1", "0.5", 3, true, "-1.15"},
        {"1", "0.5", 3, true, "1.15"},
        {"-1", "0.5", -1, true, "-1"},
        {"-1", "0.5", 3, false, "-1"}, // cancelled
        {"x", "0.5", 3, true, "x"},    // depth no number: nothing
    };
    for (const Case &c : cases) {
        drill->EditDepth->setText(c.depth);
        // Takes its own copy of the case, so the answer does not depend on the loop variable.
        testsupport::whenModal([c](QWidget *w) {
            auto *tip = qobject_cast<TFrmDrlTip *>(w);
            ASSERT_TRUE(tip);
            tip->EditDDia->setText(c.diameter);
            tip->CmboDang->setCurrentIndex(c.angle);
            if (c.ok)
                tip->Butok->click();
            else
                tip->ButCancel->click();
            mustHaveClosed(tip);
        });
        // Works without the drill dialog being shown; the form and its fields exist as soon as it
        // is asked for.
        drill->ButtipcalcClick();
        EXPECT_EQ(drill->EditDepth->text(), c.expect) << c.depth << " angle " << c.angle;
    }
    // OK refuses a diameter that is no number.
    testsupport::whenModal([](QWidget *w) {
        auto *tip = qobject_cast<TFrmDrlTip *>(w);
        tip->EditDDia->setText("abc");
        tip->Butok->click();
        EXPECT_TRUE(tip->isVisible());
        EXPECT_TRUE(isFieldRed(tip->EditDDia));
        // The refused OK leaves the dialog open, so it has to be cancelled here for the call below
        // to return.
        tip->ButCancel->click();
    });
    drill->ButtipcalcClick();
}

TEST_F(BarFixture, ControlFileMenuChoosesTheFileAndRebuildsTheFolder)
{
    const QString chosen = dataDir + "/Lathe.P";
    writeFile(chosen, "6000: Chosen\r\nM1\r\n");
    // The bar reads this through its pointer when the menu is used, and so picks the German title.
    language = 2;
    QString title;
    testsupport::whenModal([&](QWidget *w) {
        title = w->windowTitle();
        testsupport::acceptFileDialog(w, chosen);
    });
    gen->MnuControlPathClick();
    EXPECT_EQ(title, QString::fromUtf8("Wähle die Steuerungsdatei zum Anwenden"));
    EXPECT_EQ(controlFile, chosen);
    // The choice is kept in two places: the shared path for this session and the hidden field,
    // from which startUp takes it again.
    EXPECT_EQ(editCpth->text(), chosen);
    EXPECT_EQ(gen->LOBar()->itemCaption(GeneratorBar::UDFolder, 0), "Chosen");

    // Cancel changes nothing; start-up takes the persisted choice when it exists.
    testsupport::whenModal([](QWidget *w) { testsupport::rejectModal(w); });
    gen->MnuControlPathClick();
    EXPECT_EQ(controlFile, chosen);
    // Emptied so that the path can come back only from the hidden field.
    controlFile.clear();
    gen->startUp();
    EXPECT_EQ(controlFile, chosen);
    // At start-up a stored path without a file gives way to the default, whereas a path already in
    // use stays even if its file is gone.
    editCpth->setText(dataDir + "/none.P");
    controlFile.clear();
    gen->startUp();
    EXPECT_EQ(controlFile, dataDir + "/Default.P");
}

TEST_F(BarFixture, EditControlFileMakesTheControlFileTheDocument)
{
    // Plain LF line ends on purpose: the program below uses CRLF, so saving with the wrong ones
    // would show.
    const QString cf = useControlFile("3027: Start\nO1\n");
    const QString prog = dataDir + "/Part.T";
    writeFile(prog, "N1 G0\r\nN2 M30\r\n");
    editor->loadFile(prog);
    documentName = dialogName = prog;
    // Makes the program differ from its file, so there is something to lose when the control file
    // takes its place.
    editor->insertLine(0, "(changed)");
    ASSERT_TRUE(editor->modified());

    // Gives the path of the new document, or nullopt if the editor was left alone.
    const auto now = gen->MnuEditControlFileClick();
    ASSERT_EQ(now, cf);
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_EQ(documentName, cf); // Save writes here
    EXPECT_EQ(dialogName, cf);   // Reload and Print use this
    EXPECT_EQ(editor->lines(), (QStringList{"3027: Start", "O1"}));
    EXPECT_FALSE(editor->modified());
    EXPECT_FALSE(editor->canUndo()); // no way back into the program's text

    // Save (what the window does with the document's name) writes the control file
    // in its own line ends and leaves the program alone.
    editor->addLine("M1");
    // Uses the name the bar reported through documentIsNow; had it not been updated, this would
    // overwrite the program.
    editor->saveFile(documentName);
    EXPECT_EQ(readFileBytes(cf), QByteArray("3027: Start\nO1\nM1\n"));
    EXPECT_EQ(readFileBytes(prog), QByteArray("N1 G0\r\nN2 M30\r\n"));
    // Reload (the dialog name) brings back the control file, not the program.
    editor->loadFile(dialogName);
    EXPECT_EQ(editor->line(0), "3027: Start");
}

TEST_F(BarFixture, EditControlFileThatCannotHappenChangesNothing)
{
    program({"N1"}, 0);
    editor->insertLine(0, "(mine)");
    documentName = dialogName = "Part.T";

    // A save that did not happen keeps the program.
    useControlFile("3027:\r\nO1\r\n");
    // The host's false means stop: the control file must not be loaded over unsaved text.
    saveQuestionResult = false;
    EXPECT_EQ(gen->MnuEditControlFileClick(), std::nullopt);
    saveQuestionResult = true;

    // An unreadable control file: the error, and the program as it was.
    controlFile = "/proc/self/mem";
    // Called directly, so the exception reaches the test. The checks further down show that the
    // editor and both names were not touched before it was thrown.
    EXPECT_THROW(gen->MnuEditControlFileClick(), FileError);

    // No control file and the dialog cancelled: nothing, silently.
    controlFile = dataDir + "/none.P";
    testsupport::whenModal([](QWidget *w) { testsupport::rejectModal(w); });
    EXPECT_EQ(gen->MnuEditControlFileClick(), std::nullopt);

    // Checked once for all three attempts, since none of them may leave a trace.
    EXPECT_EQ(editor->lines(), (QStringList{"(mine)", "N1"}));
    EXPECT_TRUE(editor->modified());
    EXPECT_EQ(documentName, "Part.T");
    EXPECT_EQ(dialogName, "Part.T");

    // With no file, the dialog's choice becomes the control file (the folder untouched).
    const QString picked = dataDir + "/Picked.P";
    writeFile(picked, "6000: X\r\nM1\r\n");
    controlFile = dataDir + "/none.P";
    testsupport::whenModal([&](QWidget *w) { testsupport::acceptFileDialog(w, picked); });
    EXPECT_EQ(gen->MnuEditControlFileClick(), picked);
    EXPECT_EQ(controlFile, picked);
    // Unlike the control path menu, this way neither stores the choice in the hidden field nor
    // rebuilds the folder, although Picked.P has a 6000 section to offer.
    EXPECT_EQ(editCpth->text(), "");
    EXPECT_EQ(gen->LOBar()->itemCount(GeneratorBar::UDFolder), 0);
}
