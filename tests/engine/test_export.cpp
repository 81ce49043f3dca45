// The export without a window: the SFZ file beside the instrument, the
// sample copy into "<base name> Samples", the hooks around the copy and the
// result that the window reports from.

#include "conversion/ConversionRun.h"
#include "conversion/Export.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "platform/TempName.h"
#include "platform/copy/FileCopy.h"

#include "support/ByPath.h"
#include "support/ExportCheck.h"
#include "support/ExsWriter.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/Printers.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using conversion::ExportRequest;
using conversion::ExportResult;
using exstest::readFile;
using exstest::treeOf;

const std::string kSfz = "// Piano\n\n<group>\n<region> sample=C3.wav key=60\n";

class Export : public ::testing::Test {
protected:
    // An export of `text` for the instrument `name` in the temporary folder.
    ExportRequest request(const std::string& name, const std::string& text, std::vector<std::string> copyList = {},
                          bool copySamples = false) {
        ExportRequest r;
        r.instrumentPath = dir.write(name, "instrument bytes");
        r.instrumentFolder = exstest::identityOf(dir.path());  // as a conversion records it
        r.instrumentRights = exstest::rightsOf(r.instrumentPath);
        r.sfzText = text;
        r.copyList = std::move(copyList);
        r.copySamples = copySamples;
        return r;
    }
    // Hooks that note each call in `calls`.
    conversion::ExportHooks recordingHooks() {
        return {[this] { calls.push_back("start"); },
                [this] {
                    calls.push_back("entry");
                    return conversion::HookAnswer::Continue;
                },
                [this] { calls.push_back("end"); }};
    }

    exstest::TempDir dir;
    std::vector<std::string> calls;
};

// ---- the SFZ file -----------------------------------------------------------

struct BytesCase {
    const char* what;
    std::string text;
};
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.what; }

class ExportBytes : public Export, public ::testing::WithParamInterface<BytesCase> {};

