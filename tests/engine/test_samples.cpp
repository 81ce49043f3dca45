/*
 * Checks how sample files are located for an EXS instrument, and the file lookups that locating
 * relies on. SampleLocator cases build a tree in a temporary folder and set a sample's recorded
 * folder and name. They then call CorrectSamplePath with the instrument's file item and read back
 * the chosen folder and IfFileExists. FileProbe cases compare its exists and folder answers, asked
 * one by one or in a batch through answerAll, with a stat lookup that follows links. The Survey
 * fixture writes an instrument built by ExsBuilder and runs DoTheConversion under each
 * SamplePathMode, checking counts, derived folders, the copy list and the copy option.
 */
#include "conversion/ConversionRun.h"
#include "model/EXS24Records.h"
#include "model/FileProbe.h"
#include "model/SampleLocator.h"
#include "platform/FileItem.h"
#include "support/ExsWriter.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace conversion;
using exstest::ExsBuilder;
using exstest::TempDir;

namespace {

// Only the folder and the name are set; every other field keeps its default.
model::EXS24Sample sample(const std::string& folder, const std::string& name) {
    model::EXS24Sample s;
    s.SamplePath = folder;
    s.SampleName = name;
    return s;
}

// What the system's lookup of a path text says (links followed); a text
// that is no absolute path names nothing.
model::FileProbe::Answer lookedUp(const std::string& text) {
    struct stat st;
    // fromPath refuses relative and empty texts, so those count as absent before stat runs; stat
    // follows links, so a dangling or looping link counts as absent too.
    if (!platform::FileItem::fromPath(text) || ::stat(text.c_str(), &st) != 0) return {false, false};
    return {true, S_ISDIR(st.st_mode)};
}

}  // namespace

TEST(SampleLocator, SettlesOnTheFirstPlaceThatAccepts) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // relative to the temp folder
        std::string recorded;            // recorded folder, relative ("" stays empty)
        std::string instrument;
        std::string expectedFolder;  // relative; "<recorded>/" for the unchanged folder
        bool found;
    };
    // When the recorded folder lacks the file, the expected folders show the instrument's folder
    // tried next, then folders whose names contain the base name "Strings" in any letter case. An
    // existing sample folder is settled on even without the file. With a base name of one letter,
    // or of one two-byte character, the sample folder named from it is not taken, and the recorded
    // folder stays, gaining a slash.
    const Case cases[] = {
        {"recorded place", {"Lib/Piano/C3.wav"}, "Lib/Piano/", "Inst/Strings.exs", "Lib/Piano/", true},
        {"recorded folder without slash", {"Lib/Piano/C3.wav"}, "Lib/Piano", "Inst/Strings.exs", "Lib/Piano/", true},
        {"beside the instrument", {"Inst/C3.wav", "Inst/Strings.exs"}, "Nowhere", "Inst/Strings.exs", "Inst/", true},
        {"first sample folder",
         {"Inst/Strings Samples/C3.wav", "Inst/SFZ Samples/C3.wav"},
         "Nowhere",
         "Inst/Strings.exs",
         "Inst/Strings Samples/",
         true},
        {"existing folder without the file",
         {"Inst/Strings Samples/other.wav", "Inst/SFZ Samples/C3.wav"},
         "Nowhere",
         "Inst/Strings.exs",
         "Inst/Strings Samples/",
         false},
        {"last sample folder", {"Inst/SFZ Samples/C3.wav"}, "Nowhere", "Inst/Strings.exs", "Inst/SFZ Samples/", true},
        {"folder named in any letter case",
         {"Inst/Multisamples Strings/C3.wav"},
         "Nowhere",
         "Inst/Strings.EXS",
         "Inst/Multisamples Strings/",
         true},
        {"one-letter base name", {"Inst/a Samples/C3.wav"}, "Nowhere", "Inst/a.exs", "Nowhere/", false},
        {"one-character base name of two bytes",
         {"Inst/\u00e9 Samples/C3.wav"},
         "Nowhere",
         "Inst/\u00e9.exs",
         "Nowhere/",
         false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& f : c.files) dir.write(f);
        // "Inst" is made in every case so the instrument's folder exists; the instrument file
        // itself is written in only one case, so only its path is needed.
        dir.mkdir("Inst");
        // "Nowhere" lies under the temp folder and is never created, so those cases fall through
        // to the instrument's side.
        auto s = sample(dir / c.recorded, "C3.wav");
        s.CorrectSamplePath(*platform::FileItem::fromPath(dir / c.instrument));
        EXPECT_EQ(s.SamplePath, dir / c.expectedFolder) << c.what;
        EXPECT_EQ(s.IfFileExists(), c.found) << c.what;
    }
}

