/*
 * Carries a window's placement, bound values and recent-file list from one window object to the
 * next through a QSettings file, and checks what arrives. The fixture points the user scope at a
 * new folder before a test, so the windows inside one test share a file and start without stored
 * values. A window sets its design values, declares its bindings and calls restore() last. A store
 * follows on hiding, closing, an explicit store() or destruction, which is why several tests end a
 * first window in an inner block and read the values back through a second one.
 */
#include "platform/settings/formsettings.h"
#include "platform/settings/recentfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "tests/support/modal.h"

using namespace pelvane;

namespace {

const QString kCompany = QStringLiteral("Pelvane Mill");

// Each test gets its own configuration folder.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configDir = testsupport::tempFolder();
        // setPath() is process-wide and affects only QSettings objects created afterwards, so it
        // has to run before a test builds its first window.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir);
    }
    QString configFile() const
    {
        // Follows the layout QSettings uses on Unix, folder/organization/application.conf.
        // writeConfig() depends on it: bytes written under another name would not be read by the
        // window.
        return configDir + "/" + kCompany + "/" + QCoreApplication::applicationName() + ".conf";
    }
    void writeConfig(const QByteArray &bytes) const
    {
        // The company folder does not exist yet in a fresh configuration folder, and QFile::open()
        // creates the file but not its parent folders.
        QDir().mkpath(QFileInfo(configFile()).path());
        QFile f(configFile());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString configDir;
};

// A main window as the program builds one: design values, then the list, then restore.
struct MainWindow : QMainWindow
{
    QMenu *fileMenu = menuBar()->addMenu("&File");
    QAction *open = fileMenu->addAction("&Open");
    QAction *mnuRecent = fileMenu->addAction("Recent Files");
    QAction *print = fileMenu->addAction("Print");
    QAction *gutter = new QAction("Gutter", this);
    QLineEdit *editCpth = new QLineEdit(this);
    int decimals = 4;
    // Declared last, so it is built after the members its bindings use and destroyed before them.
    // A window that was never shown stores at destruction, when the getter still has to read
    // decimals and the widgets must still exist.
    FormSettings settings;

    explicit MainWindow(const QString &formName = "FrmVantry")
        : settings(this, formName, kCompany, QString(),
                   FormSettings::Placement | FormSettings::State | FormSettings::MainForm)
    {
        // The design values must be in place before restore(), because a key that is absent or
        // unusable leaves the current value as it is.
        setGeometry(16, 30, 774, 668);
        gutter->setCheckable(true);
        gutter->setChecked(true);
        editCpth->hide();
        settings.addChecked("MnuGutter.Checked", gutter);
        settings.addText("EditCpth.Text", editCpth);
        // 0 and 5 are the accepted limits. A stored number outside them is dropped, not clamped: 9
        // leaves decimals at 4 instead of making it 5.
        settings.addInt("FrmProFrm.Decimals", [this] { return decimals; }, [this](int d) { decimals = d; }, 0, 5);
        // The entries appear where mnuRecent stands, between Open and Print. mnuRecent itself is
        // only the hidden anchor.
        settings.enableRecentFiles(fileMenu, mnuRecent);
        settings.restore();
    }
    QStringList menuTexts() const
    {
        QStringList out;
        for (QAction *a : fileMenu->actions())
            if (a->isVisible())
                out << a->text();
        return out;
    }
};

} // namespace

TEST_F(Settings, FirstRunKeepsTheDesignValues)
{
    MainWindow w;
    EXPECT_EQ(w.geometry(), QRect(16, 30, 774, 668));
    EXPECT_TRUE(w.gutter->isChecked());
    EXPECT_EQ(w.editCpth->text(), "");
    EXPECT_EQ(w.decimals, 4);
    EXPECT_TRUE(w.settings.recentFiles()->files().isEmpty());
    EXPECT_EQ(w.menuTexts(), QStringList({"&Open", "Print"})) << "the anchor item stays hidden";
}