// The file holds the text's bytes as they are: names exactly as the
// instrument gave them, so the file names in it are those on disk.
TEST_P(ExportBytes, FileHoldsTheTextByteForByte) {
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", GetParam().text));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(r.sfzPath, dir / "Piano.sfz");
    EXPECT_EQ(readFile(dir / "Piano.sfz"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ExportBytes,
    ::testing::Values(BytesCase{"NoLineEndingAdded", "// Piano\n<region> sample=C3.wav"},
                      BytesCase{"LineEndingsKept", "// Piano\n\n<region>\r\nsample=C3.wav\n\n"},
                      BytesCase{"Utf8Names", "// Flügel café € – Ž 中文 \xF0\x9F\x8E\xB9\n<region> sample=Née 60.wav"},
                      BytesCase{"BytesThatAreNoUtf8", "// Caf\xE9 Keys\n<region> sample=\xFF\xFE bad.wav\n"},
                      BytesCase{"ZeroByte", std::string("// Piano\n<region> sample=a\0b.wav", 31)}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

struct LengthCase {
    const char* what;
    std::string text;
    bool exported;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.what; }

class ExportThreshold : public Export, public ::testing::WithParamInterface<LengthCase> {};

// The text's length in characters decides, not in bytes; nothing is written
// or copied for a text of 20 characters or fewer, and no hook runs.
TEST_P(ExportThreshold, TwentyCharactersOrFewerExportNothing) {
    const ExportResult r = conversion::exportInstrument(
        request("Piano.exs", GetParam().text, {dir.write("samples/C3.wav", "pcm")}, true), recordingHooks());
    EXPECT_EQ(r.written(), GetParam().exported) << r.failureText();
    EXPECT_EQ(r.sfz == ExportResult::Sfz::NotExported, !GetParam().exported) << r.failureText();
    EXPECT_EQ(fs::exists(dir / "Piano.sfz"), GetParam().exported);
    EXPECT_EQ(fs::exists(dir / "Piano Samples/C3.wav"), GetParam().exported);
    EXPECT_EQ(calls.empty(), !GetParam().exported);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ExportThreshold,
    ::testing::Values(LengthCase{"Empty", "", false}, LengthCase{"Twenty", std::string(20, 'x'), false},
                      LengthCase{"TwentyOne", std::string(21, 'x'), true},
                      LengthCase{"TwentyTwoByteLetters",
                                 [] {
                                     std::string s;
                                     for (int i = 0; i < 20; ++i) s += "\xC3\xA9";
                                     return s;
                                 }(),
                                 false},
                      LengthCase{"TwentyOneTwoByteLetters",
                                 [] {
                                     std::string s;
                                     for (int i = 0; i < 21; ++i) s += "\xC3\xA9";
                                     return s;
                                 }(),
                                 true},
                      // Bytes that only continue a letter count as none,
                      // however many follow the twentieth.
                      LengthCase{"TwentyThenContinuationBytes", std::string(20, 'x') + std::string(100, '\x80'), false},
                      LengthCase{"TwentyOneAfterContinuationBytes",
                                 std::string(20, 'x') + std::string(100, '\x80') + "x", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(Export, NoCurrentInstrumentExportsNothing) {
    ExportRequest r;
    r.sfzText = kSfz;
    r.copySamples = true;
    r.copyList = {dir.write("samples/C3.wav", "pcm")};
    const ExportResult result = conversion::exportInstrument(r, recordingHooks());
    EXPECT_EQ(result.sfz, ExportResult::Sfz::NotExported) << result.failureText();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{"samples/", "samples/C3.wav"}));
}

struct NameCase {
    const char* instrument;
    const char* baseName;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.instrument; }

class ExportNames : public Export, public ::testing::WithParamInterface<NameCase> {};

// The SFZ file and the sample folder are named by the base name: the file
// name with every ".exs" removed, in any letter case.
TEST_P(ExportNames, FileAndFolderTakeTheBaseName) {
    const std::string sample = dir.write("samples/C3.wav", "pcm");
    const ExportResult r = conversion::exportInstrument(request(GetParam().instrument, kSfz, {sample}, true));
    EXPECT_TRUE(exstest::exported(r));
    const std::string base = GetParam().baseName;
    EXPECT_EQ(r.baseName, base);
    EXPECT_EQ(readFile(dir / (base + ".sfz")), kSfz);
    EXPECT_EQ(treeOf(dir / (base + " Samples")), std::vector<std::string>{"C3.wav"});
    EXPECT_EQ(r.samplesFolder, dir / (base + " Samples"));
}

INSTANTIATE_TEST_SUITE_P(Names, ExportNames,
                         ::testing::Values(NameCase{"Piano.exs", "Piano"}, NameCase{"Strings.EXS", "Strings"},
                                           NameCase{"Choir.Exs", "Choir"}, NameCase{"Bells.eXs", "Bells"},
                                           NameCase{"Old.exs copy.exs", "Old copy"}, NameCase{"Pad.inst", "Pad.inst"},
                                           NameCase{"it's $HOME; \"a\".exs", "it's $HOME; \"a\""}),
                         [](const auto& testInfo) {
                             std::string n = testInfo.param.instrument;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n + "_" + std::to_string(testInfo.index);
                         });

TEST_F(Export, SecondExportReplacesTheWholeFile) {
    dir.write("Piano.sfz", "// an older and much longer export of this instrument\n" + std::string(5000, 'x'));
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(readFile(dir / "Piano.sfz"), kSfz);
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{"Piano.exs", "Piano.sfz"}));
}

// A write that fails half way (here: the file size limit) leaves the previous
// SFZ file whole; nothing is copied and no hook runs.
TEST_F(Export, FailedWriteKeepsPreviousFileAndCopiesNothing) {
    const std::string previous = "// previous export\n<region> sample=a.wav";
    dir.write("Piano.sfz", previous);
    const ExportRequest r = request("Piano.exs", std::string(100000, 'x'), {dir.write("samples/C3.wav", "pcm")}, true);
    ExportResult result;
    {
        exstest::FileSizeLimit limit(4096);
        result = conversion::exportInstrument(r, recordingHooks());
    }
    EXPECT_EQ(result.sfz, ExportResult::Sfz::Failed) << result.failureText();
    EXPECT_EQ(result.sfzStatus.reason(), "File too large");
    EXPECT_EQ(result.baseName, "Piano");
    EXPECT_EQ(readFile(dir / "Piano.sfz"), previous);
    EXPECT_FALSE(fs::exists(dir / "Piano Samples"));
    EXPECT_TRUE(calls.empty());
}

// ---- the sample copy --------------------------------------------------------

TEST_F(Export, CopyWithDuplicatesGivesOneFileEach) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    const std::string e3 = dir.write("samples/E3.wav", "pcm E3");
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, {c3, e3, c3, c3}, true));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(treeOf(dir / "Piano Samples"), (std::vector<std::string>{"C3.wav", "E3.wav"}));
    EXPECT_EQ(readFile(dir / "Piano Samples/E3.wav"), "pcm E3");
}

int filesWritten = 0;
void countWrites(const char* point) {
    if (std::string(point) == "content written") ++filesWritten;
}

