// The built program starts, plots a file named on its command line and keeps
// running until it is ended.
#include "tests/support/modal.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

TEST(SkelmarProgram, StartsWithAFileAndSlashL)
{
    const QString bin = qEnvironmentVariable("PELVANE_BIN_DIR") + "/skelmar";
    ASSERT_TRUE(QFile::exists(bin)) << bin.toStdString();
    const QString folder = testsupport::tempFolder();
    QFile f(folder + "/turn part.t");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("G0 X10 Z5\r\nG1 Z0\r\nG2 Z-10 X10 R5\r\n");
    f.close();
    // The file's name holds a space and arrives as two arguments, as an unquoted command line
    // would deliver it. The runs with /L, without it and with no arguments ask only that the
    // program stays up.
    for (const QStringList &args : {QStringList{folder + "/turn", "part.t", "/L"}, QStringList{folder + "/turn", "part.t"},
                                    QStringList{}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen lets the windows open without a display; XDG_CONFIG_HOME keeps settings files
        // in the temporary folder.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", folder);
        p.setProcessEnvironment(env);
        p.start(bin, args);
        ASSERT_TRUE(p.waitForStarted(10000));
        // False here means the 1.5 s ran out with the process still alive.
        EXPECT_FALSE(p.waitForFinished(1500)) << "ended early: " << p.readAllStandardError().toStdString();
        p.terminate();
        p.waitForFinished(5000);
    }
}
