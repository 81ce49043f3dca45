#include "platform/TextOutput.h"
#include "support/ByPath.h"
#include "support/ExsWriter.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using exstest::namesIn;
using exstest::readFile;

TEST(SfzFile, WritesExactBytesWithoutAddedLineEnding) {
    exstest::TempDir dir;
    const std::string path = dir / "Piano.sfz";
    const std::string bytes = "// caf\xC3\xA9\n<group>\n<region> sample=\xE2\x82\xAC \xFF.wav";
    const platform::IoStatus written = exstest::writeFileAtomically(path, bytes);
    ASSERT_TRUE(written.ok()) << written.reason();
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

TEST(SfzFile, ReplacesExistingFileAndKeepsItsPermissions) {
    exstest::TempDir dir;
    const std::string path = dir.write("Piano.sfz", std::string(5000, 'o'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const platform::IoStatus written = exstest::writeFileAtomically(path, "new");
    ASSERT_TRUE(written.ok()) << written.reason();
    EXPECT_EQ(readFile(path), "new");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

TEST(SfzFile, WritesThroughLinkToFile) {
    exstest::TempDir dir;
    const std::string real = dir.write("elsewhere/Piano.sfz", "old");
    const std::string link = dir / "Piano.sfz";
    fs::create_symlink(real, link);
    const platform::IoStatus written = exstest::writeFileAtomically(link, "new");
    ASSERT_TRUE(written.ok()) << written.reason();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "new");
}

TEST(SfzFile, MissingFolderFails) {
    exstest::TempDir dir;
    EXPECT_EQ(exstest::writeFileAtomically(dir / "gone/Piano.sfz", "text").reason(), "No such file or directory");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(SfzFile, FolderInTheWayFailsAndStaysUntouched) {
    exstest::TempDir dir;
    dir.write("Piano.sfz/inside.txt", "keep");
    EXPECT_EQ(exstest::writeFileAtomically(dir / "Piano.sfz", "text").reason(), "Is a directory");
    EXPECT_EQ(readFile(dir / "Piano.sfz/inside.txt"), "keep");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

// A write that fails half way (here: the file size limit) leaves the previous
// file whole and no temporary file behind.
TEST(SfzFile, FailedWriteKeepsPreviousFile) {
    exstest::TempDir dir;
    const std::string previous = "// previous export\n<region> sample=a.wav";
    const std::string path = dir.write("Piano.sfz", previous);

    platform::IoStatus status;
    {
        exstest::FileSizeLimit limit(4096);
        status = exstest::writeFileAtomically(path, std::string(100000, 'x'));
    }

    EXPECT_EQ(status.reason(), "File too large");
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

}  // namespace