// A file (same device and inode) copied once in an export is not copied
// again, whatever path the entry takes to it; the same file under another
// name is a hard link to that copy.
TEST_F(Export, FileCopiedOnceIsNotCopiedAgain) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    fs::create_directories(dir / "hard");
    fs::create_hard_link(c3, dir / "hard/C3.wav");
    fs::create_hard_link(c3, dir / "hard/D3.wav");
    fs::create_symlink(c3, dir / "hard/link.wav");
    filesWritten = 0;
    platform::faultHook = countWrites;
    const ExportResult r = conversion::exportInstrument(request(
        "Piano.exs", kSfz, {c3, c3, dir / "hard/C3.wav", dir / "hard/D3.wav", c3, dir / "hard/link.wav"}, true));
    platform::faultHook = nullptr;
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(filesWritten, 1 + 1);  // the SFZ file and C3.wav; D3.wav and link.wav are links to its copy
    EXPECT_EQ(treeOf(dir / "Piano Samples"), (std::vector<std::string>{"C3.wav", "D3.wav", "link.wav"}));
    EXPECT_EQ(r.copy.copied, 3u);
    struct stat c3Copy, d3Copy, linkCopy;
    ASSERT_EQ(::stat((dir / "Piano Samples/C3.wav").c_str(), &c3Copy), 0);
    ASSERT_EQ(::stat((dir / "Piano Samples/D3.wav").c_str(), &d3Copy), 0);
    ASSERT_EQ(::stat((dir / "Piano Samples/link.wav").c_str(), &linkCopy), 0);
    EXPECT_EQ(d3Copy.st_ino, c3Copy.st_ino);
    EXPECT_EQ(linkCopy.st_ino, c3Copy.st_ino);
    EXPECT_EQ(readFile(dir / "Piano Samples/link.wav"), "pcm C3");
}

// Two samples of one name from two folders: the second copy takes the
// name, and a further name of the first sample still gets the first
// sample's bytes, never those of the copy that took its copy's name.
TEST_F(Export, AFurtherNameIsNeverLinkedToACopyThatTookItsCopysName) {
    const std::string first = dir.write("one/A1.wav", "pcm one");
    const std::string second = dir.write("two/A1.wav", "pcm two");
    fs::create_hard_link(first, dir / "one/B1.wav");
    const ExportResult r =
        conversion::exportInstrument(request("Piano.exs", kSfz, {first, second, dir / "one/B1.wav"}, true));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(readFile(dir / "Piano Samples/A1.wav"), "pcm two");
    EXPECT_EQ(readFile(dir / "Piano Samples/B1.wav"), "pcm one");
}

// An export of `list` for the instrument `Piano.exs` in the folder `folder`.
ExportRequest exportIn(const std::string& folder, std::vector<std::string> list) {
    ExportRequest r;
    r.instrumentPath = folder + "/Piano.exs";
    exstest::writeFile(r.instrumentPath, "instrument bytes");
    r.instrumentFolder = exstest::identityOf(folder);
    r.instrumentRights = exstest::rightsOf(r.instrumentPath);
    r.sfzText = kSfz;
    r.copyList = std::move(list);
    r.copySamples = true;
    return r;
}

// How many files the sample folder's entries `names` are, and how many
// names the first of them has.
std::string filesAndLinks(const std::string& folder, const std::vector<std::string>& names) {
    std::set<ino_t> files;
    struct stat st {};
    for (const std::string& name : names)
        if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.insert(st.st_ino);
    ::lstat((folder + "/" + names.front()).c_str(), &st);
    return std::to_string(files.size()) + " file, " + std::to_string(st.st_nlink) + " names";
}

// One source file is copied once per export: every further name of it (its
// hard links, links to it, inside a folder entry or named in the list) is a
// hard link to that copy. 200 names of a 1 MiB file arrive in a sample folder
// on a file system of 8 MiB (as root; elsewhere on this one).
TEST_F(Export, AFileUnderManyNamesIsCopiedOnce) {
    const std::string take = dir.write("samples/take.wav", exstest::patterned(1 << 20, 5));
    std::vector<std::string> names{"samples/take.wav"};
    for (int i = 1; i < 100; ++i) {
        names.push_back("samples/hard " + std::to_string(i) + ".wav");
        fs::create_hard_link(take, dir / names.back());
    }
    for (int i = 0; i < 100; ++i) {
        names.push_back("samples/link " + std::to_string(i) + ".wav");
        fs::create_symlink("take.wav", dir / names.back());
    }
    names.push_back("hard 7.wav");
    names.push_back("link 9.wav");
    const std::string lib = dir.mkdir("lib");
    const auto got = exstest::inChild(
        [&] {
            if (::geteuid() == 0 && (!exstest::ownMounts() || ::mount("lib", lib.c_str(), "tmpfs", 0, "size=8m") != 0))
                return std::string("no mounts");
            const ExportResult r = conversion::exportInstrument(
                exportIn(lib, {dir / "samples", dir / "samples/hard 7.wav", dir / "samples/link 9.wav"}));
            if (!r.written()) return r.failureText();
            return std::to_string(r.copy.copied) + " " + std::to_string(r.copy.notCopied) + ", " +
                   filesAndLinks(lib + "/Piano Samples", names);
        },
        std::chrono::minutes(1));
    EXPECT_EQ(got, std::optional<std::string>("202 0, 1 file, 202 names"));
}

