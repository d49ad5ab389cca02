// Shared main of the test programs: a QApplication (windows are driven on the
// platform ctest sets) around GoogleTest.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

#include "platform/app/guardedapplication.h"

int main(int argc, char **argv)
{
    pelvane::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
