/*
 * Checks reading and replacing files as plain bytes, and detecting their line end style. Failures
 * arrive as FileError, and a failed write must leave the old content in place.
 */
#include "platform/app/textfile.h"
#include "tests/support/modal.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pelvane;

namespace {
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(TextFile, EveryByteRoundTrips)
{
    // Includes zero bytes and lone CR and LF characters, which a text conversion on the way would
    // change.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    all += "\r\nG1 X1\r\n";
    const QString path = testsupport::tempFolder() + "/all.T";
    writeFileAtomically(path, all);
    EXPECT_EQ(readFileBytes(path), all);
}

TEST(TextFile, LineEndStyle)
{
    // The first line end decides, even when others follow.
    EXPECT_EQ(detectLineEnd("G1\r\nG2\n"), LineEnd::CrLf);
    EXPECT_EQ(detectLineEnd("G1\nG2\r\n"), LineEnd::Lf);
    EXPECT_EQ(detectLineEnd("G1"), LineEnd::CrLf); // no line end: new-document style
}

TEST(TextFile, MissingFileIsAnError)
{
    EXPECT_THROW(readFileBytes(testsupport::tempFolder() + "/none.T"), FileError);
}

TEST(TextFile, FailedWriteKeepsTheOldFile)
{
    const QString path = testsupport::tempFolder() + "/old.T";
    writeRaw(path, "OLD\r\n");
    // A file-size limit makes the write fail even for root, like a full disk.
    {
        // The limit applies only inside this block. The 64 KB write exceeds its 1024 bytes, and
        // the old file is read back after it is lifted.
        const testsupport::FileSizeLimit limit(1024);
        EXPECT_THROW(writeFileAtomically(path, QByteArray(64 * 1024, 'X')), FileError);
    }
    EXPECT_EQ(readFileBytes(path), QByteArray("OLD\r\n"));
}