// Where no hard link can be made (here: the further names lie on other file
// systems than the copy), a further name is copied only while the export
// has written no more than the sizes of the distinct files copied; beyond
// that it counts as not copied. On each file system, its one copy is linked.
TEST_F(Export, AFurtherNameIsCopiedOnlyWithinTheSizesOfTheFilesCopied) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting file systems in the sample folder needs root";
    const std::string take = dir.write("samples/take.wav", exstest::patterned(64 << 10, 6));
    for (const char* name : {"one/take.wav", "one/again.wav", "two/take.wav", "two/again.wav"}) {
        fs::create_directories((dir / name).substr(0, (dir / name).rfind('/')));
        fs::create_hard_link(take, dir / name);
    }
    const std::string samples = dir.mkdir("Piano Samples");
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts()) return std::string("no mounts");
            for (const std::string name : {"one", "two"})
                if (::mount(name.c_str(), dir.mkdir("Piano Samples/" + name).c_str(), "tmpfs", 0,
                            "size=1m,mode=0755") != 0)
                    return std::string("no mounts");
            const ExportResult r = conversion::exportInstrument(exportIn(dir.path(), {take, dir / "one", dir / "two"}));
            if (!r.written()) return r.failureText();
            return std::to_string(r.copy.copied) + " " + std::to_string(r.copy.notCopied) + " " +
                   r.copy.status.reason() + ", " + filesAndLinks(samples + "/one", {"take.wav", "again.wav"}) + "; " +
                   std::to_string(treeOf(samples + "/two").size());
        },
        std::chrono::minutes(1));
    EXPECT_EQ(got,
              std::optional<std::string>(std::string("3 2 ") + platform::kAnotherNameReason + ", 1 file, 2 names; 0"));
}

// The sums behind that budget do not wrap: two sparse files of nearly
// 2^63 bytes (no blocks) and one of 8 MiB bring the sizes copied to
// 2^64 - 4096, and further names of the 8 MiB file that cannot be linked
// are still copied only within them. All on tmpfs, which takes such sizes.
TEST_F(Export, TheBudgetForFurtherNamesDoesNotWrap) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting file systems needs root";
    const std::string lib = dir.mkdir("lib");
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts() || ::mount("lib", lib.c_str(), "tmpfs", 0, "size=64m") != 0)
                return std::string("no mounts");
            const off_t sparse = (off_t{1} << 62) - (off_t{4} << 20) - 2048 + (off_t{1} << 62);
            for (const std::string name : {"big 1.wav", "big 2.wav"})
                if (::truncate(dir.write("lib/src/" + name, "").c_str(), sparse) != 0)
                    return std::string("no file of 2^63 bytes here");
            const std::string take = dir.write("lib/src/take.wav", exstest::patterned(8 << 20, 7));
            for (const std::string name : {"one", "two"}) {
                fs::create_directories(lib + "/src/" + name);
                fs::create_hard_link(take, lib + "/src/" + name + "/take.wav");
                fs::create_hard_link(take, lib + "/src/" + name + "/again.wav");
                fs::create_directories(lib + "/Piano Samples/" + name);
                if (::mount(name.c_str(), (lib + "/Piano Samples/" + name).c_str(), "tmpfs", 0, "size=16m,mode=0755") !=
                    0)
                    return std::string("no mounts");
            }
            const ExportResult r = conversion::exportInstrument(exportIn(
                lib, {lib + "/src/big 1.wav", lib + "/src/big 2.wav", take, lib + "/src/one", lib + "/src/two"}));
            if (!r.written()) return r.failureText();
            return std::to_string(r.copy.copied) + " " + std::to_string(r.copy.notCopied) + " " +
                   r.copy.status.reason() + ", " +
                   filesAndLinks(lib + "/Piano Samples/one", {"take.wav", "again.wav"}) + "; " +
                   std::to_string(treeOf(lib + "/Piano Samples/two").size());
        },
        std::chrono::minutes(1));
    if (got && got->rfind("no ", 0) == 0) GTEST_SKIP() << *got;
    EXPECT_EQ(got,
              std::optional<std::string>(std::string("5 2 ") + platform::kAnotherNameReason + ", 1 file, 2 names; 0"));
}