TEST(SampleLocator, FindsTheFileInEachSampleFolder) {
    // Each of the seven folder names built from the base name "Strings" is found when it is the
    // only one present.
    for (const std::string folder : {"Strings Samples", "Strings Multisamples", "Multisamples Strings", "Multisamples",
                                     "Samples Strings", "SFZ Samples Strings", "SFZ Samples"}) {
        TempDir dir;
        dir.write("Inst/" + folder + "/C3.wav");
        // This recorded folder lies outside the temp tree and is not created, so the search falls
        // through to the instrument's side.
        auto s = sample("/Old/Disk/Strings/", "C3.wav");
        s.CorrectSamplePath(*platform::FileItem::fromPath(dir / "Inst/Strings.exs"));
        EXPECT_EQ(s.SamplePath, dir / ("Inst/" + folder + "/")) << folder;
        EXPECT_TRUE(s.IfFileExists()) << folder;
    }
}

TEST(FileItem, PathTextsAndFolders) {
    TempDir dir;
    dir.write("a/b.txt");
    // A doubled slash is accepted, and name and parent come out as they would for a single slash.
    const auto file = platform::FileItem::fromPath(dir / "a//b.txt");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->exists());
    EXPECT_FALSE(file->isFolder());
    EXPECT_EQ(file->name(), "b.txt");
    // The parent's native path ends with a slash.
    EXPECT_EQ(file->parent()->nativePath(), dir / "a/");
    // A missing file still has a parent, and here that parent exists as a folder.
    EXPECT_TRUE(platform::FileItem::fromPath(dir / "a/missing")->parent()->isFolder());
    EXPECT_FALSE(platform::FileItem::fromPath(dir / "a/missing")->exists());
    // Only absolute texts give an item; a relative or empty text gives none.
    EXPECT_FALSE(platform::FileItem::fromPath("relative/b.txt"));
    EXPECT_FALSE(platform::FileItem::fromPath(""));
    // The root keeps its single slash as its path.
    EXPECT_EQ(platform::FileItem::fromPath("/")->nativePath(), "/");
}

