// Shared main of the test programs: a QApplication (windows are driven on the
// platform ctest sets) around GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

#include "platform/app/guardedapplication.h"

int main(int argc, char **argv)
{
    // Settings of test windows go to a folder of this run, never the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    pelvane::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
