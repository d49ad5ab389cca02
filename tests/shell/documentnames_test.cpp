/*
 * Checks the rules for document names on plain strings: how a caption wraps a path and gives it
 * back, which extensions are refused, how command-line parts become one path, and what a save
 * filter adds. File existence is passed in as a function, so no disk is needed.
 */
#include "shell/documentnames.h"

#include <gtest/gtest.h>
#include <set>

using namespace docnames;

TEST(DocumentNames, CaptionAndTheNameSaveTakesBack)
{
    EXPECT_EQ(caption("Pelvane Mill", "/a/b c.T"), QString("Pelvane Mill [/a/b c.T]"));
    EXPECT_EQ(untitledCaption("Pelvane Mill"), QString("Pelvane Mill [Untitled]"));
    EXPECT_EQ(nameFromCaption("Pelvane Mill [/a/b c.T]"), QString("/a/b c.T"));
    EXPECT_EQ(nameFromCaption("Pelvane Mill"), QString());
    // "Untitled" comes back like any other name, so a caller has to tell it from a real file
    // itself.
    EXPECT_EQ(nameFromCaption("Pelvane Mill [Untitled]"), QString("Untitled"));
}

TEST(DocumentNames, RefusedKindsByUpperCasedExtension)
{
    for (const char *name : {"a.EXE", "a.exe", "/x/b.Dll", "c.sys"})
        EXPECT_TRUE(isRefusedKind(name)) << name;
    // Only the text after the last dot counts, and a name without a dot has no extension.
    for (const char *name : {"a.T", "exe", "a.exe.T", "a.NC"})
        EXPECT_FALSE(isRefusedKind(name)) << name;
}

TEST(DocumentNames, CommandLineFile)
{
    const std::set<QString> files = {"/tmp/my dir/part one.T", "/tmp/p.T"};
    // Lets the test decide which paths exist. Three parts such as "/tmp/my", "dir/part" and
    // "one.T" are joined with blanks and accepted because the result is in the set.
    auto exists = [&](const QString &p) { return files.count(p) > 0; };
    struct Case
    {
        QStringList args;
        QString want;
    } cases[] = {
        {{}, ""},
        {{"/tmp/my dir/part one.T"}, "/tmp/my dir/part one.T"},     // quoted by the shell
        {{"\"/tmp/my dir/part one.T\""}, "/tmp/my dir/part one.T"}, // quotes kept by the caller
        {{"/tmp/my", "dir/part", "one.T"}, "/tmp/my dir/part one.T"}, // unquoted with blanks
        {{" /tmp/p.T "}, "/tmp/p.T"},
        {{"/tmp/none.T"}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandLineFile(c.args, exists), c.want) << c.args.join('|').toStdString();
}

TEST(DocumentNames, SaveAsExtensionByFilterIndex)
{
    // Filter indexes start at 1, and the fourth adds nothing. A name that already has an extension
    // keeps it, whichever filter is chosen.
    EXPECT_EQ(withFilterExtension("/d/p", 1), QString("/d/p.T"));
    EXPECT_EQ(withFilterExtension("/d/p", 2), QString("/d/p.PRO"));
    EXPECT_EQ(withFilterExtension("/d/p", 3), QString("/d/p.NC"));
    EXPECT_EQ(withFilterExtension("/d/p", 4), QString("/d/p"));
    EXPECT_EQ(withFilterExtension("/d/p.nc", 2), QString("/d/p.nc"));
}
