// Edit Control File in the real main window: Save and Reload act on the control
// file while it is open, never on the program that was open before.
#include "gcodeops/generators/generatorbar.h"
#include "platform/app/textfile.h"
#include "platform/lookout/lookoutbar.h"
#include "shell/frmvantry.h"
#include "shell/globmod.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pelvane;
using namespace pelvane::gcodeops;

namespace {

// Joins a real main window and a generator bar the way the tests need them. The control file path
// is a static of Globmod, so it is shared between the tests of the whole process.
class ControlFileInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testsupport::tempFolder();
        // Set before the window is built, so that whatever is looked up in the program folder is
        // found in the temporary one.
        qputenv("PELVANE_DATA_DIR", (dir + "/data").toLocal8Bit());
        Globmod::FirstActivate = false;
        // The static outlives a test. Without this, the next test would start with a path into an
        // earlier temporary folder.
        Globmod::ControlFile.clear();
        w = std::make_unique<TFrmVantry>();
        GeneratorBar::Host host;
        host.window = w.get();
        host.editor = w->CMemo();
        // The host gets the address, not the text, so a test can assign Globmod::ControlFile after
        // SetUp and the bar still sees it.
        host.controlFile = &Globmod::ControlFile;
        host.language = &Globmod::Language;
        host.editCpth = w->EditCpth();
        host.chkSaveChanges = [this] { return w->ChkSaveChanges(); };
        // This callback moves both names to the opened control file. If it left one behind, a
        // later Save or Reload could still go to the program.
        host.documentIsNow = [this](const QString &path) {
            w->setDocumentName(path);
            w->setDialogName(path);
        };
        gen = std::make_unique<GeneratorBar>(host);
        w->setGeneratorBar(gen->LOBar());
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The bar goes first: its host holds plain pointers into the window, and its callbacks use
        // `w`.
        gen.reset();
        w.reset();
        qunsetenv("PELVANE_DATA_DIR");
    }

    // Writes the bytes unchanged, so the tests decide on the line ends. The file is closed when
    // `f` goes out of scope, before the caller uses the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void openProgram(const QString &path)
    {
        // FlOpen takes no path; it has to find it in the dialog name, so this comes first.
        // Clearing the modified flag at the end makes the program count as unchanged.
        w->setDialogName(path);
        w->FlOpen();
        w->setDocumentName(path);
        w->CMemo()->setModified(false);
    }

    QString dir;
    std::unique_ptr<TFrmVantry> w;
    std::unique_ptr<GeneratorBar> gen;
};

} // namespace

TEST_F(ControlFileInWindow, SaveAndReloadActOnTheControlFile)
{
    const QString prog = file("Part.T", "N1 G0 X0\r\nN2 M30\r\n");
    Globmod::ControlFile = file("Mill.P", "3027: Start\r\n%\r\n");
    openProgram(prog);

    ASSERT_EQ(gen->MnuEditControlFileClick(), Globmod::ControlFile);
    EXPECT_TRUE(w->windowTitle().contains("[" + Globmod::ControlFile + "]"));
    EXPECT_EQ(w->documentName(), Globmod::ControlFile);
    EXPECT_EQ(w->dialogName(), Globmod::ControlFile);
    EXPECT_FALSE(w->CMemo()->modified());

    w->CMemo()->addLine("O1000");
    ASSERT_TRUE(w->MnuSaveClick());
    // The added line is written with the CR LF style of the file and gets a line end of its own.
    EXPECT_EQ(readFileBytes(Globmod::ControlFile), QByteArray("3027: Start\r\n%\r\nO1000\r\n"));
    EXPECT_EQ(readFileBytes(prog), QByteArray("N1 G0 X0\r\nN2 M30\r\n"));

    // Reload brings back the control file, and Save after it still writes there.
    w->CMemo()->setLine(2, "O2000");
    // With the flag cleared there are no changes to ask about. No modal handler is waiting here,
    // so a question box would stop the test.
    w->CMemo()->setModified(false);
    w->MnuReloadFileClick();
    EXPECT_EQ(w->CMemo()->line(2), "O1000");
    w->CMemo()->addLine("M30");
    ASSERT_TRUE(w->MnuSaveClick());
    EXPECT_EQ(readFileBytes(Globmod::ControlFile), QByteArray("3027: Start\r\n%\r\nO1000\r\nM30\r\n"));
    EXPECT_EQ(readFileBytes(prog), QByteArray("N1 G0 X0\r\nN2 M30\r\n"));
}

TEST_F(ControlFileInWindow, ModifiedProgramIsOfferedForSavingFirst)
{
    const QString prog = file("Part.T", "N1 G0 X0\r\n");
    Globmod::ControlFile = file("Mill.P", "3003: Stop\r\nM0\r\n");
    openProgram(prog);
    w->CMemo()->addLine("N2 M30");

    QString question;
    // Registered before the click, because the box runs its own event loop and the click does not
    // return until the box is answered.
    testsupport::whenModal([&](QWidget *box) {
        question = testsupport::messageText(box);
        testsupport::clickButton(box, "Yes");
    });
    ASSERT_EQ(gen->MnuEditControlFileClick(), Globmod::ControlFile);
    EXPECT_EQ(question, "Would you like to save the current changes ?");
    // The program was saved to its own file, then the control file took its place.
    EXPECT_EQ(readFileBytes(prog), QByteArray("N1 G0 X0\r\nN2 M30\r\n"));
    EXPECT_EQ(w->CMemo()->lines(), (QStringList{"3003: Stop", "M0"}));
    EXPECT_FALSE(w->CMemo()->modified());
    ASSERT_TRUE(w->MnuSaveClick());
    EXPECT_EQ(readFileBytes(Globmod::ControlFile), QByteArray("3003: Stop\r\nM0\r\n"));
    EXPECT_EQ(readFileBytes(prog), QByteArray("N1 G0 X0\r\nN2 M30\r\n"));
}
