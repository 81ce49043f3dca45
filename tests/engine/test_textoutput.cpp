#include "platform/TextOutput.h"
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

using exstest::readFile;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct EncodingCase {
    const char* what;
    std::string utf8;
    std::string expected;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.what; }

class Windows1252 : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Windows1252, Converts) {
    EXPECT_EQ(platform::toWindows1252(GetParam().utf8), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Windows1252,
    ::testing::Values(
        EncodingCase{"Empty", "", ""},
        EncodingCase{"AsciiAndLineEnds", "<region> sample=a.wav\n\r\t", "<region> sample=a.wav\n\r\t"},
        EncodingCase{"Latin1Letters", "Fl\xC3\xBC" "gel caf\xC3\xA9", "Fl\xFC" "gel caf\xE9"},
        EncodingCase{"Row0x80", "\xE2\x82\xAC \xC5\x92 \xE2\x80\x9Cq\xE2\x80\x9D", "\x80 \x8C \x93q\x94"},
        EncodingCase{"NoWindows1252Form", "a\xE4\xB8\xAD" "b\xF0\x9F\x8E\xB9" "c\xC5\x91", "a?b?c?"},
        EncodingCase{"NotUtf8", "x\xFF\xFEy\xE9z", "x??y?z"},
        EncodingCase{"CutShortAtEnd", "end\xE2\x82", "end??"},
        EncodingCase{"ZeroByte", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST(Windows1252, LongTextKeepsEveryByte) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<region> sample=\xC3\xA9\xE4\xB8\xAD.wav\n";
    const std::string out = platform::toWindows1252(text);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "<region> sample=\xE9?.wav\n";
    EXPECT_EQ(out, expected);
}

// Characters of two and three bytes lying across every possible cut of a
// long text come out whole.
TEST(Windows1252, MultiByteCharactersAnywhereInLongText) {
    for (const std::string lead : {"", "a", "ab", "abc"}) {
        std::string text = lead, expected = lead;
        for (int i = 0; i < 700; ++i) {
            text += "\xC3\xA9\xE2\x82\xAC";
            expected += "\xE9\x80";
        }
        EXPECT_EQ(platform::toWindows1252(text), expected) << "lead " << lead.size();
    }
}

TEST(SfzFile, WritesExactBytesWithoutAddedLineEnding) {
    exstest::TempDir dir;
    const std::string path = dir / "Piano.sfz";
    ASSERT_TRUE(platform::writeWindows1252File(path, "// caf\xC3\xA9\n<group>\n<region> sample=\xE2\x82\xAC.wav"));
    EXPECT_EQ(readFile(path), "// caf\xE9\n<group>\n<region> sample=\x80.wav");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

TEST(SfzFile, ReplacesExistingFileAndKeepsItsPermissions) {
    exstest::TempDir dir;
    const std::string path = dir.write("Piano.sfz", std::string(5000, 'o'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeWindows1252File(path, "new"));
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
    ASSERT_TRUE(platform::writeWindows1252File(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "new");
}

TEST(SfzFile, MissingFolderFails) {
    exstest::TempDir dir;
    EXPECT_FALSE(platform::writeWindows1252File(dir / "gone/Piano.sfz", "text"));
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(SfzFile, FolderInTheWayFailsAndStaysUntouched) {
    exstest::TempDir dir;
    dir.write("Piano.sfz/inside.txt", "keep");
    EXPECT_FALSE(platform::writeWindows1252File(dir / "Piano.sfz", "text"));
    EXPECT_EQ(readFile(dir / "Piano.sfz/inside.txt"), "keep");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

// A write that fails half way (here: the file size limit) leaves the previous
// file whole and no temporary file behind.
TEST(SfzFile, FailedWriteKeepsPreviousFile) {
    exstest::TempDir dir;
    const std::string previous = "// previous export\n<region> sample=a.wav";
    const std::string path = dir.write("Piano.sfz", previous);

    bool ok;
    {
        exstest::FileSizeLimit limit(4096);
        ok = platform::writeWindows1252File(path, std::string(100000, 'x'));
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Piano.sfz"});
}

}  // namespace