TEST_F(Settings, RoundTripOfPlacementListAndRecentFiles)
{
    QStringList mruClicks;
    {
        MainWindow w;
        w.show();
        w.setGeometry(40, 50, 600, 400);
        w.gutter->setChecked(false);
        w.editCpth->setText("/home/op/Default.P");
        w.decimals = 2;
        // The list grows A; B A; C B A; then the second A moves to the front, A C B; then D A C B;
        // and E pushes out the oldest, B, leaving E D A C.
        for (const char *f : {"/p/A.T", "/p/B.T", "/p/C.T", "/p/A.T", "/p/D.T", "/p/E.T"})
            w.settings.recentFiles()->add(f);
        w.close(); // stores
    }
    MainWindow w;
    EXPECT_EQ(w.geometry(), QRect(40, 50, 600, 400));
    EXPECT_FALSE(w.gutter->isChecked());
    EXPECT_EQ(w.editCpth->text(), "/home/op/Default.P");
    EXPECT_EQ(w.decimals, 2);
    // Newest first, the re-added A folded into one entry, at most four.
    EXPECT_EQ(w.settings.recentFiles()->files(), QStringList({"/p/E.T", "/p/D.T", "/p/A.T", "/p/C.T"}));
    // The menu shows bare file names, while files() keeps the full paths.
    EXPECT_EQ(w.menuTexts(), QStringList({"&Open", "E.T", "D.T", "A.T", "C.T", "Print"}));

    // Opening a listed file moves it to the top; a click reports the full name.
    w.settings.recentFiles()->add("/p/C.T");
    EXPECT_EQ(w.menuTexts(), QStringList({"&Open", "C.T", "E.T", "D.T", "A.T", "Print"}));
    QObject::connect(w.settings.recentFiles(), &RecentFiles::mruClicked,
                     [&](QAction *, int index, const QString &name) { mruClicks << QString::number(index) + name; });
    // The list is now C, E, D, A, so the entry at index 2 is D.T and the slot records "2" followed
    // by "/p/D.T".
    w.settings.recentFiles()->entries().at(2)->trigger();
    EXPECT_EQ(mruClicks, QStringList({"2/p/D.T"}));

    auto s = w.settings.openSettings();
    EXPECT_EQ(s->value("FrmVantry/ScreenRes").toString().count('x'), 1);
    EXPECT_EQ(s->value("FrmVantry/State").toInt(), 0);
    EXPECT_TRUE(s->value("FrmVantry/MainForm").toBool());
    // The dot in the binding name "MnuGutter.Checked" becomes a group separator in the key, and
    // the flag is kept as the word "false".
    EXPECT_EQ(s->value("FrmVantry/MnuGutter/Checked").toString(), "false");
}

TEST_F(Settings, OneWindowNeverOverwritesAnother)
{
    {
        // Both windows are open on one file, each with a group named after its form. They end in
        // reverse order, so FrmA stores after FrmB and must leave FrmB's decimals of 3 alone.
        MainWindow a("FrmA");
        MainWindow b("FrmB");
        a.decimals = 1;
        b.decimals = 3;
        a.settings.recentFiles()->add("/p/a.T");
        // Both stored when destroyed (never shown).
    }
    MainWindow a("FrmA");
    MainWindow b("FrmB");
    EXPECT_EQ(a.decimals, 1);
    EXPECT_EQ(b.decimals, 3);
    EXPECT_EQ(a.settings.recentFiles()->files(), QStringList({"/p/a.T"}));
    EXPECT_TRUE(b.settings.recentFiles()->files().isEmpty());
}

TEST_F(Settings, StoresOncePerShowing)
{
    auto w = std::make_unique<MainWindow>();
    w->show();
    w->decimals = 1;
    w->hide(); // stores
    w->decimals = 5; // changed while hidden after its store: not stored in this run
    // Destruction stores for a window that was never shown, but this one has already stored for
    // its showing, so the file keeps 1.
    w.reset();
    {
        MainWindow again;
        EXPECT_EQ(again.decimals, 1);
        again.show();
        again.decimals = 3;
        again.hide(); // showing re-armed the store
    }
    MainWindow last;
    EXPECT_EQ(last.decimals, 3);
}