// The probe answers as a lookup of the whole path does (links followed),
// whichever folder it asked about before.
TEST(FileProbe, AnswersAsThePathLookup) {
    TempDir dir;
    dir.write("Lib/C3.wav");
    dir.write("Lib/Sub/D3.wav");
    dir.write("Other/E3.wav");
    dir.mkdir("Lib/Folder.wav");
    dir.write("Lib/Caf\xE9 \xFF.wav");  // not UTF-8
    // These are an absolute link to a file, a relative link to a folder, a link to a missing name,
    // a link to itself and an absolute link to another folder.
    ASSERT_EQ(::symlink((dir / "Lib/C3.wav").c_str(), (dir / "Lib/link.wav").c_str()), 0);
    ASSERT_EQ(::symlink("Sub", (dir / "Lib/SubLink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.wav", (dir / "Lib/dangling.wav").c_str()), 0);
    ASSERT_EQ(::symlink("loop.wav", (dir / "Lib/loop.wav").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "Other").c_str(), (dir / "OtherLink").c_str()), 0);
    // A folder whose path is just short of the limit, holding a file whose
    // whole path is over it: a path lookup refuses that path.
    std::string deep = dir.path();
    // Appends segments of up to 200 'd's, the last one cut to what remains, so deep ends exactly
    // at PATH_MAX - 100 bytes.
    while (deep.size() < PATH_MAX - 100)
        deep += "/" + std::string(std::min<std::size_t>(200, PATH_MAX - 100 - deep.size()), 'd');
    // create_directories makes every level in one call, and no level name is longer than 200
    // bytes.
    std::filesystem::create_directories(deep);
    // The 200-byte name pushes the file's whole path past PATH_MAX, while short.wav beside it
    // stays under.
    const std::string longName(200, 'f');
    dir.write(deep.substr(dir.path().size() + 1) + "/short.wav");
    {
        // A file whose full path is too long cannot be created through that path, so it is created
        // with openat relative to a descriptor of the deep folder; O_PATH gives a descriptor
        // usable as the base of such calls.
        const int folder = ::open(deep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int file = ::openat(folder, longName.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        ::close(folder);
    }
    // Confirms the long file's path really reaches the limit, so its case below expects it absent
    // although the file exists.
    ASSERT_GE(deep.size() + 1 + longName.size(), std::size_t{PATH_MAX});

    struct Case {
        std::string path;
        bool exists;
        bool folder;
    };
    // A final slash after a file's name makes it absent, and links are followed to both files and
    // folders. A text ending in a zero byte names nothing even for the stat reference, so fromPath
    // must refuse it, since its c_str() alone would name the file.
    const Case cases[] = {
        {dir / "Lib/C3.wav", true, false},
        {dir / "Other/E3.wav", true, false},
        {dir / "Lib/missing.wav", false, false},
        {dir / "Lib/Sub/D3.wav", true, false},
        {dir / "Lib//C3.wav", true, false},
        {dir / "Lib/C3.wav/", false, false},  // a final "/" names a folder
        {dir / "Lib/C3.wav//", false, false},
        {dir / "Lib/Sub/", true, true},
        {dir / "Lib/SubLink/", true, true},
        {dir / "Lib/Folder.wav", true, true},
        {dir / "Lib/Sub", true, true},
        {dir / "Lib/link.wav", true, false},
        {dir / "Lib/SubLink", true, true},
        {dir / "Lib/SubLink/D3.wav", true, false},
        {dir / "Lib/dangling.wav", false, false},
        {dir / "Lib/loop.wav", false, false},
        {dir / "OtherLink/E3.wav", true, false},
        {dir / "Lib/Caf\xE9 \xFF.wav", true, false},
        {dir / "Lib/C3.wav/x.wav", false, false},  // under a file
        {dir / "Missing/C3.wav", false, false},
        {dir / "Lib/Sub/../C3.wav", true, false},
        {dir / "Lib/SubLink/..", true, true},
        {dir / "Lib/.", true, true},
        {"/", true, true},
        {"relative/C3.wav", false, false},
        {"", false, false},
        {std::string(dir / "Lib/C3.wav") + '\0', false, false},
        {deep + "/short.wav", true, false},
        {deep + "/" + longName, false, false},
        {dir / "Lib/C3.wav", true, false},  // asked again after other folders
    };
    // One probe answers every case in turn, so whatever it keeps from earlier folders must not
    // change a later answer; the last case repeats the first to check this.
    model::FileProbe probe;
    for (const auto& c : cases) {
        EXPECT_EQ(probe.exists(c.path), c.exists) << c.path;
        EXPECT_EQ(probe.isFolder(c.path), c.folder) << c.path;
        // The same table is checked against the stat reference, so an expectation that disagrees
        // with the system fails here as well.
        EXPECT_EQ(lookedUp(c.path).exists, c.exists) << c.path;
        EXPECT_EQ(lookedUp(c.path).folder, c.folder) << c.path;
    }

    // The same questions answered all at once, each a few times over.
    std::vector<std::string> all;
    // Three rounds put each path in the batch three times, so repeated questions are covered.
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases) all.push_back(c.path);
    const auto answers = model::FileProbe().answerAll(all);
    ASSERT_EQ(answers.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Answers come back in question order, so i modulo the case count finds the case each
        // answer belongs to.
        const Case& c = cases[i % std::size(cases)];
        EXPECT_EQ(answers[i].exists, c.exists) << all[i];
        EXPECT_EQ(answers[i].folder, c.folder) << all[i];
    }
}

// Many questions about one folder, answered at once, read the folder: every
// kind of entry, and names it does not hold, answer as a lookup does.
TEST(FileProbe, ManyQuestionsAboutOneFolder) {
    TempDir dir;
    std::vector<std::string> names;
    // Each round adds one present and one missing name, so "Sample i" sits at index 2i and
    // "Missing i" at 2i+1, and these 80 names come before the extras added below.
    for (int i = 0; i < 40; ++i) {
        names.push_back("Sample " + std::to_string(i) + ".wav");
        dir.write("Lib/" + names.back());
        names.push_back("Missing " + std::to_string(i) + ".wav");
    }
    dir.mkdir("Lib/Folder.wav");
    dir.write("Lib/Caf\xE9 \xFF.wav");
    dir.write("Other/E3.wav");
    // A fifo exists but is not a folder.
    ASSERT_EQ(::mkfifo((dir / "Lib/fifo.wav").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("Sample 1.wav", (dir / "Lib/link.wav").c_str()), 0);
    ASSERT_EQ(::symlink("Folder.wav", (dir / "Lib/folderlink.wav").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.wav", (dir / "Lib/dangling.wav").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "Other").c_str(), (dir / "Lib/OtherLink").c_str()), 0);
    ASSERT_EQ(::symlink("Lib", (dir / "LibLink").c_str()), 0);
    // Appended after the 80, these sit at indices 80 to 91: Folder.wav at 80, folderlink.wav at
    // 84, dangling.wav at 85 and "Sample 1.wav/" at 89. "sample 1.wav" differs only in letter case
    // and must answer whatever the lookup says.
    for (const char* name : {"Folder.wav", "Caf\xE9 \xFF.wav", "fifo.wav", "link.wav", "folderlink.wav", "dangling.wav",
                             "OtherLink", ".", "..", "Sample 1.wav/", "OtherLink/E3.wav", "sample 1.wav"})
        names.push_back(name);

    // The same folder spelled five ways: plain, with one or two final slashes, through "..", and
    // through a link.
    for (const std::string& folder : {dir / "Lib", dir / "Lib/", dir / "Lib//", dir / "Lib/../Lib", dir / "LibLink"}) {
        std::vector<std::string> questions;
        // A slash is added only when the folder text lacks a final one, so "Lib//" keeps its two.
        for (const auto& name : names) questions.push_back(folder + (folder.back() == '/' ? "" : "/") + name);
        const auto answers = model::FileProbe().answerAll(questions);
        ASSERT_EQ(answers.size(), questions.size());
        for (std::size_t i = 0; i < questions.size(); ++i) {
            const std::string text(questions[i]);
            // Each answer must equal the stat reference for the same text, whatever kind of entry
            // it names.
            EXPECT_EQ(answers[i].exists, lookedUp(text).exists) << text;
            EXPECT_EQ(answers[i].folder, lookedUp(text).folder) << text;
        }
        EXPECT_TRUE(answers[0].exists);    // Sample 0.wav
        EXPECT_FALSE(answers[1].exists);   // Missing 0.wav
        EXPECT_TRUE(answers[80].folder);   // Folder.wav
        EXPECT_TRUE(answers[84].folder);   // folderlink.wav
        EXPECT_FALSE(answers[85].exists);  // dangling.wav
        EXPECT_FALSE(answers[89].exists);  // Sample 1.wav/
    }
}

TEST(SampleLocator, EmptyPathAndEmptyName) {
    TempDir dir;
    dir.write("Inst/Strings Samples/x.wav");
    const auto instrument = *platform::FileItem::fromPath(dir / "Inst/Strings.exs");
    // With no recorded folder the search reaches "Strings Samples" and settles there, although
    // that folder holds only x.wav.
    auto s = sample("", "C3.wav");
    s.CorrectSamplePath(instrument);
    EXPECT_EQ(s.SamplePath, dir / "Inst/Strings Samples/");
    // A sample without a name names a folder: it is never found, and the
    // search does not move it into a sample folder.
    auto unnamed = sample(dir / "Inst", "");
    unnamed.CorrectSamplePath(instrument);
    // The folder still gains its final slash.
    EXPECT_EQ(unnamed.SamplePath, dir / "Inst/");
    EXPECT_FALSE(unnamed.IfFileExists());
}

TEST(BaseName, RemovesEveryExsInAnyCase) {
    // Every ".exs" is removed, in any letter case and wherever it stands, so "My.exs Pads.exs"
    // keeps the space between the parts and gives "My Pads".
    EXPECT_EQ(model::BaseName("Pads.exs.EXS"), "Pads");
    EXPECT_EQ(model::BaseName("My.exs Pads.exs"), "My Pads");
    EXPECT_EQ(model::BaseName("Kit.Exs"), "Kit");
}

namespace {

// Fixture for whole conversions: the instrument always sits at Inst/Piano.exs in a fresh temp
// folder.
class Survey : public ::testing::Test {
protected:
    TempDir dir;
    std::string instrument;
    void SetUp() override { instrument = dir / "Inst/Piano.exs"; }

    ConversionResult run(const ExsBuilder& b, SamplePathMode mode, const std::string& freeText = "") {
        // Each run overwrites the instrument with the builder's bytes, so one fixture can convert
        // several variants in turn.
        exstest::writeFile(instrument, b.build());
        ConversionOptions o;
        o.pathMode = mode;
        o.freeTextFolder = freeText;
        return DoTheConversion(instrument, o);
    }
};

}  // namespace

TEST_F(Survey, FullPathAndTopFolder) {
    dir.mkdir("Inst");
    // Each pair maps a recorded folder to its expected full path and top folder. Colons and
    // backslashes become slashes, and one final slash is added when missing. The top folder is the
    // last segment. An empty record gives "/" for both, and a record ending in "//" has an empty
    // last segment, giving "/".
    const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
        {"Disk:Samples:Piano", {"Disk/Samples/Piano/", "Piano/"}},
        {"D\\Samples\\Piano\\", {"D/Samples/Piano/", "Piano/"}},
        {"Piano", {"Piano/", "Piano/"}},
        {"/Piano/", {"/Piano/", "Piano/"}},
        {"", {"/", "/"}},
        {"Disk/Samples//", {"Disk/Samples//", "/"}},
    };
    for (const auto& [recorded, expected] : cases) {
        ExsBuilder b;
        // The deleted first sample is passed over, so both folders come from the first sample
        // still present.
        b.sample({.name = "gone", .path = "Elsewhere", .deleted = true})
            .sample({.name = "A1.wav", .path = recorded})
            .zone({});
        const auto r = run(b, SamplePathMode::TopFolder);
        EXPECT_EQ(r.fullPath, expected.first) << recorded;
        EXPECT_EQ(r.topFolder, expected.second) << recorded;
    }
}

TEST_F(Survey, CountsSamplesWhereTheModeLooks) {
    dir.write("Inst/A1.wav");
    dir.write("Inst/Piano/B1.wav");
    dir.write("Lib/Piano/A1.wav");
    dir.write("Lib/Piano/B1.wav");
    ExsBuilder b;
    // C1 is used by no zone and still counted; the deleted one never.
    b.sample({.name = "A1.wav", .path = dir / "Lib/Piano"}).sample({.name = "B1.wav", .path = "/Other/Place"});
    b.sample({.name = "C1.wav", .path = "/Other"}).sample({.name = "D1.wav", .deleted = true});
    b.zone({.sample = 0}).zone({.sample = 0}).zone({.sample = 1});
    struct Case {
        SamplePathMode mode;
        std::string freeText;
        const char* status;
    };
    // Three live samples make every row total three. The free-text folder matches the FullPath
    // count only with its final slash; without it, or when relative, nothing is found.
    const Case cases[] = {
        {SamplePathMode::NoPathOffset, "", "1 files found, 2 missing files"},
        {SamplePathMode::TopFolder, "", "1 files found, 2 missing files"},
        {SamplePathMode::FullPath, "", "2 files found, 1 missing files"},  // all looked for in the first folder
        {SamplePathMode::FreeText, dir / "Lib/Piano/", "2 files found, 1 missing files"},
        {SamplePathMode::FreeText, dir / "Lib/Piano", "0 files found, 3 missing files"},
        {SamplePathMode::FreeText, "relative/", "0 files found, 3 missing files"},
    };
    for (const auto& c : cases) {
        const auto r = run(b, c.mode, c.freeText);
        EXPECT_EQ(r.statusText, c.status) << static_cast<int>(c.mode) << " " << c.freeText;
    }
}

// A sample name that ends with "/" names a folder: the file of that name,
// where it was recorded or beside the instrument, does not count.
TEST_F(Survey, NameEndingWithSlashIsNoFile) {
    // Inst/a.wav and Inst/b.wav both exist, yet only the first sample, named without a slash,
    // counts as found.
    dir.write("Inst/a.wav");
    dir.write("Inst/b.wav");
    ExsBuilder b;
    b.sample({.name = "a.wav", .path = dir / "Inst"})
        .sample({.name = "a.wav/", .path = dir / "Inst"})
        .sample({.name = "b.wav/", .path = "/Nowhere"});
    b.zone({.sample = 0}).zone({.sample = 1}).zone({.sample = 2});
    const auto r = run(b, SamplePathMode::NoPathOffset);
    EXPECT_EQ(r.statusText, "1 files found, 2 missing files");
    // Each of the two slash-named samples is used by one zone, so two regions are missing.
    EXPECT_EQ(r.regionsMissing, 2);
    EXPECT_TRUE(r.copyList.empty());
}

TEST_F(Survey, NoSampleLeftGivesEmptyFolders) {
    dir.mkdir("Inst");
    ExsBuilder b;
    // Only a deleted sample remains, so nothing is counted, both folders come out empty and the
    // control section is written with an empty default_path.
    b.sample({.deleted = true}).zone({}).counts(1, 0, 1);
    const auto r = run(b, SamplePathMode::TopFolder);
    EXPECT_EQ(r.statusText, "0 files found, 0 missing files");
    EXPECT_EQ(r.fullPath, "");
    EXPECT_EQ(r.topFolder, "");
    EXPECT_NE(r.sfzText.find("\n<control>\ndefault_path=\n"), std::string::npos);
}

TEST_F(Survey, CopyListAndCopyOption) {
    // Five regions; samples 0-2 exist beside the instrument, 3 and 4 do not.
    dir.write("Inst/s0.wav");
    dir.write("Inst/s1.wav");
    dir.write("Inst/s2.wav");
    struct Case {
        const char* what;
        std::vector<int> regionSamples;
        std::vector<std::string> list;
        std::int64_t missing;
    };
    // regionsMissing counts zones, not files, so sample 3 used by three zones gives 3. In the
    // first row the list follows zone order, holding a shared sample once for each zone that uses
    // it.
    const Case cases[] = {
        {"all found, one shared", {0, 1, 0, 2, 1}, {"s0", "s1", "s0", "s2", "s1"}, 0},
        {"third missing", {0, 1, 3, 2, 1}, {"s0", "s1"}, 1},
        {"third and fifth missing", {0, 1, 3, 2, 4}, {}, 2},
        {"one file used three times", {3, 0, 3, 3}, {}, 3},
    };
    for (const auto& c : cases) {
        ExsBuilder b;
        // Every sample is recorded in /Nowhere, so each is looked for beside the instrument, where
        // only s0 to s2 exist.
        for (int i = 0; i < 5; ++i) b.sample({.name = "s" + std::to_string(i) + ".wav", .path = "/Nowhere"});
        for (int s : c.regionSamples) b.zone({.sample = s});
        exstest::writeFile(instrument, b.build());
        ConversionOptions o;
        o.pathMode = SamplePathMode::NoPathOffset;
        o.copyOptionEnabled = true;
        o.copyOptionTicked = true;
        const auto r = DoTheConversion(instrument, o);
        std::vector<std::string> expected;
        for (const auto& n : c.list) expected.push_back(dir / ("Inst/" + n + ".wav"));
        EXPECT_EQ(r.copyList, expected) << c.what;
        EXPECT_EQ(r.regionsMissing, c.missing) << c.what;
        if (c.missing == 0) {
            EXPECT_TRUE(r.copyOptionEnabled && r.copyOptionTicked) << c.what;
            // With nothing missing the caption has no count, and the status names the copy folder:
            // the instrument's base name followed by " Samples/".
            EXPECT_EQ(r.copyOptionCaption, "Copy Samples to SFZ-Directory");
            EXPECT_EQ(r.statusText, "Your files will be copied to Piano Samples/");
        } else {
            // Any missing region turns the copy option off and unticked, and the caption carries
            // the missing count.
            EXPECT_FALSE(r.copyOptionEnabled || r.copyOptionTicked) << c.what;
            EXPECT_EQ(r.copyOptionCaption,
                      "Copy Samples to SFZ-Directory (" + std::to_string(c.missing) + " files not found!)");
        }
    }
}

// Outside NoPathOffset the copy option comes back off even when it was asked for on, though the
// copy list is still filled.
TEST_F(Survey, CopyOptionInOtherModesIsDisabledAndUnticked) {
    dir.write("Inst/s0.wav");
    ExsBuilder b;
    b.sample({.name = "s0.wav"}).zone({});
    exstest::writeFile(instrument, b.build());
    ConversionOptions o;
    o.pathMode = SamplePathMode::FullPath;
    o.copyOptionEnabled = true;
    o.copyOptionTicked = true;
    const auto r = DoTheConversion(instrument, o);
    EXPECT_FALSE(r.copyOptionEnabled);
    EXPECT_FALSE(r.copyOptionTicked);
    EXPECT_EQ(r.copyList.size(), 1u);
}
