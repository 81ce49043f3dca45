#include "platform/FileCopy.h"
#include "platform/FileItem.h"
#include "support/TempDir.h"

#include "support/ExsWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using exstest::patterned;
using exstest::readFile;
using exstest::treeOf;

class FileCopy : public ::testing::Test {
protected:
    exstest::TempDir dir;
    std::string dest() { return dir.mkdir("Piano Samples"); }
};

TEST_F(FileCopy, FileArrivesUnderItsOwnName) {
    const auto src = dir.write("samples/C3.wav", patterned(70000, 1));
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(src, to));
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"C3.wav"});
    EXPECT_EQ(readFile(to + "/C3.wav"), patterned(70000, 1));
}

TEST_F(FileCopy, EmptyFileAndFileItems) {
    const auto src = dir.write("samples/silence.wav", "");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(*platform::FileItem::fromPath(src), *platform::FileItem::fromPath(to)));
    EXPECT_EQ(readFile(to + "/silence.wav"), "");
}

TEST_F(FileCopy, LargeFileIsComplete) {
    const std::string bytes = patterned(9 * 1024 * 1024 + 17, 7);
    const auto src = dir.write("big.wav", bytes);
    const auto to = dest();
    ASSERT_TRUE(platform::copyFileOrFolder(src, to));
    EXPECT_TRUE(readFile(to + "/big.wav") == bytes);
}

TEST_F(FileCopy, SameFileTwiceLeavesOneCopy) {
    const auto src = dir.write("samples/C3.wav", "abc");
    const auto to = dest();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(platform::copyFileOrFolder(src, to));
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"C3.wav"});
    EXPECT_EQ(readFile(to + "/C3.wav"), "abc");
}

TEST_F(FileCopy, FileAlreadyInDestinationStaysIntact) {
    const auto to = dest();
    const auto src = dir.write("Piano Samples/C3.wav", patterned(5000, 3));
    EXPECT_TRUE(platform::copyFileOrFolder(src, to));
    EXPECT_EQ(readFile(src), patterned(5000, 3));
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"C3.wav"});
}

TEST_F(FileCopy, ExistingFileIsReplacedByCompleteCopy) {
    const auto to = dest();
    dir.write("Piano Samples/C3.wav", "old content that is longer than the new");
    const auto src = dir.write("samples/C3.wav", "new");
    EXPECT_TRUE(platform::copyFileOrFolder(src, to));
    EXPECT_EQ(readFile(to + "/C3.wav"), "new");
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"C3.wav"});
}

TEST_F(FileCopy, FailedCopyKeepsExistingFile) {
    const auto to = dest();
    dir.write("Piano Samples/C3.wav", "old");
    // A source that cannot be read as a file: a folder cannot replace a file,
    // and a missing source copies nothing.
    dir.write("samples/C3.wav/inside.wav", "x");
    EXPECT_FALSE(platform::copyFileOrFolder(dir / "samples/C3.wav", to));
    EXPECT_FALSE(platform::copyFileOrFolder(dir / "samples/gone.wav", to));
    EXPECT_EQ(readFile(to + "/C3.wav"), "old");
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"C3.wav"});
}

TEST_F(FileCopy, MissingOrUnusableDestinationFails) {
    const auto src = dir.write("samples/C3.wav", "abc");
    EXPECT_FALSE(platform::copyFileOrFolder(src, dir / "no such folder"));
    EXPECT_FALSE(platform::copyFileOrFolder(src, src));  // a file, not a folder
    EXPECT_FALSE(platform::copyFileOrFolder("", dir.path()));
    EXPECT_FALSE(platform::copyFileOrFolder("relative/C3.wav", dir.path()));
    EXPECT_EQ(readFile(src), "abc");
}

TEST_F(FileCopy, EmptyFolderGivesEmptyFolder) {
    dir.mkdir("Strings");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"Strings/"});
}

TEST_F(FileCopy, NestedTreeIsCopiedWhole) {
    dir.write("Strings/violin/A4.wav", "a4");
    dir.write("Strings/violin/soft/A4p.wav", "a4p");
    dir.write("Strings/cello.wav", "c");
    dir.mkdir("Strings/empty");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings/", to));
    EXPECT_EQ(treeOf(to), (std::vector<std::string>{"Strings/", "Strings/cello.wav", "Strings/empty/",
                                                    "Strings/violin/", "Strings/violin/A4.wav", "Strings/violin/soft/",
                                                    "Strings/violin/soft/A4p.wav"}));
    EXPECT_EQ(readFile(to + "/Strings/violin/soft/A4p.wav"), "a4p");
}