// A folder bound inside the sample folder shares the device of the folder
// around it, yet no link crosses the bind: its copy of a file is one of its
// own, and further names outside the bind are still linked to the copy
// outside it (200 names).
TEST_F(Export, FurtherNamesAreLinkedOnTheCopysOwnMount) {
    if (::geteuid() != 0) GTEST_SKIP() << "binding a folder needs root";
    const std::string take = dir.write("src/take.wav", exstest::patterned(64 << 10, 8));
    fs::create_directories(dir / "src/bound");
    fs::create_hard_link(take, dir / "src/bound/take.wav");
    std::vector<std::string> names{"take.wav"};
    fs::create_directories(dir / "src/names");
    for (int i = 0; i < 200; ++i) {
        names.push_back("names/take " + std::to_string(i) + ".wav");
        fs::create_hard_link(take, dir / ("src/" + names.back()));
    }
    const std::string bound = dir.mkdir("Piano Samples/bound");
    const std::string elsewhere = dir.mkdir("elsewhere");
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts() || ::mount(elsewhere.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("no mounts");
            const ExportResult r =
                conversion::exportInstrument(exportIn(dir.path(), {take, dir / "src/bound", dir / "src/names"}));
            if (!r.written()) return r.failureText();
            return std::to_string(r.copy.copied) + " " + std::to_string(r.copy.notCopied) + ", " +
                   filesAndLinks(dir / "Piano Samples", names) + ", " + std::to_string(treeOf(bound).size());
        },
        std::chrono::minutes(1));
    if (got == std::optional<std::string>("no mounts")) GTEST_SKIP() << "no bind mount of our own can be made here";
    EXPECT_EQ(got, std::optional<std::string>("202 0, 1 file, 201 names, 1"));
}

TEST_F(Export, SampleKeptInTheSampleFolderStaysIntact) {
    const std::string kept = dir.write("Piano Samples/C3.wav", "pcm C3");
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, {kept}, true));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(treeOf(dir / "Piano Samples"), std::vector<std::string>{"C3.wav"});
    EXPECT_EQ(readFile(kept), "pcm C3");
}

// The hooks frame the copy: the start before the first entry, the pass
// before each entry that is copied (not before one whose text was met
// before: it costs nothing), the end after the last; the folder is made
// before each entry.
TEST_F(Export, HooksFrameTheCopy) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    bool folderBeforeCopy = true;
    auto hooks = recordingHooks();
    hooks.beforeEntry = [&] {
        calls.push_back("entry");
        folderBeforeCopy = folderBeforeCopy && fs::is_directory(dir / "Piano Samples");
        return conversion::HookAnswer::Continue;
    };
    hooks.copyStarts = [&] {
        calls.push_back("start");
        EXPECT_TRUE(fs::exists(dir / "Piano.sfz"));  // written before the copy starts
        EXPECT_FALSE(fs::exists(dir / "Piano Samples"));
    };
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, {c3, "no path", c3}, true), hooks);
    ASSERT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "entry", "end"}));
    EXPECT_TRUE(folderBeforeCopy);
    EXPECT_EQ(r.copy.copied, 1u);
    EXPECT_EQ(r.copy.notCopied, 1u);
}

TEST_F(Export, EmptyListCreatesNoFolderButRunsTheHooks) {
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, {}, true), recordingHooks());
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_TRUE(r.copyRan);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{"Piano.exs", "Piano.sfz"}));
}

TEST_F(Export, UntickedCopyOptionCopiesNothing) {
    const ExportResult r = conversion::exportInstrument(
        request("Piano.exs", kSfz, {dir.write("samples/C3.wav", "pcm")}, false), recordingHooks());
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_FALSE(r.copyRan);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(dir / "Piano Samples"));
}

void faultOfOursInTheCopy(const char* point) {
    if (std::string(point) == "copy chunk") throw std::logic_error("copy fault");
}

