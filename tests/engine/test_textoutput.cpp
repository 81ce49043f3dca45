#include "platform/TempName.h"
#include "platform/TextOutput.h"
#include "support/ByPath.h"
#include "support/ExsWriter.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0640));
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

// ---- temporary names ---------------------------------------------------------

// The inverse of x -> x * odd modulo 2^64.
std::uint64_t inverseOf(std::uint64_t odd) {
    std::uint64_t inverse = odd;
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

// The inverse of x -> x ^ (x >> shift).
std::uint64_t unshift(std::uint64_t x, int shift) {
    for (int done = shift; done < 64; done += shift) x ^= x >> done;
    return x;
}

// A 64-bit mix of a seeded counter (splitmix64's last steps) undone.
std::uint64_t unmix(std::uint64_t z) {
    z = unshift(z, 31) * inverseOf(0x94d049bb133111ebULL);
    z = unshift(z, 27) * inverseOf(0xbf58476d1ce4e5b9ULL);
    return unshift(z, 30);
}

// The 16 hex digits of a temporary name.
std::uint64_t digitsOf(const std::string& name) {
    EXPECT_TRUE(platform::isTempName(name)) << name;
    return std::stoull(name.substr(9, 16), nullptr, 16);
}

// Whether the steps from each value to the next are all the same.
bool sameSteps(const std::vector<std::uint64_t>& values) {
    for (std::size_t i = 2; i < values.size(); ++i)
        if (values[i] - values[i - 1] != values[1] - values[0]) return false;
    return true;
}

// Another user who sees a temporary name (in a folder it may list) cannot
// tell the next ones: they are no counter, in the clear or through a mix
// that can be undone, and a process forked after a name was made does not
// make the same next name as its parent.
TEST(TempNames, NamesSeenDoNotTellTheNextOnes) {
    std::vector<std::uint64_t> clear, unmixed;
    for (int i = 0; i < 16; ++i) {
        clear.push_back(digitsOf(platform::makeTempName()));
        unmixed.push_back(unmix(clear.back()));
    }
    EXPECT_FALSE(sameSteps(clear));
    EXPECT_FALSE(sameSteps(unmixed));
    const auto inChild = exstest::inChild([] { return platform::makeTempName(); }, std::chrono::seconds(10));
    ASSERT_TRUE(inChild);
    EXPECT_NE(*inChild, platform::makeTempName());
}

}  // namespace