TEST_F(FileCopy, ExistingFolderCopyKeepsItsContent) {
    dir.write("Strings/A4.wav", "new");
    const auto to = dest();
    dir.write("Piano Samples/Strings/earlier.wav", "earlier");
    dir.write("Piano Samples/Strings/A4.wav", "old");
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_EQ(treeOf(to), (std::vector<std::string>{"Strings/", "Strings/A4.wav", "Strings/earlier.wav"}));
    EXPECT_EQ(readFile(to + "/Strings/A4.wav"), "new");
}

TEST_F(FileCopy, FolderIntoItselfOrBelowIsRefused) {
    dir.write("Strings/A4.wav", "a");
    dir.mkdir("Strings/deeper/still");
    const auto before = treeOf(dir / "Strings");
    EXPECT_FALSE(platform::copyFileOrFolder(dir / "Strings", dir / "Strings"));
    EXPECT_FALSE(platform::copyFileOrFolder(dir / "Strings", dir / "Strings/deeper/still"));
    // The same place reached through a link to the folder.
    fs::create_directory_symlink(dir / "Strings/deeper", dir / "shortcut");
    EXPECT_FALSE(platform::copyFileOrFolder(dir / "Strings", dir / "shortcut"));
    EXPECT_EQ(treeOf(dir / "Strings"), before);
}

TEST_F(FileCopy, FolderIntoItsOwnParentChangesNothing) {
    dir.write("Strings/A4.wav", "a");
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", dir.path()));
    EXPECT_EQ(treeOf(dir / "Strings"), std::vector<std::string>{"A4.wav"});
    EXPECT_EQ(readFile(dir / "Strings/A4.wav"), "a");
}

TEST_F(FileCopy, LinkLoopIsCopiedAsLinkAndEnds) {
    dir.write("Strings/A4.wav", "a");
    fs::create_directory_symlink("..", dir / "Strings/up");
    fs::create_directory_symlink(".", dir / "Strings/self");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_EQ(treeOf(to),
              (std::vector<std::string>{"Strings/", "Strings/A4.wav", "Strings/self -> .", "Strings/up -> .."}));
}

TEST_F(FileCopy, LinkToFileIsFollowed) {
    dir.write("store/real.wav", "content");
    dir.mkdir("Strings");
    fs::create_symlink(dir / "store/real.wav", dir / "Strings/A4.wav");
    fs::create_symlink(dir / "store/gone.wav", dir / "Strings/dangling.wav");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_FALSE(fs::is_symlink(to + "/Strings/A4.wav"));
    EXPECT_EQ(readFile(to + "/Strings/A4.wav"), "content");
    EXPECT_TRUE(fs::is_symlink(to + "/Strings/dangling.wav"));
    // A top-level link to a file is copied as the file under the link's name.
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings/A4.wav", to));
    EXPECT_EQ(readFile(to + "/A4.wav"), "content");
}

TEST_F(FileCopy, TopLevelLinkToFolderIsNotFollowed) {
    dir.write("store/A4.wav", "a");
    fs::create_directory_symlink(dir / "store", dir / "Strings");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"Strings -> " + dir / "store"});
}

TEST_F(FileCopy, PartialFailureIsReportedAndWalkGoesOn) {
    dir.write("Strings/a.wav", "a");
    dir.write("Strings/z.wav", "z");
    const auto to = dest();
    dir.write("Piano Samples/Strings/m.wav/blocker", "a folder where a file must go");
    dir.write("Strings/m.wav", "m");
    EXPECT_FALSE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_EQ(readFile(to + "/Strings/a.wav"), "a");
    EXPECT_EQ(readFile(to + "/Strings/z.wav"), "z");
    EXPECT_EQ(readFile(to + "/Strings/m.wav/blocker"), "a folder where a file must go");
}

TEST_F(FileCopy, AcrossFileSystems) {
    struct stat shm, here;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    char pattern[] = "/dev/shm/quorvel-test-XXXXXX";
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "cannot write to /dev/shm";
    const std::string other = pattern;
    const std::string bytes = patterned(3 * 1024 * 1024 + 5, 11);
    { std::ofstream(other + "/far.wav", std::ios::binary) << bytes; }
    const auto to = dest();
    const bool ok = platform::copyFileOrFolder(other + "/far.wav", to).ok();
    const bool back = platform::copyFileOrFolder(to + "/far.wav", other + "/").ok();
    fs::remove_all(other);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back);
    EXPECT_TRUE(readFile(to + "/far.wav") == bytes);
}

}  // namespace