// An exception raised on the way ends the export at that point, and no
// further hook is called. A failure of the system (std::system_error)
// passes on to the caller. A fault of ours, in a hook or in the copy after
// the SFZ file was written (a std::logic_error at a fault point), ends the
// export as InternalError with its text: the SFZ file stays written, what
// was copied stays, the file being copied is not left behind, and the
// export is not complete.
TEST_F(Export, FailureOnTheWayEndsTheExport) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    const std::string e3 = dir.write("samples/E3.wav", "pcm E3");
    struct Case {
        const char* what;
        std::function<void()> atSecondEntry;  // else the fault point throws at the first file's copy
        std::string failure;                  // "" for a failure that passes on
        std::vector<std::string> copied;
    };
    const Case cases[] = {
        {"the system's failure in a hook",
         [] { throw std::system_error(EIO, std::generic_category(), "pass"); },
         "",
         {"C3.wav"}},
        {"a fault of ours in a hook", [] { throw std::runtime_error("pass fault"); }, "pass fault", {"C3.wav"}},
        {"a fault of ours in the copy", nullptr, "copy fault", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "Piano Samples");
        fs::remove(dir / "Piano.sfz");
        calls.clear();
        auto hooks = recordingHooks();
        int entries = 0;
        hooks.beforeEntry = [&] {
            if (++entries == 2 && c.atSecondEntry) c.atSecondEntry();
            return conversion::HookAnswer::Continue;
        };
        const ExportRequest r = request("Piano.exs", kSfz, {c3, e3}, true);
        if (c.failure.empty()) {
            EXPECT_THROW(conversion::exportInstrument(r, hooks), std::system_error);
        } else {
            if (!c.atSecondEntry) platform::faultHook = faultOfOursInTheCopy;
            const ExportResult result = conversion::exportInstrument(r, hooks);
            platform::faultHook = nullptr;
            EXPECT_EQ(result.outcome, ExportResult::Outcome::InternalError) << result.failureText();
            EXPECT_EQ(result.failure, c.failure);
            EXPECT_TRUE(exstest::exported(result, exstest::Exported::SfzWritten));
            EXPECT_FALSE(result.complete()) << result.failureText();
        }
        EXPECT_EQ(calls, std::vector<std::string>{"start"});
        EXPECT_EQ(readFile(dir / "Piano.sfz"), kSfz);
        EXPECT_EQ(treeOf(dir / "Piano Samples"), c.copied);
    }
}

// A pass that answers Stop ends the copy there, with nothing thrown: the
// entries from there on are not copied, the copy's end is still told, and
// the export is not complete.
TEST_F(Export, StopAskedByAHookEndsTheCopy) {
    const std::string c3 = dir.write("samples/C3.wav", "pcm C3");
    const std::string e3 = dir.write("samples/E3.wav", "pcm E3");
    const std::string g3 = dir.write("samples/G3.wav", "pcm G3");
    auto hooks = recordingHooks();
    int entries = 0;
    hooks.beforeEntry = [&] {
        calls.push_back("entry");
        return ++entries == 2 ? conversion::HookAnswer::Stop : conversion::HookAnswer::Continue;
    };
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, {c3, e3, g3}, true), hooks);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "entry", "entry", "end"}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.complete()) << r.failureText();
    EXPECT_EQ(r.copy.copied, 1u);
    EXPECT_EQ(treeOf(dir / "Piano Samples"), std::vector<std::string>{"C3.wav"});

    // Inside a folder copy too: the pass before the folder's second file
    // stops it, and no entry after the folder is copied.
    fs::remove_all(dir / "Piano Samples");
    for (const char* name : {"smp/a.wav", "smp/b.wav", "smp/c.wav"}) dir.write(name, "pcm");
    entries = 0;
    hooks.beforeEntry = [&] {
        return ++entries == 3 ? conversion::HookAnswer::Stop : conversion::HookAnswer::Continue;
    };
    const ExportResult inFolder =
        conversion::exportInstrument(request("Piano.exs", kSfz, {dir / "smp", g3}, true), hooks);
    EXPECT_TRUE(inFolder.stopped);
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(treeOf(dir / "Piano Samples").size(), 2u);  // the folder and one file in it
}

// A user who may write the instrument's folder renames "<name> Samples"
// away during the copy: the files copied into that folder stay there and
// count as not copied, named by the folder, and the entries after the
// rename go into a new "<name> Samples". The pass before an entry comes
// after the entry's sample folder is opened, so the entry at whose pass the
// folder is renamed goes into it too. The same where the export cannot
// hold the folder open (past a quarter of the open-files limit): it is then
// known by its birth.
TEST_F(Export, SampleFolderMovedAwayDuringTheCopyCountsItsFilesAsNotCopied) {
    const std::vector<std::string> list = {dir.write("samples/C3.wav", "pcm C3"), dir.write("samples/E3.wav", "pcm E3"),
                                           dir.write("samples/G3.wav", "pcm G3")};
    const std::string samples = dir / "Piano Samples";
    const std::string moved = dir / "moved";
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "the folder held" : "the folder not held");
        fs::remove_all(samples);
        fs::remove_all(moved);
        const ExportRequest r = request("Piano.exs", kSfz, list, true);
        const auto run = [&] {
            int entries = 0;
            conversion::ExportHooks hooks;
            hooks.beforeEntry = [&] {
                if (++entries == 2 && ::rename(samples.c_str(), moved.c_str()) != 0) throw std::runtime_error("rename");
                return conversion::HookAnswer::Continue;
            };
            const ExportResult e = conversion::exportInstrument(r, hooks);
            return std::string(e.complete() ? "complete" : "not complete") + "; " + e.failureText();
        };
        const auto got = held ? std::optional<std::string>(run())
                              : exstest::inChild(
                                    [&] {
                                        const rlimit files{128, 128};
                                        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return std::string("skip");
                                        for (int i = 0; i < 40; ++i) ::open("/dev/null", O_RDONLY);
                                        return run();
                                    },
                                    std::chrono::minutes(1));
        if (got == std::optional<std::string>("skip")) GTEST_SKIP() << "the open-files limit cannot be set";
        EXPECT_EQ(got, "not complete; SFZ Written; 1 copied, 2 not copied, first " + samples + ": " +
                           conversion::kSamplesFolderMovedReason);
        EXPECT_EQ(treeOf(moved), (std::vector<std::string>{"C3.wav", "E3.wav"}));
        EXPECT_EQ(treeOf(samples), std::vector<std::string>{"G3.wav"});
    }
}

