/*
 * Checks that AddSlash adds a slash only where the path lacks one.
 */
#include "platform/app/programfolder.h"

#include <gtest/gtest.h>

using namespace pelvane;

TEST(AddSlash, AppendsOneSlash)
{
    EXPECT_EQ(AddSlash("/home/op/progs"), "/home/op/progs/");
    EXPECT_EQ(AddSlash("/home/op/progs/"), "/home/op/progs/");
    EXPECT_EQ(AddSlash(""), "/");
}