TEST_F(Settings, DamagedValuesGiveTheDesignValues)
{
    // Each value is judged on its own, so one bad entry does not spoil its neighbours. The height
    // does not fit a 32-bit int, "2x" is not a whole number and "perhaps" is no boolean. In the
    // file a backslash inside a key is the group separator, so MnuGutter\Checked is read as
    // MnuGutter/Checked.
    writeConfig("[FrmVantry]\n"
                "Left=70\nTop=garbage\nWidth=-5\nHeight=999999999999\nState=2x\n"
                "MnuGutter\\Checked=perhaps\n"
                "EditCpth\\Text=/ok/path.P\n"
                "FrmProFrm\\Decimals=9\n"
                "MRUList=@Variant(\\0\\0\\0\\x7f\\xff\\xff)\n"
                "\x01\x02\xff\xfe broken line without equals\n");
    MainWindow w;
    EXPECT_EQ(w.geometry(), QRect(70, 30, 774, 668)) << "only Left was sound";
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
    EXPECT_TRUE(w.gutter->isChecked());
    EXPECT_EQ(w.editCpth->text(), "/ok/path.P");
    EXPECT_EQ(w.decimals, 4) << "9 is out of range";
    EXPECT_TRUE(w.settings.recentFiles()->files().isEmpty());
}

TEST_F(Settings, BinaryGarbageOrAnUnusableFolderNeverStopsTheProgram)
{
    QByteArray junk;
    // 7919 is odd, so the low byte passes through all 256 values before it repeats: 0, 239, 222
    // and so on. The junk is the same in each run, which keeps a failure repeatable.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) & 0xff));
    writeConfig(junk);
    {
        MainWindow w;
        EXPECT_EQ(w.decimals, 4);
        EXPECT_TRUE(w.gutter->isChecked());
        w.decimals = 2;
    }
    MainWindow again; // the store over the damaged file was read back
    EXPECT_EQ(again.decimals, 2);

    // A configuration folder that cannot exist (under a regular file).
    const QString file = testsupport::tempFolder() + "/plain";
    // A regular file where a parent folder is needed makes creating the folder fail whatever the
    // user's rights are, which permission bits would not do for root.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, file + "/config");
    {
        MainWindow w;
        EXPECT_EQ(w.decimals, 4);
        w.decimals = 1;
        w.settings.store();
        // An access error is acceptable here, so the status is not compared with NoError.
        EXPECT_NE(w.settings.openSettings()->status(), QSettings::FormatError);
    }
    MainWindow none;
    EXPECT_EQ(none.decimals, 4);
}

TEST_F(Settings, SplitterAndPropertyBindings)
{
    int position = 0;
    {
        QWidget window;
        auto *split = new QSplitter(&window);
        split->addWidget(new QWidget);
        split->addWidget(new QWidget);
        split->setGeometry(0, 0, 800, 300);
        QLineEdit *edit = new QLineEdit(&window);
        // Declared after window, so it is destroyed first and can still read the splitter and the
        // edit when the block ends.
        FormSettings s(&window, "FrmSplit", kCompany);
        s.addSplitter("PTSplitter1.Position", split);
        s.addProperty("EditX.MaxLength", edit, "maxLength");
        s.restore();
        window.resize(800, 300);
        window.show();
        QTest::qWait(10);
        split->setSizes({123, 677});
        // setSizes() is a request: the handle takes part of the 800 pixels and Qt may adjust the
        // panes. The position actually reached is read back for the comparison at the end.
        position = split->sizes().first();
        // Guards against comparing two collapsed panes, which would agree without proving
        // anything.
        ASSERT_GT(position, 100);
        edit->setMaxLength(7);
    }
    QWidget window;
    auto *split = new QSplitter(&window);
    split->addWidget(new QWidget);
    split->addWidget(new QWidget);
    QLineEdit *edit = new QLineEdit(&window);
    FormSettings s(&window, "FrmSplit", kCompany);
    s.addSplitter("PTSplitter1.Position", split);
    s.addProperty("EditX.MaxLength", edit, "maxLength");
    s.restore();
    EXPECT_EQ(edit->maxLength(), 7);
    // The size is set only after restore(), so the restored position has to survive a later resize
    // and the first showing.
    window.resize(800, 300);
    split->setGeometry(0, 0, 800, 300);
    window.show();
    QTest::qWait(10);
    EXPECT_EQ(split->sizes().first(), position) << "a pixel position, not a proportion";
}