// An entry that names a folder is copied whole, links in it followed: a
// link to a folder beside it gives a folder of real files, a link back up
// is not followed (one file not copied), one that leads nowhere is passed
// over.
TEST_F(Export, FolderEntryFollowsItsLinks) {
    dir.write("Strings/A4.wav", "a");
    dir.write("Strings/soft/A4.wav", "s");
    dir.write("Layers/B4.wav", "b");
    fs::create_directory_symlink("..", dir / "Strings/up");
    fs::create_directory_symlink("../Layers", dir / "Strings/layer");
    fs::create_symlink("gone.wav", dir / "Strings/C4.wav");
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, {dir / "Strings"}, true));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(treeOf(dir / "Piano Samples"),
              (std::vector<std::string>{"Strings/", "Strings/A4.wav", "Strings/layer/", "Strings/layer/B4.wav",
                                        "Strings/soft/", "Strings/soft/A4.wav"}));
    EXPECT_EQ(readFile(dir / "Piano Samples/Strings/layer/B4.wav"), "b");
    EXPECT_EQ(r.copy.copied, 3u);
    EXPECT_EQ(r.copy.notCopied, 1u);
    EXPECT_EQ(r.copy.failedPath, dir / "Strings/up");
    EXPECT_EQ(r.copy.status.reason(), "a folder cannot be copied into itself");
}

struct FailureCase {
    const char* what;
    // Given the temporary folder: the copy list; what is set up beside it.
    std::function<std::vector<std::string>(const exstest::TempDir&)> list;
    std::size_t notCopied;
    std::function<std::string(const exstest::TempDir&)> firstFailure;
    std::string reason;
    std::vector<std::string> copied;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class ExportFailures : public Export, public ::testing::WithParamInterface<FailureCase> {};

// Entries that cannot be copied are counted; the others are copied and the
// SFZ file is written.
TEST_P(ExportFailures, AreCountedAndTheRestIsCopied) {
    const ExportResult r = conversion::exportInstrument(request("Piano.exs", kSfz, GetParam().list(dir), true));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_FALSE(r.complete()) << r.failureText();
    EXPECT_EQ(readFile(dir / "Piano.sfz"), kSfz);
    const std::string samples = dir / "Piano Samples";
    EXPECT_EQ(fs::is_directory(samples) ? treeOf(samples) : std::vector<std::string>{}, GetParam().copied);
    EXPECT_EQ(r.copy.notCopied, GetParam().notCopied);
    EXPECT_EQ(r.copy.failedPath, GetParam().firstFailure(dir));
    EXPECT_EQ(r.copy.status.reason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailures,
    ::testing::Values(
        FailureCase{"MissingSamples",
                    [](const exstest::TempDir& d) {
                        return std::vector<std::string>{d / "samples/gone.wav", d.write("samples/C3.wav", "pcm"),
                                                        d / "samples/also gone.wav"};
                    },
                    2,
                    [](const exstest::TempDir& d) { return d / "samples/gone.wav"; },
                    "No such file or directory",
                    {"C3.wav"}},
        FailureCase{"EntryThatIsNoPath",
                    [](const exstest::TempDir& d) {
                        return std::vector<std::string>{"samples/C3.wav", d.write("samples/E3.wav", "pcm")};
                    },
                    1,
                    [](const exstest::TempDir&) { return std::string("samples/C3.wav"); },
                    "No such file or directory",
                    {"E3.wav"}},
        // The instrument's own folder holds the sample folder: copying it
        // there would copy the folder into itself, which is refused; it
        // counts as one file, without a walk.
        FailureCase{"FolderIntoItself",
                    [](const exstest::TempDir& d) {
                        return std::vector<std::string>{d.path(), d.write("samples/C3.wav", "pcm")};
                    },
                    1,
                    [](const exstest::TempDir& d) { return d.path(); },
                    "a folder cannot be copied into itself",
                    {"C3.wav"}},
        // A file in the place of the sample folder: each file of a
        // folder entry counts, its sub-folders' too.
        FailureCase{"FileInPlaceOfTheSampleFolder",
                    [](const exstest::TempDir& d) {
                        d.write("Piano Samples", "a file, not a folder");
                        d.write("Strings/A4.wav", "a");
                        d.write("Strings/B4.wav", "b");
                        d.write("Strings/soft/A4.wav", "s");
                        return std::vector<std::string>{d / "Strings", d.write("samples/C3.wav", "pcm")};
                    },
                    4,
                    [](const exstest::TempDir& d) { return d / "Strings"; },
                    "Not a directory",
                    {}},
        // Every file that would arrive counts once, as a copy would: a link
        // beside its file as well, one text written twice only once.
        FailureCase{"LinkBesideItsFileWhenTheSampleFolderIsAFile",
                    [](const exstest::TempDir& d) {
                        d.write("Piano Samples", "a file, not a folder");
                        d.write("Strings/a.wav", "a");
                        fs::create_symlink("a.wav", d / "Strings/l.wav");
                        d.write("samples/x.wav", "x");
                        return std::vector<std::string>{d / "Strings", d / "samples//x.wav", d / "samples/x.wav"};
                    },
                    3,
                    [](const exstest::TempDir& d) { return d / "Strings"; },
                    "Not a directory",
                    {}},
        // One file under two path texts counts once, a missing one too.
        FailureCase{"OneFileUnderTwoTexts",
                    [](const exstest::TempDir& d) {
                        d.write("samples/x.wav", "pcm");
                        d.mkdir("Piano Samples/x.wav");  // blocks the copy
                        return std::vector<std::string>{d / "samples//x.wav", d / "samples/x.wav",
                                                        d / "samples/gone.wav", d / "samples//gone.wav/"};
                    },
                    2,
                    [](const exstest::TempDir& d) { return d / "samples//x.wav"; },
                    "Is a directory",
                    {"x.wav/"}}),

    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// From an instrument on disk to the exported files: the conversion gives the
// SFZ text and the copy list, the export writes and copies them; the folder
// that the text's default_path names (the first path mode, copy option
// ticked) is the one the export fills.
TEST_F(Export, ConvertedInstrumentIsExportedWithItsSamples) {
    dir.write("Inst/s0.wav", "pcm 0");
    dir.write("Inst/s1.wav", "pcm 1");
    exstest::ExsBuilder b;
    b.sample({.name = "s0.wav", .path = "/Nowhere"}).sample({.name = "s1.wav", .path = "/Nowhere"});
    b.zone({.name = "Fl\xC3\xBCgel", .sample = 0}).zone({.sample = 1}).zone({.sample = 0});
    const std::string instrument = dir.write("Inst/Grand.EXS", b.build());
    conversion::ConversionOptions options;
    options.pathMode = conversion::SamplePathMode::NoPathOffset;
    options.copyOptionEnabled = options.copyOptionTicked = true;
    const conversion::ConversionResult converted = conversion::DoTheConversion(instrument, options);
    ASSERT_TRUE(converted.converted()) << converted.failureText();
    ASSERT_TRUE(converted.copyOptionEnabled && converted.copyOptionTicked);
    ASSERT_EQ(converted.copyList.size(), 3u);
    const std::string key = "\ndefault_path=";
    const auto at = converted.sfzText.find(key);
    ASSERT_NE(at, std::string::npos);
    const std::string defaultPath =
        converted.sfzText.substr(at + key.size(), converted.sfzText.find('\n', at + 1) - at - key.size());
    EXPECT_EQ(defaultPath, "Grand Samples/");

    ExportRequest r;
    r.sfzText = converted.sfzText;
    r.instrumentPath = instrument;
    r.instrumentFolder = converted.instrumentFolder;
    r.instrumentRights = converted.instrumentRights;
    r.copySamples = true;
    r.copyList = converted.copyList;
    const ExportResult exported = conversion::exportInstrument(r);
    EXPECT_TRUE(exstest::exported(exported));
    EXPECT_EQ(readFile(dir / "Inst/Grand.sfz"), converted.sfzText);
    EXPECT_EQ(treeOf(dir / ("Inst/" + defaultPath)), (std::vector<std::string>{"s0.wav", "s1.wav"}));
    EXPECT_EQ(readFile(dir / "Inst/Grand Samples/s1.wav"), "pcm 1");
}

}  // namespace
