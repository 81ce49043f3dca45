// The export against the file system's hazards: a kill at any point leaves
// only complete files (and at most one temporary file, which the next
// export removes); another user's links are not followed into the export's
// destinations, in a shared folder or in that user's own, nor is a sample
// folder that another user made in a shared folder used; a link at a
// sample's destination is replaced, never written through; a sample that
// is a pipe never holds the copy up.

#include "conversion/ConversionRun.h"
#include "conversion/Export.h"
#include "platform/AccessRights.h"
#include "platform/Destination.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/TempName.h"
#include "platform/copy/FileCopy.h"

#include "support/ByPath.h"
#include "support/ExportCheck.h"
#include "support/ExsWriter.h"
#include "support/FileMode.h"
#include "support/GroupOthersBits.h"
#include "support/InChild.h"
#include "support/OpenCounter.h"
#include "support/Printers.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using conversion::ExportRequest;
using conversion::ExportResult;
using exstest::namesIn;
using exstest::patterned;
using exstest::readFile;
using exstest::treeOf;

std::vector<std::string> tempFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& name : namesIn(folder))
        if (platform::isTempName(name)) names.push_back(name);
    return names;
}

ExportRequest exportOf(const std::string& instrument, const std::string& text, std::vector<std::string> list = {}) {
    ExportRequest r;
    r.instrumentPath = instrument;
    // The folder as a conversion records it.
    r.instrumentFolder = exstest::identityOf(platform::FileItem::fromPath(instrument)->parent()->path());
    r.instrumentRights = exstest::rightsOf(instrument);
    r.sfzText = text;
    r.copySamples = !list.empty();
    r.copyList = std::move(list);
    return r;
}

// ---- a kill at fixed points -------------------------------------------------

const char* killPoint = nullptr;
void killHere(const char* point) {
    if (std::strcmp(point, killPoint) == 0) ::kill(::getpid(), SIGKILL);
}

// Runs `work` in a child process that is killed when it first reaches the
// fault point `point`; true when it was killed there. Work that ends
// without reaching it says on stderr how it ended (what `work` returns).
bool killedAt(const char* point, const std::function<std::string()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        killPoint = point;
        platform::faultHook = killHere;
        const std::string ended = work();
        std::fprintf(stderr, "ended without reaching \"%s\": %s\n", point, ended.c_str());
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Makes a file look as if it was left long ago.
void ageFile(const std::string& path) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 120;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class KilledExport : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { platform::anonymousTempFiles = GetParam(); }
    void TearDown() override { platform::anonymousTempFiles = true; }
    // At most one temporary file is left by a kill, none where files are
    // made without a name and nothing was being replaced.
    std::size_t allowedTempFiles(bool replacing) const { return replacing || !GetParam() ? 1 : 0; }

    const std::string newText = "// the new export\n<region> sample=C3.wav\n";
};

// Killed while the new SFZ file is written: no SFZ file.
TEST_P(KilledExport, DuringTheWriteOfANewSfzFile) {
    exstest::TempDir dir;
    const std::string instrument = dir.write("Piano.exs", "instrument bytes");
    ASSERT_TRUE(killedAt("content written",
                         [&] { return conversion::exportInstrument(exportOf(instrument, newText)).failureText(); }));
    EXPECT_FALSE(fs::exists(dir / "Piano.sfz"));
    EXPECT_LE(tempFilesIn(dir.path()).size(), allowedTempFiles(false));
}

// Killed while an SFZ file is replaced, before and after the new file got
// its temporary name: the previous file stays whole, with at most one
// temporary file beside it, which the next export removes once it is older
// than a minute.
TEST_P(KilledExport, DuringTheWriteOfAReplacingSfzFile) {
    const std::string previous = "// the previous export\n<region> sample=A1.wav\n" + std::string(3000, 'p');
    for (const char* point : {"content written", "linked under temporary name"}) {
        exstest::TempDir dir;
        const std::string instrument = dir.write("Piano.exs", "instrument bytes");
        dir.write("Piano.sfz", previous);
        ASSERT_TRUE(killedAt(point, [&] {
            return conversion::exportInstrument(exportOf(instrument, newText)).failureText();
        })) << point;
        EXPECT_EQ(readFile(dir / "Piano.sfz"), previous) << point;
        const std::vector<std::string> left = tempFilesIn(dir.path());
        EXPECT_LE(left.size(), allowedTempFiles(true)) << point;

        // A young temporary file may belong to a running export: it stays.
        const ExportResult beside = conversion::exportInstrument(exportOf(instrument, newText));
        EXPECT_TRUE(exstest::exported(beside));
        EXPECT_EQ(tempFilesIn(dir.path()), left);
        for (const auto& name : left) ageFile(dir / name);
        const ExportResult cleared = conversion::exportInstrument(exportOf(instrument, newText));
        EXPECT_TRUE(exstest::exported(cleared));
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Piano.exs", "Piano.sfz"})) << point;
        EXPECT_EQ(readFile(dir / "Piano.sfz"), newText);
    }
}

// Killed during the copy of a large sample, new or replacing an older copy:
// the sample folder holds only complete files, and the next export clears
// what the kill left.
TEST_P(KilledExport, DuringALargeCopy) {
    const std::string big = patterned(16 * 1024 * 1024 + 3, 5);
    struct Case {
        const char* point;
        bool replacing;
    };
    for (const Case& c : {Case{"copy chunk", false}, Case{"copy chunk", true}, Case{"content written", true},
                          Case{"linked under temporary name", true}}) {
        exstest::TempDir dir;
        const std::string instrument = dir.write("Piano.exs", "instrument bytes");
        const std::string sample = dir.write("samples/Big.wav", big);
        const std::string samples = dir.mkdir("Piano Samples");
        if (c.replacing) dir.write("Piano Samples/Big.wav", "an older copy");
        ASSERT_TRUE(killedAt(c.point, [&] {
            const platform::CopyResult copied = platform::copyFileOrFolder(sample, samples);
            return copied ? std::string("copied") : copied.failedPath + ": " + copied.status.reason();
        })) << c.point;
        if (c.replacing)
            EXPECT_EQ(readFile(samples + "/Big.wav"), "an older copy") << c.point;
        else
            EXPECT_FALSE(fs::exists(samples + "/Big.wav")) << c.point;
        const std::vector<std::string> left = tempFilesIn(samples);
        EXPECT_LE(left.size(), allowedTempFiles(c.replacing)) << c.point;

        for (const auto& name : left) ageFile(samples + "/" + name);
        const ExportResult next = conversion::exportInstrument(exportOf(instrument, newText, {sample}));
        EXPECT_TRUE(exstest::exported(next));
        EXPECT_EQ(namesIn(samples), std::vector<std::string>{"Big.wav"}) << c.point;
        EXPECT_TRUE(readFile(samples + "/Big.wav") == big) << c.point;
    }
}

INSTANTIATE_TEST_SUITE_P(TempFiles, KilledExport, ::testing::Values(true, false),
                         [](const auto& testInfo) { return testInfo.param ? "Anonymous" : "Named"; });

// ---- links into the destinations --------------------------------------------

// Links: only the user's own and root's are followed, in every folder.
// Existing folders to write into: not another user's in a shared folder.
TEST(DestinationRule, LinksOfTheUserOrRootFoldersNotPlantedInSharedFolders) {
    constexpr uid_t me = 1000, other = 1001, root = 0;
    for (const auto& [owner, follow] : {std::pair{me, true}, {root, true}, {other, false}})
        EXPECT_EQ(platform::mayFollowLink(owner, me), follow) << owner;
    EXPECT_FALSE(platform::mayFollowLink(other, root));

    constexpr mode_t shared = S_IFDIR | S_ISVTX | 0777;
    struct Case {
        uid_t owner, parentOwner;
        mode_t parentMode;
        bool use;
    };
    const Case cases[] = {
        {other, root, shared, false},                    // made by another user in /tmp
        {me, root, shared, true},                        // the user's own folder
        {root, root, shared, true},                      // the shared folder owner's folder
        {other, other, shared, true},                    // in another user's own shared folder
        {other, root, S_IFDIR | 0777, true},             // writable by all but not sticky
        {other, root, S_IFDIR | S_ISVTX | 0775, true},   // sticky, not writable by all
        {other, root, S_IFDIR | S_ISVTX | 0773, false},  // writable (not readable) by all
        {other, me, S_IFDIR | 0755, true},               // an ordinary folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::mayUseFolder(c.owner, c.parentOwner, c.parentMode, me), c.use)
            << c.owner << " " << c.parentOwner << " " << std::oct << c.parentMode;
}

class PlantedLinks : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "planting another user's links needs root";
        const struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no user nobody";
        nobodyId = nobody->pw_uid;
        shared = dir.mkdir("shared");
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        instrument = dir.write("shared/Piano.exs", "instrument bytes");
        sample = dir.write("samples/C3.wav", "pcm C3");
    }
    // A link at `at` to `target`, owned by nobody (the link, not the target).
    void plant(const std::string& target, const std::string& at) {
        fs::create_symlink(target, at);
        ASSERT_EQ(::lchown(at.c_str(), nobodyId, static_cast<gid_t>(-1)), 0);
    }

    // Open to all: the user nobody reaches in, and copies keep their
    // sources' bits where the way to the sources is open.
    exstest::TempDir dir{exstest::Reach::OpenToAll};
    uid_t nobodyId = 0;
    std::string shared, instrument, sample;
    const std::string text = "// Piano\n<region> sample=C3.wav\n";
};

TEST_F(PlantedLinks, SfzFileLinkIsRefused) {
    const std::string victim = dir.write("victim/important.txt", "keep me");
    plant(victim, shared + "/Piano.sfz");
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {sample}));
    EXPECT_EQ(r.sfz, ExportResult::Sfz::Refused) << r.failureText();
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_TRUE(fs::is_symlink(shared + "/Piano.sfz"));
    EXPECT_FALSE(fs::exists(shared + "/Piano Samples"));
    EXPECT_FALSE(r.complete()) << r.failureText();
}

TEST_F(PlantedLinks, SampleFolderLinkIsRefused) {
    const std::string victim = dir.mkdir("victim");
    plant(victim, shared + "/Piano Samples");
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {sample}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(readFile(shared + "/Piano.sfz"), text);
    EXPECT_TRUE(r.samplesFolderRefused);
    EXPECT_FALSE(r.complete()) << r.failureText();
    EXPECT_TRUE(namesIn(victim).empty());
}

// A sample folder that another user made in the shared folder is refused
// as a planted link is: its owner could swap what lies inside it.
TEST_F(PlantedLinks, SampleFolderOfAnotherUserIsRefused) {
    const std::string samples = dir.mkdir("shared/Piano Samples");
    ASSERT_EQ(::chown(samples.c_str(), nobodyId, static_cast<gid_t>(-1)), 0);
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {sample}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_TRUE(r.samplesFolderRefused);
    EXPECT_EQ(r.samplesFolderStatus.reason(), platform::kUnsafeFolderReason);
    EXPECT_FALSE(r.complete()) << r.failureText();
    EXPECT_TRUE(namesIn(samples).empty());
}

// Another user's links at the samples' destinations, one to our own source
// sample and one to a file of ours elsewhere, are replaced by complete
// copies; what they lead to is left alone.
TEST_F(PlantedLinks, LinksAtSampleDestinationsAreReplaced) {
    const std::string samples = dir.mkdir("shared/Piano Samples");
    const std::string e3 = dir.write("samples/E3.wav", "pcm E3");
    const std::string victim = dir.write("victim/important.txt", "keep me");
    plant(sample, samples + "/C3.wav");
    plant(victim, samples + "/E3.wav");
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {sample, e3}));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(r.copy.copied, 2u);
    EXPECT_FALSE(fs::is_symlink(samples + "/C3.wav"));
    EXPECT_FALSE(fs::is_symlink(samples + "/E3.wav"));
    EXPECT_EQ(readFile(samples + "/C3.wav"), "pcm C3");
    EXPECT_EQ(readFile(samples + "/E3.wav"), "pcm E3");
    EXPECT_EQ(readFile(sample), "pcm C3");
    EXPECT_EQ(readFile(victim), "keep me");
}

// A folder inside the sample folder that the copy enters is held to the
// same rule.
TEST_F(PlantedLinks, LinkInsideTheSampleFolderIsRefused) {
    dir.write("samples/Strings/A4.wav", "a");
    dir.write("samples/Strings/B4.wav", "b");
    const std::string victim = dir.mkdir("victim");
    const std::string samples = dir.mkdir("shared/Piano Samples");
    ASSERT_EQ(::chmod(samples.c_str(), 01777), 0);
    plant(victim, samples + "/Strings");
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {sample, dir / "samples/Strings"}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(r.copy.notCopied, 2u);
    EXPECT_EQ(r.copy.failedPath, samples + "/Strings");
    EXPECT_TRUE(r.copy.status.unsafeLink);
    EXPECT_EQ(readFile(samples + "/C3.wav"), "pcm C3");
    EXPECT_TRUE(namesIn(victim).empty());
}

// In another user's own folder (not shared), that user's links are refused
// too: root exports an instrument that nobody keeps in nobody's folder.
TEST_F(PlantedLinks, LinksInAnotherUsersOwnFolderAreRefused) {
    const std::string theirs = dir.mkdir("theirs");
    ASSERT_EQ(::chown(theirs.c_str(), nobodyId, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0755), 0);
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string victimFile = dir.write("victim/important.txt", "keep me");
    const std::string victimFolder = dir.mkdir("victim/folder");

    plant(victimFile, theirs + "/E.sfz");
    plant(victimFolder, theirs + "/E Samples");
    const ExportResult refused = conversion::exportInstrument(exportOf(exs, text, {sample}));
    EXPECT_EQ(refused.sfz, ExportResult::Sfz::Refused) << refused.failureText();
    EXPECT_EQ(refused.sfzStatus.reason(), platform::kUnsafeLinkReason);
    EXPECT_EQ(readFile(victimFile), "keep me");
    EXPECT_TRUE(fs::is_symlink(theirs + "/E.sfz"));

    fs::remove(theirs + "/E.sfz");
    const ExportResult written = conversion::exportInstrument(exportOf(exs, text, {sample}));
    EXPECT_TRUE(exstest::exported(written, exstest::Exported::SfzWritten));
    EXPECT_EQ(readFile(theirs + "/E.sfz"), text);
    EXPECT_TRUE(written.samplesFolderRefused);
    EXPECT_EQ(written.samplesFolderStatus.reason(), platform::kUnsafeLinkReason);
    EXPECT_TRUE(namesIn(victimFolder).empty());
}

// A link of the user's own that leads through another user's link is held
// to the rule at every step: as the SFZ file (the other link stands in its
// target's folder part) and as the sample folder (the other link is its
// target).
TEST_F(PlantedLinks, AnotherUsersLinkBehindAnOwnLinkIsRefused) {
    const std::string theirs = dir.mkdir("theirs");
    ASSERT_EQ(::chown(theirs.c_str(), nobodyId, static_cast<gid_t>(-1)), 0);
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string victimFile = dir.write("victim/important.txt", "keep me");
    const std::string victimFolder = dir.mkdir("victim/folder");
    plant(dir / "victim", theirs + "/hop");
    plant(victimFolder, theirs + "/inner");
    fs::create_symlink(theirs + "/hop/important.txt", theirs + "/E.sfz");  // root's own
    fs::create_symlink(theirs + "/inner", theirs + "/E Samples");          // root's own

    const ExportResult refused = conversion::exportInstrument(exportOf(exs, text, {sample}));
    EXPECT_EQ(refused.sfz, ExportResult::Sfz::Refused) << refused.failureText();
    EXPECT_EQ(refused.sfzStatus.reason(), platform::kUnsafeLinkReason);
    EXPECT_EQ(readFile(victimFile), "keep me");

    fs::remove(theirs + "/E.sfz");
    const ExportResult written = conversion::exportInstrument(exportOf(exs, text, {sample}));
    EXPECT_TRUE(exstest::exported(written, exstest::Exported::SfzWritten));
    EXPECT_TRUE(written.samplesFolderRefused);
    EXPECT_EQ(written.samplesFolderStatus.reason(), platform::kUnsafeLinkReason);
    EXPECT_TRUE(namesIn(victimFolder).empty());
}

// Exported by another user (a child that becomes nobody) in its own folder:
// root's link is followed, a third user's is refused.
TEST_F(PlantedLinks, AnotherExportingUserFollowsOnlyItsOwnAndRootsLinks) {
    const struct passwd* nobody = ::getpwuid(nobodyId);
    ASSERT_NE(nobody, nullptr);
    const gid_t nobodyGroup = nobody->pw_gid;
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string target = dir.write("theirs/elsewhere.sfz", "old text");
    const std::string victim = dir.mkdir("theirs/victim");
    for (const std::string& path : {theirs, exs, target, victim})
        ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyGroup), 0);
    fs::create_symlink(target, theirs + "/E.sfz");  // root's
    fs::create_symlink(victim, theirs + "/E Samples");
    constexpr uid_t thirdUser = 4242;
    ASSERT_EQ(::lchown((theirs + "/E Samples").c_str(), thirdUser, static_cast<gid_t>(-1)), 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobodyId) != 0) ::_exit(3);
        const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {sample}));
        if (!r.written()) std::fprintf(stderr, "the export as nobody: %s\n", r.failureText().c_str());
        ::_exit(r.written() && r.samplesFolderRefused && r.samplesFolderStatus.unsafeLink ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "could not become the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(target), text);
    EXPECT_TRUE(fs::is_symlink(theirs + "/E.sfz"));
    EXPECT_TRUE(namesIn(victim).empty());
}

// The user's own links keep working, in a shared folder too.
TEST(OwnLinks, AreFollowed) {
    exstest::TempDir dir;
    const std::string shared = dir.mkdir("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string instrument = dir.write("shared/Piano.exs", "instrument bytes");
    const std::string sample = dir.write("samples/C3.wav", "pcm C3");
    const std::string elsewhere = dir.mkdir("elsewhere");
    const std::string out = dir.mkdir("out");
    // Chains of links, relative ones through ".." among them.
    fs::create_directory_symlink("../away", shared + "/Piano Samples");
    fs::create_directory_symlink("elsewhere", dir / "away");
    fs::create_directory_symlink("./out", dir / "outlink");
    fs::create_symlink("../outlink/./Piano.sfz", shared + "/Piano.sfz");
    const std::string text = "// Piano\n<region> sample=C3.wav\n";
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {sample}));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(readFile(elsewhere + "/C3.wav"), "pcm C3");
    EXPECT_EQ(readFile(out + "/Piano.sfz"), text);
    EXPECT_TRUE(fs::is_symlink(shared + "/Piano.sfz"));
}

// ---- the instrument's folder ------------------------------------------------

// Runs `work` in a child process that becomes the user `uid` (group `gid`);
// its exit code: 0 when `work` gave true, 3 when the child could not become
// that user.
int asUser(uid_t uid, gid_t gid, const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The conversion of a small instrument written at `relative` in `dir`.
conversion::ConversionResult convertedAt(const exstest::TempDir& dir, const std::string& relative) {
    exstest::ExsBuilder b;
    b.sample({.name = "C3.wav", .path = "/Nowhere"}).zone({.sample = 0});
    return conversion::DoTheConversion(dir.write(relative, b.build()), conversion::ConversionOptions{});
}

// The instrument's folder moved away between the conversion and the export,
// with nothing at its place: the SFZ file cannot be written, and the export
// says so with the system's reason; nothing lands in the moved folder.
TEST(ExportFolder, MovedAwayWithNothingInItsPlaceCannotBeWritten) {
    const exstest::TempDir dir;
    const conversion::ConversionResult converted = convertedAt(dir, "inst/E.exs");
    ASSERT_TRUE(converted.converted()) << converted.failureText();
    const std::string sample = dir.write("samples/C3.wav", "pcm");
    fs::rename(dir / "inst", dir / "inst.old");

    ExportRequest r = exportOf(dir / "inst/E.exs", converted.sfzText, {sample});
    r.instrumentFolder = converted.instrumentFolder;
    r.instrumentRights = converted.instrumentRights;
    const ExportResult failed = conversion::exportInstrument(r);
    EXPECT_EQ(failed.sfz, ExportResult::Sfz::Failed) << failed.failureText();
    EXPECT_EQ(failed.sfzStatus.error, ENOENT) << failed.failureText();
    EXPECT_FALSE(failed.copyRan);
    EXPECT_FALSE(fs::exists(dir / "inst"));
    EXPECT_EQ(namesIn(dir / "inst.old"), std::vector<std::string>{"E.exs"});
}

// Between the conversion and the export the instrument's folder is replaced
// by a link to another folder: by the user, or (as root) by another user in
// that user's own folder. The export writes nothing there, neither the SFZ
// file nor the sample folder, and says why; so it does when nothing was
// converted. Converted again, the instrument is exported where the link
// leads: links on its path are the user's choice.
TEST(ExportFolder, ReplacedAfterTheConversionIsRefused) {
    const struct passwd* nobody = ::getpwnam("nobody");
    for (const bool byAnotherUser : {false, true}) {
        if (byAnotherUser && (::geteuid() != 0 || !nobody)) {
            std::printf("another user's link not tried: needs root and a user nobody\n");
            continue;
        }
        SCOPED_TRACE(byAnotherUser ? "another user's link" : "the user's own link");
        const exstest::TempDir dir(exstest::Reach::OpenToAll);  // nobody reaches in
        const std::string home = dir.mkdir("home");
        const conversion::ConversionResult converted = convertedAt(dir, "home/inst/E.exs");
        ASSERT_TRUE(converted.converted()) << converted.failureText();
        ASSERT_TRUE(converted.instrumentFolder.known());
        const std::string other = dir.write("other/E.sfz", "keep me");
        const std::string sample = dir.write("samples/C3.wav", "pcm");
        if (byAnotherUser) {
            for (const std::string& path : {home, home + "/inst", home + "/inst/E.exs"})
                ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        fs::rename(home + "/inst", home + "/inst.old");
        fs::create_directory_symlink(dir / "other", home + "/inst");
        if (byAnotherUser) {
            ASSERT_EQ(::lchown((home + "/inst").c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
        }

        ExportRequest r = exportOf(home + "/inst/E.exs", converted.sfzText, {sample});
        r.instrumentFolder = converted.instrumentFolder;
        r.instrumentRights = converted.instrumentRights;
        const ExportResult refused = conversion::exportInstrument(r);
        EXPECT_EQ(refused.sfz, ExportResult::Sfz::FolderReplaced) << refused.failureText();
        EXPECT_EQ(refused.folderPath, home + "/inst");
        EXPECT_FALSE(refused.copyRan);
        r.instrumentFolder = {};
        const ExportResult unknown = conversion::exportInstrument(r);
        EXPECT_EQ(unknown.sfz, ExportResult::Sfz::FolderReplaced) << unknown.failureText();
        EXPECT_EQ(readFile(other), "keep me");
        EXPECT_EQ(namesIn(dir / "other"), std::vector<std::string>{"E.sfz"});
        EXPECT_EQ(namesIn(home + "/inst.old"), std::vector<std::string>{"E.exs"});

        if (byAnotherUser) continue;
        fs::copy_file(home + "/inst.old/E.exs", dir / "other/E.exs");
        const conversion::ConversionResult again = conversion::DoTheConversion(home + "/inst/E.exs", {});
        r.instrumentFolder = again.instrumentFolder;
        r.instrumentRights = again.instrumentRights;
        const ExportResult followed = conversion::exportInstrument(r);
        EXPECT_TRUE(exstest::exported(followed));
        EXPECT_EQ(readFile(other), converted.sfzText);
        EXPECT_EQ(readFile(dir / "other/E Samples/C3.wav"), "pcm");
    }
}

// A small ext4 file system on a loop device, mounted at `mountPoint` while
// this lives; none where that cannot be made (not root, no loop device, no
// mkfs.ext4). `inodeSize` 128 leaves no room for a birth time.
class Ext4Mount {
public:
    Ext4Mount(const exstest::TempDir& dir, int inodeSize) : mountPoint(dir.mkdir("mnt")) {
        const std::string image = dir / "ext4.img";
        const std::string make = "truncate -s 4M '" + image + "' && mkfs.ext4 -q -F -N 32 -I " +
                                 std::to_string(inodeSize) + " '" + image + "' >/dev/null 2>&1 && mount -o loop '" +
                                 image + "' '" + mountPoint + "' 2>/dev/null";
        mounted_ = ::geteuid() == 0 && std::system(make.c_str()) == 0;
    }
    ~Ext4Mount() {
        if (mounted_) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string mountPoint;

private:
    bool mounted_ = false;
};

// Between the conversion and the export the instrument's folder is removed,
// the next folder made (by any other job) gets its inode number, and a link
// to that folder takes the old one's place: device and inode agree, and yet
// the export writes nothing there. The file system is filled up to its last
// inode, so the new folder can only get the freed number. ext4 tells the
// folders apart by birth time and generation; with 128-byte inodes it keeps
// no birth time, and the generation alone does.
TEST(ExportFolder, ReusedInodeNumberIsRefused) {
    for (const int inodeSize : {256, 128}) {
        SCOPED_TRACE("inodes of " + std::to_string(inodeSize) + " bytes");
        exstest::TempDir dir;
        const Ext4Mount ext4(dir, inodeSize);
        if (!ext4.mounted()) GTEST_SKIP() << "no ext4 image could be mounted here (needs root and a loop device)";
        const std::string mnt = ext4.mountPoint;
        const conversion::ConversionResult converted = convertedAt(dir, "mnt/inst/E.exs");
        ASSERT_TRUE(converted.converted()) << converted.failureText();
        ASSERT_TRUE(converted.instrumentFolder.generation.has_value());
        ASSERT_EQ(converted.instrumentFolder.birth.has_value(), inodeSize == 256);
        // Nothing of the folder is held open from the conversion on: its
        // number can be freed.
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code gone;  // the listing's own descriptor
            EXPECT_NE(fs::read_symlink(fd.path(), gone).string().rfind(mnt, 0), 0u) << fd.path();
        }
        const std::string sample = dir.write("samples/C3.wav", "pcm");

        // Every inode taken, then the instrument's file and folder freed one
        // after the other: the file's number goes to a filler, the folder's
        // to the new folder.
        const std::string fill = dir.mkdir("mnt/fill");
        for (int i = 0;; ++i) {
            const int fd = ::open((fill + "/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) {
                ASSERT_EQ(errno, ENOSPC);
                break;
            }
            ::close(fd);
        }
        ASSERT_EQ(::unlink((mnt + "/inst/E.exs").c_str()), 0);
        const int filler = ::open((fill + "/last").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        ::close(filler);
        ASSERT_EQ(::rmdir((mnt + "/inst").c_str()), 0);
        const std::string job = dir.mkdir("mnt/job");
        if (exstest::identityOf(job).identity != converted.instrumentFolder.identity)
            GTEST_SKIP() << "the file system gave the new folder another inode number";
        ASSERT_EQ(::unlink((fill + "/0").c_str()), 0);  // an inode for the link
        fs::create_directory_symlink("job", mnt + "/inst");

        ExportRequest r = exportOf(mnt + "/inst/E.exs", converted.sfzText, {sample});
        r.instrumentFolder = converted.instrumentFolder;
        r.instrumentRights = converted.instrumentRights;
        const ExportResult refused = conversion::exportInstrument(r);
        EXPECT_EQ(refused.sfz, ExportResult::Sfz::FolderReplaced) << refused.failureText();
        EXPECT_FALSE(refused.copyRan);
        EXPECT_TRUE(namesIn(job).empty());
    }
}

// Another user swaps the instrument's folder with a link to a folder of
// root's, in a tight loop on another CPU, while root exports 2,000 times:
// no export writes anything into root's folder.
TEST(ExportFolder, RaceAgainstASwapperWritesNowhereElse) {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "the swapper runs as another user: needs root and a user nobody";
    // The exports on one CPU, the swapper on another.
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    if (cpus.size() < 2) GTEST_SKIP() << "the race needs two CPUs";
    const auto pinTo = [](int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return ::sched_setaffinity(0, sizeof one, &one) == 0;
    };
    const exstest::TempDir dir(exstest::Reach::OpenToAll);  // the swapper reaches in
    const std::string theirs = dir.mkdir("theirs");
    const conversion::ConversionResult converted = convertedAt(dir, "theirs/inst/E.exs");
    ASSERT_TRUE(converted.converted()) << converted.failureText();
    for (const std::string& path : {theirs, theirs + "/inst", theirs + "/inst/E.exs"})
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string victim = dir.write("root/E.sfz", "keep me");
    fs::create_directory_symlink(dir / "root", theirs + "/decoy");
    ASSERT_EQ(::lchown((theirs + "/decoy").c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    ExportRequest r = exportOf(theirs + "/inst/E.exs", converted.sfzText, {dir.write("samples/C3.wav", "pcm")});
    r.instrumentFolder = converted.instrumentFolder;
    r.instrumentRights = converted.instrumentRights;

    struct Shared {
        std::atomic<long> exchanges{0};
        std::atomic<bool> stop{false};
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Shared* shared = new (memory) Shared;
    const std::string inst = theirs + "/inst", decoy = theirs + "/decoy";
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        if (!pinTo(cpus[1]) || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        while (!shared->stop.load())
            if (::renameat2(AT_FDCWD, inst.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE) == 0) ++shared->exchanges;
        ::_exit(0);
    }
    ASSERT_GT(swapper, 0);
    EXPECT_TRUE(pinTo(cpus[0]));
    for (int wait = 0; wait < 1000 && shared->exchanges.load() == 0; ++wait) ::usleep(1000);

    int written = 0, refused = 0, failed = 0;
    std::string firstFailure;  // why the first export that failed did
    for (int i = 0; i < 2000; ++i) {
        const ExportResult e = conversion::exportInstrument(r);
        if (e.written())
            ++written;
        else if (e.sfz == ExportResult::Sfz::FolderReplaced)
            ++refused;
        else if (++failed == 1)
            firstFailure = e.failureText();
    }
    shared->stop = true;
    int status = 0;
    ::waitpid(swapper, &status, 0);
    ::sched_setaffinity(0, sizeof allowed, &allowed);
    const long exchanges = shared->exchanges.load();
    ::munmap(memory, sizeof(Shared));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the swapper did not run as nobody";

    std::printf(
        "[ race     ] %ld exchanges; of 2000 exports %d written into the instrument's folder, %d refused, "
        "%d failed otherwise\n",
        exchanges, written, refused, failed);
    RecordProperty("exchanges", std::to_string(exchanges));
    RecordProperty("written", std::to_string(written));
    EXPECT_GE(exchanges, 1000);
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_EQ(namesIn(dir / "root"), std::vector<std::string>{"E.sfz"});
    EXPECT_EQ(written + refused, 2000) << firstFailure;
    // What was written lies in the instrument's own folder, wherever its name is now.
    const std::string real = fs::is_symlink(inst) ? decoy : inst;
    if (written > 0) {
        EXPECT_EQ(readFile(real + "/E.sfz"), converted.sfzText);
    }
}

// Root copies a file that only its folder guards (0644 inside root's 0700
// folder, reached directly and through the other user's link) and a 0755
// folder from there into the other user's folder: that user cannot read the
// copies.
TEST_F(PlantedLinks, FileGuardedByItsFolderStaysGuardedInAnotherUsersFolder) {
    const std::string secret = dir.write("private/secret.wav", "secret");
    const std::string inner = dir.write("private/sub/inner.wav", "inner");
    ASSERT_EQ(::chmod(secret.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(inner.c_str(), 0644), 0);
    ASSERT_EQ(::chmod((dir / "private/sub").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "private").c_str(), 0700), 0);
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    for (const std::string& path : {theirs, exs}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    plant(dir / "private", theirs + "/lnk");
    const mode_t umaskBefore = ::umask(022);
    const ExportResult r =
        conversion::exportInstrument(exportOf(exs, text, {secret, theirs + "/lnk/sub", theirs + "/lnk/secret.wav"}));
    ::umask(umaskBefore);
    ASSERT_TRUE(exstest::exported(r));
    const std::string copies = theirs + "/E Samples";
    EXPECT_EQ(readFile(copies + "/secret.wav"), "secret");
    const struct passwd* nobody = ::getpwuid(nobodyId);
    ASSERT_NE(nobody, nullptr);
    const int code = asUser(nobodyId, nobody->pw_gid, [&] {
        const bool fileClosed = ::open((copies + "/secret.wav").c_str(), O_RDONLY) < 0 && errno == EACCES;
        const bool folderClosed = ::open((copies + "/sub/inner.wav").c_str(), O_RDONLY) < 0 && errno == EACCES;
        const bool listingClosed = ::open((copies + "/sub").c_str(), O_RDONLY | O_DIRECTORY) < 0 && errno == EACCES;
        return fileClosed && folderClosed && listingClosed;
    });
    if (code == 3) GTEST_SKIP() << "could not become the user nobody";
    EXPECT_EQ(code, 0) << "the other user could read a copy";
}

// Another user's SFZ file of mode 6777 where root exports: replaced by
// root's file with the default bits, no set-ID bits.
TEST_F(PlantedLinks, PlantedSetIdSfzFileIsReplacedWithoutItsBits) {
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string sfz = dir.write("theirs/E.sfz", "planted");
    for (const std::string& path : {theirs, exs, sfz}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(::chmod(sfz.c_str(), 06777), 0);
    const mode_t umaskBefore = ::umask(022);
    const ExportResult r = conversion::exportInstrument(exportOf(exs, text));
    ::umask(umaskBefore);
    EXPECT_TRUE(exstest::exported(r));
    struct stat st;
    ASSERT_EQ(::lstat(sfz.c_str(), &st), 0);
    EXPECT_EQ(readFile(sfz), text);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0644));
}

// ---- samples that are no regular files ---------------------------------------

// A pipe (alone or inside a folder entry) is not copied and never blocks.
TEST(SpecialSamples, PipeNeverBlocksTheCopy) {
    exstest::TempDir dir;
    const std::string instrument = dir.write("Piano.exs", "instrument bytes");
    const std::string sample = dir.write("samples/C3.wav", "pcm C3");
    ASSERT_EQ(::mkfifo((dir / "samples/pipe.wav").c_str(), 0644), 0);
    dir.write("Strings/A4.wav", "a");
    ASSERT_EQ(::mkfifo((dir / "Strings/pipe.wav").c_str(), 0644), 0);
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, "// Piano\n<region> sample=C3.wav\n",
                                                                 {dir / "samples/pipe.wav", sample, dir / "Strings"}));
    ASSERT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(r.copy.notCopied, 2u);
    EXPECT_EQ(r.copy.failedPath, dir / "samples/pipe.wav");
    EXPECT_EQ(r.copy.status.reason(), "not a regular file");
    EXPECT_EQ(readFile(dir / "Piano Samples/C3.wav"), "pcm C3");
    EXPECT_EQ(namesIn(dir / "Piano Samples/Strings"), std::vector<std::string>{"A4.wav"});
}

// ---- what a copy reveals ----------------------------------------------------

// Runs a shell command; true when it ended with 0.
bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// What getfacl reads of `path`: its entries, one a line, without comments.
std::string aclOf(const std::string& path) {
    std::string out;
    if (FILE* p = ::popen(("getfacl -cp '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Whether an ACL of `path` names a user or group: "user:nobody:rwx".
bool hasNamedEntry(const std::string& path) {
    const std::string acl = aclOf(path);
    for (const char* kind : {"\nuser:", "\ngroup:", "\ndefault:user:", "\ndefault:group:"})
        for (size_t at = ("\n" + acl).find(kind); at != std::string::npos; at = ("\n" + acl).find(kind, at + 1))
            if (("\n" + acl)[at + std::strlen(kind)] != ':') return true;
    return false;
}

// Sets the ACL entries `entries` on `path` ("-m u:nobody:rwx", "-d -m ...")
// and reads them back: false when ACLs cannot be set here.
bool setAcl(const std::string& entries, const std::string& path, const std::string& readBack) {
    return shell("setfacl " + entries + " '" + path + "'") && aclOf(path).find(readBack) != std::string::npos;
}

// The files of `paths` that the user nobody may open (for reading, or as
// `flags` say): none where all are shut to it; nothing at all when the
// child cannot become that user.
std::optional<std::vector<std::string>> filesNobodyOpens(uid_t nobody, const std::vector<std::string>& paths,
                                                         int flags = O_RDONLY) {
    const struct passwd* pw = ::getpwuid(nobody);
    if (!pw) return std::nullopt;
    std::vector<std::string> opened;
    for (const std::string& path : paths) {
        const int code = asUser(nobody, pw->pw_gid, [&] {
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        });
        if (code != 0 && code != 1) return std::nullopt;
        if (code == 0) opened.push_back(path);
    }
    return opened;
}
const std::optional<std::vector<std::string>> kNoFile = std::vector<std::string>{};

// ---- the SFZ file's rights ----------------------------------------------------

// The SFZ file is no more open than the instrument it was made from, as the
// load found it: without a link in the instrument's last name, by the
// instrument's own bits (its group's only where the SFZ file gets its
// group, a named ACL entry makes it private); through such a link, private
// unless every user may read the instrument on the way followed. An
// instrument reached through /proc is not read at all.
TEST_F(PlantedLinks, SfzFileIsNoMoreOpenThanItsInstrument) {
    const struct group* nogroup = ::getgrnam("nogroup");
    if (!nogroup) GTEST_SKIP() << "no group nogroup";
    const gid_t band = nogroup->gr_gid;
    const std::string exs = exstest::ExsBuilder().sample({}).zone({}).build();
    // An instrument of `mode` (and group) at `at`, its folders made.
    const auto instrumentAt = [&](const std::string& at, mode_t mode, gid_t group = 0) {
        const std::string path = dir.write(at, exs);
        EXPECT_EQ(::chown(path.c_str(), 0, group), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    // A folder of the other user's, holding its link to `target`.
    const auto theirLink = [&](const std::string& folder, const std::string& target) {
        const std::string theirs = dir.mkdir(folder);
        EXPECT_EQ(::chown(theirs.c_str(), nobodyId, nobodyId), 0);
        plant(target, theirs + "/E.exs");
        return theirs + "/E.exs";
    };
    // A group library: folders of `mode` and the group `group`, its files 0660.
    const auto library = [&](const std::string& folder, mode_t mode, gid_t group) {
        for (const std::string& level : {dir.mkdir(folder), dir.mkdir(folder + "/keys")}) {
            EXPECT_EQ(::chown(level.c_str(), 0, group), 0);
            EXPECT_EQ(::chmod(level.c_str(), mode), 0);
        }
        return instrumentAt(folder + "/keys/E.exs", 0660, group);
    };
    // A descriptor held on an instrument in a private folder that is gone.
    const std::string heldPath = instrumentAt("held/private/E.exs", 0600);
    ASSERT_EQ(::chmod((dir / "held/private").c_str(), 0700), 0);
    const int held = ::open(heldPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::unlink(heldPath.c_str()), 0);
    const std::string heldLink = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(held);

    struct Case {
        const char* what;
        std::function<std::string()> instrument;  // made, its path given
        mode_t umask;
        mode_t sfz;                                               // the SFZ file's bits; 0: the load is refused
        gid_t group = static_cast<gid_t>(-1);                     // the SFZ file's group, where it matters
        std::function<void(const std::string& sfz)> before = {};  // an older SFZ file
    };
    const Case cases[] = {
        {"another user's link to a file that user may not read",
         [&] {
             const std::string secret = instrumentAt("a/private/secret.exs", 0644);
             EXPECT_EQ(::chmod((dir / "a/private").c_str(), 0700), 0);
             return theirLink("a/theirs", secret);
         },
         022, 0600},
        {"another user's link to a /proc/<pid>/fd/N of a deleted private instrument",
         [&] { return theirLink("b/theirs", heldLink); }, 022, 0},
        {"/proc/self/fd/N named itself", [&] { return "/proc/self/fd/" + std::to_string(held); }, 022, 0},
        {"an own link to a file every user may read on the way",
         [&] {
             const std::string open = instrumentAt("c/open/E.exs", 0644);
             fs::create_symlink(open, dir.mkdir("c/mine") + "/E.exs");
             return dir / "c/mine/E.exs";
         },
         022, 0644},
        {"an own link to a 0644 file in a private folder",
         [&] {
             const std::string hidden = instrumentAt("d/private/E.exs", 0644);
             EXPECT_EQ(::chmod((dir / "d/private").c_str(), 0700), 0);
             fs::create_symlink(hidden, dir.mkdir("d/mine") + "/E.exs");
             return dir / "d/mine/E.exs";
         },
         022, 0600},
        {"a 0600 instrument", [&] { return instrumentAt("e/E.exs", 0600); }, 022, 0600},
        {"a 0640 instrument", [&] { return instrumentAt("f/E.exs", 0640); }, 022, 0640},
        {"a group library of the user's own group (0770, 0660)", [&] { return library("g", 0770, 0); }, 002, 0660, 0},
        {"a group library handing its group down (2770, 0660)", [&] { return library("h", 02770, band); }, 002, 0660,
         band},
        {"a group library whose group the SFZ file does not get (0770, 0660)", [&] { return library("i", 0770, band); },
         002, 0600, 0},
        {"an own 0640 SFZ file written again for a 0644 instrument", [&] { return instrumentAt("j/E.exs", 0644); }, 022,
         0640, static_cast<gid_t>(-1),
         [](const std::string& sfz) {
             exstest::writeFile(sfz, "older");
             EXPECT_EQ(::chmod(sfz.c_str(), 0640), 0);
         }},
        {"an own 0666 SFZ file written again for a 0640 instrument", [&] { return instrumentAt("k/E.exs", 0640); }, 022,
         0660, static_cast<gid_t>(-1),
         [](const std::string& sfz) {
             exstest::writeFile(sfz, "older");
             EXPECT_EQ(::chmod(sfz.c_str(), 0666), 0);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = c.instrument();
        const std::string sfz = path.substr(0, path.size() - 4) + ".sfz";
        if (c.before) c.before(sfz);
        const mode_t umaskBefore = ::umask(c.umask);
        const conversion::ConversionResult converted = conversion::DoTheConversion(path, {});
        ExportRequest r = exportOf(path, converted.sfzText);
        r.instrumentFolder = converted.instrumentFolder;
        r.instrumentRights = converted.instrumentRights;
        const ExportResult exported = conversion::exportInstrument(r);
        ::umask(umaskBefore);
        if (c.sfz == 0) {
            EXPECT_EQ(converted.failure, "cannot open " + path + ": " + platform::kThroughSystemReason) << c.what;
            EXPECT_FALSE(exported.written()) << c.what;
            continue;
        }
        ASSERT_TRUE(converted.converted()) << c.what << ": " << converted.failureText();
        EXPECT_TRUE(exstest::exported(exported)) << c.what;
        struct stat st;
        ASSERT_EQ(::lstat(sfz.c_str(), &st), 0) << c.what;
        EXPECT_EQ(readFile(sfz), converted.sfzText) << c.what;
        EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(c.sfz)) << c.what;
        if (c.group != static_cast<gid_t>(-1)) {
            EXPECT_EQ(st.st_gid, c.group) << c.what;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "b/theirs/E.sfz"));
    ::close(held);

    // A named ACL entry on the instrument makes its SFZ file private.
    const std::string withAcl = instrumentAt("l/E.exs", 0644);
    if (!setAcl("-m u:nobody:r--", withAcl, "user:nobody:r--")) GTEST_SKIP() << "no ACLs here";
    const mode_t umaskBefore = ::umask(022);
    const conversion::ConversionResult converted = conversion::DoTheConversion(withAcl, {});
    const ExportResult exported = conversion::exportInstrument(exportOf(withAcl, converted.sfzText));
    ::umask(umaskBefore);
    EXPECT_TRUE(exstest::exported(exported));
    struct stat st;
    ASSERT_EQ(::stat((dir / "l/E.sfz").c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0600));
}

// The SFZ file is no more open than its instrument as it stands at the
// export either, looked at again on the way the load followed: one made
// narrower since gives the narrower rights, one more open keeps the load's,
// and one no longer there, or another file now, gives a private SFZ file.
// A set-group-ID folder of another group gives that group no more than the
// instrument gives everyone, write included; the write bits that the
// user's own umask gives the instrument's group stay. A group changed
// between the two looks gets what both looks allow it, each judged with
// the instrument's group of its own time.
TEST_F(PlantedLinks, SfzFileIsNoMoreOpenThanItsInstrumentAtTheExport) {
    const struct group* nogroup = ::getgrnam("nogroup");
    if (!nogroup) GTEST_SKIP() << "no group nogroup";
    const gid_t band = nogroup->gr_gid;
    const std::string exs = exstest::ExsBuilder().sample({}).zone({}).build();
    const auto instrumentAt = [&](const std::string& at, mode_t mode, gid_t group = 0) {
        const std::string path = dir.write(at, exs);
        EXPECT_EQ(::chown(path.c_str(), 0, group), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    // A 02775 folder of `nogroup`: the SFZ file made there gets that group.
    const auto bandFolder = [&](const std::string& at) {
        const std::string folder = dir.mkdir(at);
        EXPECT_EQ(::chown(folder.c_str(), 0, band), 0);
        EXPECT_EQ(::chmod(folder.c_str(), 02775), 0);
    };
    const auto groupTo = [](gid_t group) {
        return [group](const std::string& path) { EXPECT_EQ(::chown(path.c_str(), 0, group), 0); };
    };
    struct Case {
        const char* what;
        std::function<std::string()> instrument;         // made, its path given
        std::function<void(const std::string&)> change;  // between the load and the export
        mode_t umask;
        mode_t sfz;
        gid_t group = static_cast<gid_t>(-1);  // the SFZ file's group, where it matters
    };
    const Case cases[] = {
        {"made 0600 before the export", [&] { return instrumentAt("a/E.exs", 0644); },
         [](const std::string& path) { EXPECT_EQ(::chmod(path.c_str(), 0600), 0); }, 022, 0600},
        {"0600 at the load and 0644 at the export", [&] { return instrumentAt("b/E.exs", 0600); },
         [](const std::string& path) { EXPECT_EQ(::chmod(path.c_str(), 0644), 0); }, 022, 0600},
        {"the link turned to another file before the export",
         [&] {
             instrumentAt("c/one.exs", 0644);
             instrumentAt("c/two.exs", 0644);
             fs::create_symlink("one.exs", dir / "c/E.exs");
             return dir / "c/E.exs";
         },
         [](const std::string& path) {
             fs::remove(path);
             fs::create_symlink("two.exs", path);
         },
         022, 0600},
        {"removed before the export", [&] { return instrumentAt("d/E.exs", 0644); },
         [](const std::string& path) { fs::remove(path); }, 022, 0600},
        {"in another group's set-group-ID folder",
         [&] {
             const std::string folder = dir.mkdir("e");
             EXPECT_EQ(::chown(folder.c_str(), 0, band), 0);
             EXPECT_EQ(::chmod(folder.c_str(), 02775), 0);
             return instrumentAt("e/E.exs", 0644);
         },
         nullptr, 002, 0644, band},
        {"with the umask 002", [&] { return instrumentAt("f/E.exs", 0644); }, nullptr, 002, 0664, 0},
        {"0604 of group 0 in another group's set-group-ID folder, given that group before the export",
         [&] {
             bandFolder("g");
             return instrumentAt("g/E.exs", 0604);
         },
         groupTo(band), 002, 0604, band},
        {"0604 of another group, given the exporter's group before the export",
         [&] { return instrumentAt("h/E.exs", 0604, band); }, groupTo(0), 002, 0604, 0},
        {"0644 of the set-group-ID folder's group, given the exporter's group before the export",
         [&] {
             bandFolder("i");
             return instrumentAt("i/E.exs", 0644, band);
         },
         groupTo(0), 002, 0644, band},
        {"0664 of the set-group-ID folder's group, given the exporter's group before the export, umask 000",
         [&] {
             bandFolder("j");
             return instrumentAt("j/E.exs", 0664, band);
         },
         groupTo(0), 000, 0646, band},
    };
    for (const Case& c : cases) {
        const std::string path = c.instrument();
        const std::string sfz = path.substr(0, path.size() - 4) + ".sfz";
        const mode_t umaskBefore = ::umask(c.umask);
        const conversion::ConversionResult converted = conversion::DoTheConversion(path, {});
        ASSERT_TRUE(converted.converted()) << c.what << ": " << converted.failureText();
        if (c.change) c.change(path);
        ExportRequest r = exportOf(path, converted.sfzText);
        r.instrumentFolder = converted.instrumentFolder;
        r.instrumentRights = converted.instrumentRights;
        const ExportResult exported = conversion::exportInstrument(r);
        ::umask(umaskBefore);
        EXPECT_TRUE(exstest::exported(exported)) << c.what;
        struct stat st;
        ASSERT_EQ(::lstat(sfz.c_str(), &st), 0) << c.what;
        EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(c.sfz)) << c.what;
        if (c.group != static_cast<gid_t>(-1)) {
            EXPECT_EQ(st.st_gid, c.group) << c.what;
        }
    }
}

// Files that other users may not read, each kept so in its own way: by its
// bits (0640 of root's group), by its folder (0750), by a named ACL entry
// or by bits that deny its group (the other user's group) what they give
// everyone; in folders of the same kinds, too.
class HiddenSources : public PlantedLinks {
protected:
    void SetUp() override {
        PlantedLinks::SetUp();
        if (IsSkipped()) return;
        const struct group* nogroup = ::getgrnam("nogroup");
        if (!nogroup) GTEST_SKIP() << "no group nogroup";
        const std::pair<std::string, mode_t> entries[] = {{"open/shadow.wav", 0640},     {"closed/take.wav", 0644},
                                                          {"closed/band/x.wav", 0644},   {"open/acl.wav", 0644},
                                                          {"open/aclband/y.wav", 0644},  {"open/group.wav", 0604},
                                                          {"open/groupband/z.wav", 0644}};
        for (const auto& [entry, mode] : entries) ASSERT_EQ(::chmod(dir.write(entry, entry).c_str(), mode), 0);
        const std::pair<std::string, mode_t> folders[] = {
            {"open", 0755}, {"closed", 0750}, {"closed/band", 0755}, {"open/aclband", 0755}, {"open/groupband", 0705}};
        for (const auto& [folder, mode] : folders) ASSERT_EQ(::chmod((dir / folder).c_str(), mode), 0);
        for (const char* entry : {"open/group.wav", "open/groupband"})
            ASSERT_EQ(::chown((dir / entry).c_str(), 0, nogroup->gr_gid), 0);
        if (!setAcl("-m u:nobody:---", dir / "open/acl.wav", "user:nobody:---") ||
            !setAcl("-m u:nobody:---", dir / "open/aclband", "user:nobody:---"))
            GTEST_SKIP() << "no ACLs here (setfacl and getfacl from the package acl)";
        sources = {dir / "open/shadow.wav", dir / "closed/take.wav", dir / "closed/band",   dir / "open/acl.wav",
                   dir / "open/aclband",    dir / "open/group.wav",  dir / "open/groupband"};
        const std::vector<std::string> files = {
            dir / "open/shadow.wav",    dir / "closed/take.wav", dir / "closed/band/x.wav",   dir / "open/acl.wav",
            dir / "open/aclband/y.wav", dir / "open/group.wav",  dir / "open/groupband/z.wav"};
        const auto readAlready = filesNobodyOpens(nobodyId, files);
        if (!readAlready) GTEST_SKIP() << "could not become the user nobody";
        if (!readAlready->empty()) GTEST_SKIP() << "the user nobody reads a source already: " << readAlready->front();
        ASSERT_EQ(::chmod(dir.write("open/public.wav", "public").c_str(), 0644), 0);
        sources.push_back(dir / "open/public.wav");
        theirs = dir.mkdir("theirs");
        exs = dir.write("theirs/E.exs", "instrument bytes");
        for (const std::string& path : {theirs, exs}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    }

    // The copies the export makes in the other user's folder.
    std::vector<std::string> copies() const {
        const std::string in = theirs + "/E Samples/";
        return {in + "shadow.wav",    in + "take.wav",  in + "band/x.wav",     in + "acl.wav",
                in + "aclband/y.wav", in + "group.wav", in + "groupband/z.wav"};
    }

    std::vector<std::string> sources;
    std::string theirs, exs;
};

// The other user reads no copy, whatever its bits, ACLs and groups kept
// from it: the four kinds of denial, and a default ACL of that user's on
// its instrument folder or on a sample folder it made there, under umask
// 022 and 077. No copy carries a named entry, nor does the sample folder
// the export makes there, which that user may not write to; the copy of a
// source that all may read, which takes the ACL, is not writable to them.
TEST_F(HiddenSources, StayHiddenInTheirCopies) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        for (const char* aclOn : {"", "folder", "sample folder"}) {
            std::ostringstream trace;  // the umask in octal, as a shell shows it
            trace << "umask " << std::oct << std::showbase << mask << ", default ACL on: " << aclOn;
            const std::string what = trace.str();
            fs::remove_all(theirs + "/E Samples");
            shell("setfacl -b '" + theirs + "'");
            if (std::string(aclOn) == "folder" && !setAcl("-d -m u:nobody:rwx", theirs, "default:user:nobody:rwx"))
                GTEST_SKIP() << "no default ACLs here";
            if (std::string(aclOn) == "sample folder") {
                const std::string planted = dir.mkdir("theirs/E Samples");
                ASSERT_EQ(::chown(planted.c_str(), nobodyId, nobodyId), 0);
                if (!setAcl("-d -m u:nobody:rwx", planted, "default:user:nobody:rwx"))
                    GTEST_SKIP() << "no default ACLs here";
            }
            const mode_t umaskBefore = ::umask(mask);
            const ExportResult r = conversion::exportInstrument(exportOf(exs, text, sources));
            ::umask(umaskBefore);
            ASSERT_TRUE(exstest::exported(r)) << what;
            EXPECT_EQ(readFile(copies()[0]), "open/shadow.wav") << what;
            EXPECT_EQ(filesNobodyOpens(nobodyId, copies()), kNoFile) << what;
            // A copy of what all may read stays read-only to them.
            const std::string open = theirs + "/E Samples/public.wav";
            EXPECT_EQ(readFile(open), "public") << what;
            EXPECT_EQ(filesNobodyOpens(nobodyId, {open}, O_WRONLY), kNoFile) << what;
            for (const auto& copy : treeOf(theirs + "/E Samples")) {
                if (copy == "public.wav") continue;  // open to all: it may take the ACL
                EXPECT_FALSE(hasNamedEntry(theirs + "/E Samples/" + copy)) << what << ": " << copy;
            }
            if (std::string(aclOn) != "sample folder") {
                struct stat st;
                ASSERT_EQ(::stat((theirs + "/E Samples").c_str(), &st), 0);
                EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0777 & ~mask)) << what;
                EXPECT_FALSE(hasNamedEntry(theirs + "/E Samples")) << what;
            }
        }
    }
}

// The default ACL stored in "system.posix_acl_default" that gives `user`
// all rights: version 2, then entries of tag, rights and id, sorted by tag.
std::string defaultAclNaming(uid_t user) {
    std::string bytes;
    const auto u16 = [&](unsigned v) {
        bytes += static_cast<char>(v & 0xff);
        bytes += static_cast<char>((v >> 8) & 0xff);
    };
    const auto u32 = [&](unsigned v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    constexpr unsigned kNone = 0xffffffffu;
    u32(2);
    const unsigned entries[][3] = {
        {0x01, 7, kNone}, {0x02, 7, user}, {0x04, 7, kNone}, {0x10, 7, kNone}, {0x20, 5, kNone}};
    for (const auto& [tag, perm, id] : entries) {
        u16(tag);
        u16(perm);
        u32(id);
    }
    return bytes;
}

bool carriesAcl(const std::string& path, const char* which = "system.posix_acl_access") {
    return ::getxattr(path.c_str(), which, nullptr, 0) > 0;
}

// The other user flips a default ACL that names it on its folder, and on a
// sample folder it made there, as fast as it can while root exports again
// and again: no private copy (files and folders) and no sample folder the
// export makes there ever carries an ACL, nor may that user write into the
// sample folder.
TEST_F(HiddenSources, AFlippingDefaultAclReachesNoPrivateCopy) {
    const struct passwd* nobody = ::getpwuid(nobodyId);
    ASSERT_NE(nobody, nullptr);
    const std::string samples = theirs + "/E Samples";
    const std::string acl = defaultAclNaming(nobodyId);
    if (::setxattr(theirs.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no default ACLs here";
    ::removexattr(theirs.c_str(), "system.posix_acl_default");
    const pid_t flipper = ::fork();
    if (flipper == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobodyId) != 0) ::_exit(3);
        for (;;) {
            for (const std::string& folder : {theirs, samples})
                ::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0);
            for (const std::string& folder : {theirs, samples})
                ::removexattr(folder.c_str(), "system.posix_acl_default");
        }
    }
    // A fatal failure in the loop returns early: the flipper is stopped then too.
    struct StopAtTheEnd {
        pid_t pid;
        bool stopped = false;
        ~StopAtTheEnd() {
            if (stopped) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{flipper};
    const mode_t umaskBefore = ::umask(022);
    int folderAcls = 0, folderBits = 0, copyAcls = 0, exports = 0;
    for (const bool theirSampleFolder : {false, true}) {
        for (int i = 0; i < 200; ++i, ++exports) {
            if (!theirSampleFolder || i == 0) fs::remove_all(samples);
            if (theirSampleFolder && i == 0) {
                dir.mkdir("theirs/E Samples");
                ASSERT_EQ(::chown(samples.c_str(), nobodyId, nobodyId), 0);
            }
            const ExportResult r = conversion::exportInstrument(exportOf(exs, text, sources));
            ASSERT_TRUE(exstest::exported(r));
            struct stat st;
            if (!theirSampleFolder && ::stat(samples.c_str(), &st) == 0) {
                folderAcls += carriesAcl(samples) || carriesAcl(samples, "system.posix_acl_default");
                folderBits += (st.st_mode & 07777) != 0755;
            }
            for (const std::string& copy : copies()) copyAcls += carriesAcl(copy);
            for (const char* folder : {"/band", "/aclband", "/groupband"})
                copyAcls += carriesAcl(samples + folder) || carriesAcl(samples + folder, "system.posix_acl_default");
        }
    }
    ::umask(umaskBefore);
    ::kill(flipper, SIGKILL);
    int status = 0;
    ::waitpid(flipper, &status, 0);
    stop.stopped = true;
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "could not become the user nobody";
    std::printf("[ race     ] %d exports: %d sample folders and %d private copies with an ACL\n", exports, folderAcls,
                copyAcls);
    EXPECT_EQ(folderAcls, 0);
    EXPECT_EQ(folderBits, 0);
    EXPECT_EQ(copyAcls, 0);
}

// The other user gives the sample folder it made a default ACL that names
// it after the export looked at that folder (here: once the source is
// checked): where another user may write the folder, a private copy loses
// whatever ACL it took, whatever the folder was seen to hold.
TEST_F(PlantedLinks, ADefaultAclGivenAfterTheLookReachesNoPrivateCopy) {
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string samples = dir.mkdir("theirs/E Samples");
    for (const std::string& path : {theirs, exs, samples}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    const std::string secret = dir.write("src/secret.wav", "secret");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    static std::string folder;
    static bool given;
    folder = samples;
    given = false;
    platform::faultHook = [](const char* point) {
        if (std::string(point) == "source checked" && !given)
            given = setAcl("-d -m u:nobody:rwx", folder, "default:user:nobody:rwx");
    };
    const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {secret}));
    platform::faultHook = nullptr;
    if (!given) GTEST_SKIP() << "no default ACLs here";
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_EQ(readFile(samples + "/secret.wav"), "secret");
    EXPECT_FALSE(carriesAcl(samples + "/secret.wav"));
}

// ---- folders that another user made beforehand -------------------------------

struct PreMadeCase {
    const char* what;
    mode_t mode;   // of the folder kept, which holds a.wav (0644) and b.wav
    mode_t bMode;  // of b.wav
    bool deep;     // listed inside the open folder pub (which holds d.wav), not itself
    std::size_t copied, notCopied;
    std::vector<std::string> landed;  // in the other user's folder kept
    const char* failed;               // the first path not copied, below that folder ("": the folder)
};
void PrintTo(const PreMadeCase& c, std::ostream* os) { *os << c.what; }

class PreMadeFolders : public PlantedLinks, public ::testing::WithParamInterface<PreMadeCase> {};

// The other user makes the sample folder and, inside it, the folder where
// a folder entry's copy goes (one level deep, or two: inside the copy of an
// open folder) before root exports from its folder. A folder whose names
// are not open to everyone (0700, 0711, 0751) is not copied into that user's
// folder: it stays empty, and the files count as not copied, named by that
// folder, with the reason. An open folder's copy lands in it, but for a
// file that not everyone may read (0600): that one counts as not copied,
// named by where its copy would have gone, with the same reason.
TEST_P(PreMadeFolders, HoldNoCopyThatNotEveryoneMayRead) {
    const PreMadeCase& c = GetParam();
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const char* file : {"pub/kept/a.wav", "pub/kept/b.wav", "pub/d.wav"})
        ASSERT_EQ(::chmod(dir.write(file, file).c_str(), 0644), 0);
    ASSERT_EQ(::chmod((dir / "pub/kept/b.wav").c_str(), c.bMode), 0);
    ASSERT_EQ(::chmod((dir / "pub").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "pub/kept").c_str(), c.mode), 0);
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string planted = dir.mkdir(c.deep ? "theirs/E Samples/pub/kept" : "theirs/E Samples/kept");
    for (const std::string& path : {theirs, exs, theirs + "/E Samples", planted})
        ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    if (c.deep) {
        ASSERT_EQ(::chown((theirs + "/E Samples/pub").c_str(), nobodyId, nobodyId), 0);
    }
    const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {dir / (c.deep ? "pub" : "pub/kept")}));
    ASSERT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(r.copy.copied, c.copied);
    EXPECT_EQ(r.copy.notCopied, c.notCopied);
    EXPECT_EQ(namesIn(planted), c.landed);
    if (c.notCopied > 0) {
        EXPECT_EQ(r.copy.failedPath, planted + c.failed);
        EXPECT_EQ(r.copy.status.reason(), platform::kOthersFolderReason);
    }
    if (c.deep) {
        EXPECT_EQ(readFile(theirs + "/E Samples/pub/d.wav"), "pub/d.wav");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreMadeFolders,
    ::testing::Values(PreMadeCase{"Private", 0700, 0644, false, 0, 2, {}, ""},
                      PreMadeCase{"SearchOnly", 0711, 0644, false, 0, 2, {}, ""},
                      PreMadeCase{"ListedByItsGroupOnly", 0751, 0644, false, 0, 2, {}, ""},
                      PreMadeCase{"PrivateTwoLevelsDeep", 0700, 0644, true, 1, 2, {}, ""},
                      PreMadeCase{"SearchOnlyTwoLevelsDeep", 0711, 0644, true, 1, 2, {}, ""},
                      PreMadeCase{"OpenTwoLevelsDeep", 0755, 0644, true, 3, 0, {"a.wav", "b.wav"}, ""},
                      PreMadeCase{"PrivateFile", 0755, 0600, false, 1, 1, {"a.wav"}, "/b.wav"},
                      PreMadeCase{"PrivateFileTwoLevelsDeep", 0755, 0600, true, 2, 1, {"a.wav"}, "/b.wav"}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// Root's own folders standing where hidden copies go (left by an earlier
// export: 0755, the private one with an ACL entry for the other user) are
// narrowed to the copies' rights first where the instrument lies in the
// other user's folder: 0700 without ACL for a private folder, the source's
// bits for one that hides only its names (0711, 0751: its group may list
// it, others only pass). The source folders take the modes of
// exstest::kGroupOthersBits: a folder copy hides its names unless its group
// and others may both read and search its source. In root's own folder they
// keep their bits.
TEST_F(PlantedLinks, OwnFolderForAHiddenCopyIsNarrowedInAnotherUsersFolder) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.mkdir("src").c_str(), 0755), 0);
    const auto nameOf = [](const exstest::GroupOthersBits& row) {
        std::ostringstream name;
        name << "m" << std::oct << row.mode;
        return name.str();
    };
    std::vector<std::string> sources;
    for (const exstest::GroupOthersBits& row : exstest::kGroupOthersBits) {
        const std::string source = dir / ("src/" + nameOf(row));
        ASSERT_EQ(::chmod(dir.write("src/" + nameOf(row) + "/a.wav", nameOf(row)).c_str(), 0644), 0);
        ASSERT_EQ(::chmod(source.c_str(), row.mode), 0);
        sources.push_back(source);
    }
    for (const bool inTheirs : {true, false}) {
        const std::string folder = dir.mkdir(inTheirs ? "theirs" : "mine");
        const std::string exs = dir.write((inTheirs ? "theirs" : "mine") + std::string("/E.exs"), "instrument bytes");
        if (inTheirs) {
            for (const std::string& path : {folder, exs}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
        }
        for (const exstest::GroupOthersBits& row : exstest::kGroupOthersBits) {
            const std::string copy = folder + "/E Samples/" + nameOf(row);
            fs::create_directories(copy);
            ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
        }
        const std::string priv = folder + "/E Samples/m700";
        if (!setAcl("-m u:nobody:r-x", priv, "user:nobody:r-x")) GTEST_SKIP() << "no ACLs here";
        const ExportResult r = conversion::exportInstrument(exportOf(exs, text, sources));
        ASSERT_TRUE(exstest::exported(r));
        for (const exstest::GroupOthersBits& row : exstest::kGroupOthersBits) {
            const std::string copy = folder + "/E Samples/" + nameOf(row);
            SCOPED_TRACE(copy);
            EXPECT_EQ(readFile(copy + "/a.wav"), nameOf(row));
            const mode_t narrowed = row.allMayList() ? 0755 : row.allMayPass ? 0755 & (row.mode | 0700) : 0700;
            struct stat st;
            ASSERT_EQ(::stat(copy.c_str(), &st), 0);
            EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(inTheirs ? narrowed : 0755));
        }
        EXPECT_EQ(hasNamedEntry(priv), !inTheirs) << folder;
    }
}

// Who else may write a folder: its owner when that is another user than
// root, its group and others by their write bits, and anyone an ACL entry
// names; root's own folders are the user's as much as its own.
TEST_F(PlantedLinks, AnotherUserMayWriteAFolder) {
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
        const char* acl;  // setfacl entries, "" for none
        bool may;
    };
    const Case cases[] = {{"own", 0, 0755, "", false},
                          {"own, group may write", 0, 0775, "", true},
                          {"own, others may write", 0, 0757, "", true},
                          {"own, sticky, all may write", 0, 01777, "", true},
                          {"own, an ACL entry", 0, 0755, "u:nobody:r-x", true},
                          {"another user's", nobodyId, 0700, "", true}};
    for (const Case& c : cases) {
        const std::string folder = dir.mkdir(c.what);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        if (*c.acl && !setAcl(std::string("-m ") + c.acl, folder, c.acl + 2)) GTEST_SKIP() << "no ACLs here";
        const platform::posix::UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        ASSERT_EQ(::fstat(fd.get(), &st), 0);
        EXPECT_EQ(platform::anotherUserMayWrite(fd.get(), st, 0), c.may) << c.what;
    }
    // To a user that is not root, root's folder is no other user's.
    const std::string roots = dir.mkdir("root's");
    ASSERT_EQ(::chmod(roots.c_str(), 0755), 0);
    const platform::posix::UniqueFd fd(::open(roots.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    ASSERT_EQ(::fstat(fd.get(), &st), 0);
    EXPECT_FALSE(platform::anotherUserMayWrite(fd.get(), st, nobodyId));
}

// A library folder that a group shares (0775, root's own, the other user's
// group): that user makes the sample folder beforehand and renames root's
// own copies of open folders, left there by an earlier export (one with an
// ACL entry for that user), to the names that the copies of a private folder
// and of one that hides only its names take. The export narrows them first,
// as in another user's folder: 0700 without ACL, and 0711.
TEST_F(PlantedLinks, OwnFolderForAHiddenCopyIsNarrowedWhereAnotherUserMayWrite) {
    const struct passwd* nobody = ::getpwuid(nobodyId);
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const char* file : {"src/open1/x.wav", "src/open2/y.wav", "src/private/a.wav", "src/search/b.wav"})
        ASSERT_EQ(::chmod(dir.write(file, file).c_str(), 0644), 0);
    for (const auto& [folder, mode] : {std::pair{"src", 0755},
                                       {"src/open1", 0755},
                                       {"src/open2", 0755},
                                       {"src/private", 0700},
                                       {"src/search", 0711}})
        ASSERT_EQ(::chmod((dir / folder).c_str(), mode), 0);
    const std::string lib = dir.mkdir("lib");
    ASSERT_EQ(::chown(lib.c_str(), 0, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(lib.c_str(), 0775), 0);
    const std::string exs = dir.write("lib/E.exs", "instrument bytes");
    const std::string samples = lib + "/E Samples";
    const int made = asUser(nobodyId, nobody->pw_gid, [&] { return ::mkdir(samples.c_str(), 0755) == 0; });
    if (made == 3) GTEST_SKIP() << "could not become the user nobody";
    ASSERT_EQ(made, 0);

    const ExportResult earlier =
        conversion::exportInstrument(exportOf(exs, text, {dir / "src/open1", dir / "src/open2"}));
    ASSERT_TRUE(exstest::exported(earlier));
    if (!setAcl("-m u:nobody:r-x", samples + "/open1", "user:nobody:r-x")) GTEST_SKIP() << "no ACLs here";
    ASSERT_EQ(asUser(nobodyId, nobody->pw_gid,
                     [&] {
                         return ::rename((samples + "/open1").c_str(), (samples + "/private").c_str()) == 0 &&
                                ::rename((samples + "/open2").c_str(), (samples + "/search").c_str()) == 0;
                     }),
              0);

    const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {dir / "src/private", dir / "src/search"}));
    ASSERT_TRUE(exstest::exported(r));
    EXPECT_EQ(readFile(samples + "/private/a.wav"), "src/private/a.wav");
    EXPECT_EQ(readFile(samples + "/search/b.wav"), "src/search/b.wav");
    struct stat st;
    ASSERT_EQ(::stat((samples + "/private").c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0700));
    EXPECT_FALSE(hasNamedEntry(samples + "/private"));
    ASSERT_EQ(::stat((samples + "/search").c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0711));
}

// Root's own folder standing where a hidden copy goes, one level below the
// sample folder (inside the copy of the open folder pub, left 0755 by an
// earlier export), is narrowed to 0700 where another user may write a
// folder on the way to it: the instrument's folder (the other user's), or
// pub itself (made by the other user); where every folder on the way is
// root's own, it keeps its bits.
TEST_F(PlantedLinks, OwnFolderForAHiddenCopyIsNarrowedBelowAFolderAnotherUserMayWrite) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.write("src/pub/private/a.wav", "a").c_str(), 0644), 0);
    for (const auto& [folder, mode] : {std::pair{"src", 0755}, {"src/pub", 0755}, {"src/pub/private", 0700}})
        ASSERT_EQ(::chmod((dir / folder).c_str(), mode), 0);
    struct Case {
        const char* what;
        bool theirFolder, theirPub;
        mode_t narrowed;
    };
    const Case cases[] = {{"the instrument's folder is the other user's", true, false, 0700},
                          {"the other user made pub", false, true, 0700},
                          {"all root's own", false, false, 0755}};
    for (const Case& c : cases) {
        const std::string folder = dir.mkdir(c.what);
        const std::string exs = dir.write(std::string(c.what) + "/E.exs", "instrument bytes");
        const std::string pub = dir.mkdir(std::string(c.what) + "/E Samples/pub");
        const std::string priv = dir.mkdir(std::string(c.what) + "/E Samples/pub/private");
        for (const std::string& path : {folder, folder + "/E Samples", pub, priv})
            ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        if (c.theirFolder) {
            for (const std::string& path : {folder, exs}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
        }
        if (c.theirPub) {
            ASSERT_EQ(::chown(pub.c_str(), nobodyId, nobodyId), 0);
        }
        const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {dir / "src/pub"}));
        ASSERT_TRUE(r.complete()) << c.what << ": " << r.failureText();
        EXPECT_EQ(readFile(priv + "/a.wav"), "a") << c.what;
        struct stat st;
        ASSERT_EQ(::stat(priv.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.narrowed) << c.what << ": " << std::oct << (st.st_mode & 07777);
    }
}

// `r` counted the copy of a private folder at `place` as not copied, a
// link not followed for it: the folder `kept` there kept its bits (0755)
// and received nothing.
void expectNoCopyThroughALink(const ExportResult& r, const std::string& place, const std::string& kept) {
    EXPECT_EQ(r.copy.notCopied, 1u);
    EXPECT_EQ(r.copy.failedPath, place);
    EXPECT_EQ(r.copy.status.reason(), platform::kLinkedFolderReason);
    struct stat st;
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0755));
    EXPECT_TRUE(namesIn(kept).empty());
}

// Links of root's stand where copies go, in a sample folder that another
// user made: one where a private folder's copy goes, leading to a folder
// that stands for one of the system's (0755, with an ACL entry), one where
// an open folder's copy goes, leading to a folder of root's. The private
// copy is not made through its link: the folder there keeps its bits and
// ACL and receives nothing, and the file counts as not copied, named by the
// link's place. The open copy follows its link, as any link of root's. So
// it goes where the sample folder itself is such a link, to a folder of
// root's that holds a folder of root's where the private copy goes.
TEST_F(PlantedLinks, NoFolderReachedThroughALinkIsNarrowed) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const char* file : {"src/private/a.wav", "src/open/o.wav"})
        ASSERT_EQ(::chmod(dir.write(file, file).c_str(), 0644), 0);
    for (const auto& [folder, mode] : {std::pair{"src", 0755}, {"src/open", 0755}, {"src/private", 0700}})
        ASSERT_EQ(::chmod((dir / folder).c_str(), mode), 0);
    const std::string system = dir.mkdir("system");
    dir.write("system/lib.so", "library");
    const std::string elsewhere = dir.mkdir("elsewhere");
    for (const std::string& folder : {system, elsewhere}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    if (!setAcl("-m u:nobody:r-x", system, "user:nobody:r-x")) GTEST_SKIP() << "no ACLs here";
    const std::string aclBefore = aclOf(system);
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string samples = dir.mkdir("theirs/E Samples");
    for (const std::string& path : {theirs, exs, samples}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    fs::create_directory_symlink(system, samples + "/private");  // root's
    fs::create_directory_symlink(elsewhere, samples + "/open");

    const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {dir / "src/private", dir / "src/open"}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(r.copy.copied, 1u);
    EXPECT_EQ(r.copy.notCopied, 1u);
    EXPECT_EQ(r.copy.failedPath, samples + "/private");
    EXPECT_EQ(r.copy.status.reason(), platform::kLinkedFolderReason);
    struct stat st;
    ASSERT_EQ(::stat(system.c_str(), &st), 0);
    EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0755));
    EXPECT_EQ(aclOf(system), aclBefore);
    EXPECT_EQ(namesIn(system), std::vector<std::string>{"lib.so"});
    EXPECT_TRUE(fs::is_symlink(samples + "/private"));
    EXPECT_EQ(readFile(elsewhere + "/o.wav"), "src/open/o.wav");

    const std::string away = dir.mkdir("away/private");
    for (const std::string& folder : {dir / "away", away}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    fs::remove_all(samples);
    fs::create_directory_symlink(dir / "away", samples);
    const ExportResult linked = conversion::exportInstrument(exportOf(exs, text, {dir / "src/private"}));
    expectNoCopyThroughALink(linked, samples + "/private", away);
}

// Inside the other user's sample folder, root's link stands where the copy
// of the open folder pub goes, leading to a folder of root's that holds a
// folder of root's where the copy of pub's private folder goes. The open
// copy follows the link; the private folder's copy is not made below it:
// the folder there keeps its bits and receives nothing, and the file counts
// as not copied, named by where its copy would have gone.
TEST_F(PlantedLinks, NoFolderBelowALinkedFolderCopyIsNarrowed) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.write("src/pub/private/a.wav", "a").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.write("src/pub/o.wav", "o").c_str(), 0644), 0);
    for (const auto& [folder, mode] : {std::pair{"src", 0755}, {"src/pub", 0755}, {"src/pub/private", 0700}})
        ASSERT_EQ(::chmod((dir / folder).c_str(), mode), 0);
    const std::string elsewhere = dir.mkdir("elsewhere/private");
    for (const std::string& folder : {dir / "elsewhere", elsewhere}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string theirs = dir.mkdir("theirs");
    const std::string exs = dir.write("theirs/E.exs", "instrument bytes");
    const std::string samples = dir.mkdir("theirs/E Samples");
    for (const std::string& path : {theirs, exs, samples}) ASSERT_EQ(::chown(path.c_str(), nobodyId, nobodyId), 0);
    fs::create_directory_symlink(dir / "elsewhere", samples + "/pub");  // root's

    const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {dir / "src/pub"}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(r.copy.copied, 1u);
    EXPECT_EQ(readFile(dir / "elsewhere/o.wav"), "o");
    expectNoCopyThroughALink(r, samples + "/pub/private", elsewhere);
}

// The sample folder is root's own link to a folder of root's inside a
// folder that others may write (0777), from an instrument folder of root's
// that no other user may write: judged on the way the link took, root's
// folder there where a private folder's copy goes is not used. It keeps its
// bits and receives nothing, and the file counts as not copied.
TEST_F(PlantedLinks, NoFolderIsNarrowedBelowALinkIntoAFolderOthersMayWrite) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.write("src/private/a.wav", "a").c_str(), 0644), 0);
    for (const auto& [folder, mode] : {std::pair{"src", 0755}, {"src/private", 0700}})
        ASSERT_EQ(::chmod((dir / folder).c_str(), mode), 0);
    const std::string open = dir.mkdir("open");
    const std::string away = dir.mkdir("open/away/private");
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    for (const std::string& folder : {open + "/away", away}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string mine = dir.mkdir("mine");
    ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);
    const std::string exs = dir.write("mine/E.exs", "instrument bytes");
    fs::create_directory_symlink(open + "/away", mine + "/E Samples");

    const ExportResult r = conversion::exportInstrument(exportOf(exs, text, {dir / "src/private"}));
    EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    expectNoCopyThroughALink(r, mine + "/E Samples/private", away);
}

// Another user's process in a mount namespace of its own shows, at an open
// place, a folder that is private here; its place is named through that
// process's root in /proc, by an entry and by a link inside a copied
// folder: nothing of it is copied.
TEST_F(PlantedLinks, AnotherMountNamespaceIsNotReachedThroughProc) {
    const std::string hidden = dir.mkdir("hidden");
    dir.write("hidden/secret.txt", "secret");
    dir.write("hidden/sub/inner.txt", "inner");
    ASSERT_EQ(::chmod(hidden.c_str(), 0700), 0);
    const std::string place = dir.mkdir("place");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        const bool bound =
            exstest::ownMounts() && ::mount(hidden.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (::write(ready[1], bound ? "y" : "n", 1) != 1) ::_exit(1);
        char c;
        while (::read(done[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char bound = 'n';
    const bool told = ::read(ready[0], &bound, 1) == 1;
    const std::string through = "/proc/" + std::to_string(pid) + "/root" + place;
    struct stat st;
    const bool inPlace = told && bound == 'y' && ::stat((through + "/secret.txt").c_str(), &st) == 0 &&
                         ::stat((place + "/secret.txt").c_str(), &st) != 0;
    ExportResult r;
    std::vector<std::string> tree;
    if (inPlace) {
        dir.mkdir("withlink");
        fs::create_directory_symlink(through, dir / "withlink/door");
        const mode_t umaskBefore = ::umask(022);
        r = conversion::exportInstrument(
            exportOf(instrument, text, {through + "/secret.txt", through + "/sub", dir / "withlink"}));
        ::umask(umaskBefore);
        tree = treeOf(shared + "/Piano Samples");
    }
    ::close(done[1]);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    if (!inPlace) GTEST_SKIP() << "no mount namespace with a bind can be made here";
    ASSERT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    EXPECT_EQ(r.copy.copied, 0u);
    EXPECT_EQ(r.copy.notCopied, 3u);
    EXPECT_EQ(r.copy.status.reason(), platform::kThroughSystemReason);
    EXPECT_EQ(tree, std::vector<std::string>{"withlink/"});
}

// The folder that holds the instrument's folder, bound inside a folder that
// is copied: the walk meets it and does not copy the sample folder into
// itself.
TEST(ExportFolder, ItsParentBoundInsideACopiedFolderIsNotWalked) {
    if (::geteuid() != 0) GTEST_SKIP() << "binding a folder needs root";
    exstest::TempDir dir;
    const std::string instrument = dir.write("lib/inst/E.exs", "instrument bytes");
    dir.write("samples/a.wav", "a");
    const std::string mount = dir.mkdir("samples/mnt");
    const auto got = exstest::inChild(
        [&] {
            struct stat st;
            if (!exstest::ownMounts() ||
                ::mount((dir / "lib").c_str(), mount.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::stat((mount + "/inst/E.exs").c_str(), &st) != 0)
                return std::string("skip");
            const ExportResult r =
                conversion::exportInstrument(exportOf(instrument, "// E\n<region> sample=a.wav\n", {dir / "samples"}));
            if (!r.written()) return r.failureText();
            return std::to_string(r.copy.copied) + " " + std::to_string(r.copy.notCopied) + " " +
                   r.copy.status.reason();
        },
        std::chrono::minutes(1));
    ASSERT_TRUE(got);
    if (*got == "skip") GTEST_SKIP() << "no bind mount of our own can be made here";
    EXPECT_EQ(*got, std::string("1 1 ") + platform::kIntoItselfReason);
    EXPECT_EQ(treeOf(dir / "lib/inst/E Samples"), (std::vector<std::string>{"samples/", "samples/a.wav"}));
}

// Makes a file, or a FIFO, at `path`; its inode number (0 when it cannot).
ino_t plant(const std::string& path, bool fifo) {
    const int fd = fifo ? -1 : ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fifo ? ::mkfifo(path.c_str(), 0666) != 0 : fd < 0) return 0;
    if (fd >= 0) ::close(fd);
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Removes `path` and makes entries at its name with `make` (which gives
// the new entry's inode number, 0 when it made none) until one gets the
// removed entry's number, each other one moved aside, at most `tries`; every
// number made is put in `made`. True when one got it.
bool takeNumberOf(const std::string& path, const std::function<ino_t(const std::string&)>& make, int tries,
                  std::set<ino_t>& made) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || ::remove(path.c_str()) != 0) return false;
    for (int i = 0; i < tries; ++i) {
        const ino_t got = make(path);
        made.insert(got);
        if (got == st.st_ino) return true;
        if (::rename(path.c_str(), (path + " " + std::to_string(i)).c_str()) != 0) return false;
    }
    return false;
}

// The same with files (or FIFOs) made.
bool takeNumberOf(const std::string& path, bool fifo, int tries, std::set<ino_t>& made) {
    return takeNumberOf(
        path, [fifo](const std::string& at) { return plant(at, fifo); }, tries, made);
}

// Another user who may write the folder that holds a sample's first copy
// (the sample folder, 0777, or a folder copy there, 0777, left by an earlier
// export) removes that copy as soon as it is made and makes files, or
// FIFOs, there until one gets its inode number back (ext4 hands it to the
// next file made). A further name of the sample is still a copy of the
// sample, never the file made there; left alone, it is a link to the first
// copy.
TEST(FurtherNames, AreLinkedOnlyToTheVeryCopyMade) {
    enum Attack { None, Files, Fifos };
    for (const std::string& inside : {std::string(), std::string("/kit")})
        for (const Attack attack : {None, Files, Fifos}) {
            SCOPED_TRACE(std::string(attack == None    ? "left alone"
                                     : attack == Files ? "files made"
                                                       : "FIFOs made") +
                         (inside.empty() ? " in the sample folder" : " in a folder copy there"));
            const bool fifo = attack == Fifos;
            // Open to all for the folder copy: a hidden one would be narrowed, no other user's to write.
            exstest::TempDir dir(inside.empty() ? exstest::Reach::Private : exstest::Reach::OpenToAll);
            const std::string samples = dir.mkdir("Piano Samples");
            const std::string first = dir.mkdir("Piano Samples" + inside);
            for (const std::string& folder : {samples, first}) ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
            std::set<ino_t> probe;
            plant(first + "/probe", fifo);
            if (attack != None && !takeNumberOf(first + "/probe", fifo, 2000, probe))
                GTEST_SKIP() << "this file system does not hand a freed inode number to the next file made";
            for (const auto& name : namesIn(first)) ::unlink((first + "/" + name).c_str());

            const std::string take = dir.write("samples" + inside + "/take.wav", "pcm of take");
            fs::create_hard_link(take, dir / "samples/again.wav");
            std::set<ino_t> made;
            // The pass before the further name: a folder's file has a pass of its own.
            const int atFurtherName = inside.empty() ? 2 : 3;
            int entries = 0;
            bool took = false;
            conversion::ExportHooks hooks;
            hooks.beforeEntry = [&] {
                if (++entries == atFurtherName && attack != None)
                    took = takeNumberOf(first + "/take.wav", fifo, 2000, made);
                return conversion::HookAnswer::Continue;
            };
            const ExportResult r = conversion::exportInstrument(
                exportOf(dir.write("Piano.exs", "instrument bytes"), "// Piano\n<region> sample=take.wav\n",
                         {inside.empty() ? take : dir / "samples/kit", dir / "samples/again.wav"}),
                hooks);
            ASSERT_TRUE(exstest::exported(r));
            EXPECT_EQ(entries, atFurtherName);
            if (attack != None)
                std::printf("[ attack   ] the copy's number %s\n", took ? "taken" : "never handed back");
            struct stat again, copy;
            ASSERT_EQ(::lstat((samples + "/again.wav").c_str(), &again), 0);
            EXPECT_EQ(made.count(again.st_ino), 0u);
            ASSERT_TRUE(S_ISREG(again.st_mode));
            EXPECT_EQ(readFile(samples + "/again.wav"), "pcm of take");
            if (attack == None) {
                ASSERT_EQ(::lstat((first + "/take.wav").c_str(), &copy), 0);
                EXPECT_EQ(again.st_ino, copy.st_ino);
            }
            EXPECT_EQ(r.copy.copied, 2u);
            EXPECT_EQ(r.copy.notCopied, 0u);
        }
}

// Removes the empty folder `path` and makes folders of `mode` at its name
// until one gets its inode number (takeNumberOf); where none does, one with
// a number of its own stands there all the same. True when it has the
// number.
bool swapInFolderOfNumber(const std::string& path, int tries, mode_t mode = 0777) {
    const auto folder = [mode](const std::string& at) -> ino_t {
        struct stat st;
        const bool made = ::mkdir(at.c_str(), mode) == 0 && ::chmod(at.c_str(), mode) == 0;
        return made && ::lstat(at.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    std::set<ino_t> made;
    if (takeNumberOf(path, folder, tries, made)) return true;
    folder(path);
    return false;
}

// Whether this file system hands a freed folder number to the next folder
// made: a probe in a scratch folder of its own.
bool givesFolderNumbersBack(const std::string& scratch) {
    const std::string probe = scratch + "/probe";
    return ::mkdir(probe.c_str(), 0700) == 0 && swapInFolderOfNumber(probe, 300);
}

// Whether another user may write the sample folder is known of the very
// folder judged. Here that user lets the first entry fail (a FIFO: nothing
// is written) while the exporter's new sample folder is still empty,
// removes it between two entries, makes 0777 folders until one gets its
// number and puts it in place; then, as above, frees the next copy made
// there and takes its number. A further name of that sample is still a copy
// of the sample, never the file made there. While the export holds the
// folder it judged, its number never comes back: then the folder swapped in
// has a number of its own, and is judged as it is.
TEST(FurtherNames, AreNeverLinkedIntoAFolderThatTookTheJudgedFoldersNumber) {
    exstest::TempDir dir;
    if (!givesFolderNumbersBack(dir.mkdir("scratch")))
        GTEST_SKIP() << "this file system does not hand a freed inode number to the next folder made";
    const std::string samples = dir / "Piano Samples";
    const std::string hole = dir / "samples/hole";
    dir.mkdir("samples");
    ASSERT_EQ(::mkfifo(hole.c_str(), 0644), 0);
    const std::string take = dir.write("samples/take.wav", "pcm of take");
    fs::create_hard_link(take, dir / "samples/again.wav");

    int closed = 0, entries = 0;
    static std::function<void(const char*)> atPoint;
    bool folderTaken = false, copyTaken = false;
    std::set<ino_t> made;
    atPoint = [&](const char* point) {
        if (std::string(point) == "sample folder closed" && ++closed == 1)
            folderTaken = swapInFolderOfNumber(samples, 300);
    };
    platform::faultHook = [](const char* point) { atPoint(point); };
    conversion::ExportHooks hooks;
    hooks.beforeEntry = [&] {
        if (++entries == 3) copyTaken = takeNumberOf(samples + "/take.wav", false, 2000, made);
        return conversion::HookAnswer::Continue;
    };
    const ExportResult r = conversion::exportInstrument(
        exportOf(dir.write("Piano.exs", "instrument bytes"), "// Piano\n<region> sample=take.wav\n",
                 {hole, take, dir / "samples/again.wav"}),
        hooks);
    platform::faultHook = nullptr;
    std::printf("[ attack   ] the sample folder's number %s, the copy's number %s\n",
                folderTaken ? "taken" : "never handed back", copyTaken ? "taken" : "never handed back");

    ASSERT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));
    ASSERT_GE(closed, 1);  // the folder was swapped between two entries
    struct stat again;
    ASSERT_EQ(::lstat((samples + "/again.wav").c_str(), &again), 0);
    EXPECT_EQ(made.count(again.st_ino), 0u);
    EXPECT_EQ(readFile(samples + "/again.wav"), "pcm of take");
    EXPECT_EQ(r.copy.copied, 2u) << r.failureText();
    EXPECT_EQ(r.copy.notCopied, 1u) << r.failureText();  // the FIFO
}

// Whether every user may pass a source's folders is known of them as they
// stand: a folder made private between two entries (its bits changed, or
// another folder with its number put in its place) hides the next copy.
TEST(SourceWays, AFolderMadePrivateBetweenTwoEntriesHidesTheNextCopy) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "another folder with its number" : "its bits changed");
        exstest::TempDir dir(exstest::Reach::OpenToAll);
        const std::string lib = dir / "lib";
        const std::string a = dir.write("lib/a.wav", "pcm a");
        const std::string b = dir.write("lib/b.wav", "pcm b");
        for (const std::string& path : {a, b}) ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        bool numberTaken = false;
        static std::function<void()> between;
        between = [&] {
            if (!swapped) {
                ::chmod(lib.c_str(), 0700);
                return;
            }
            ::rename(a.c_str(), (dir / "a.wav").c_str());
            ::rename(b.c_str(), (dir / "b.wav").c_str());
            numberTaken = swapInFolderOfNumber(lib, 300, 0700);
            ::rename((dir / "b.wav").c_str(), b.c_str());
        };
        platform::faultHook = [](const char* point) {
            if (std::string(point) == "sample folder closed" && between) std::exchange(between, nullptr)();
        };
        const ExportResult r = conversion::exportInstrument(
            exportOf(dir.write("Piano.exs", "instrument bytes"), "// Piano\n<region> sample=a.wav\n", {a, b}));
        platform::faultHook = nullptr;
        if (swapped) std::printf("[ swap     ] the folder's number %s\n", numberTaken ? "taken" : "not taken");
        EXPECT_TRUE(exstest::exported(r));
        struct stat st;
        ASSERT_EQ(::lstat((dir / "Piano Samples/a.wav").c_str(), &st), 0);
        EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0644));
        ASSERT_EQ(::lstat((dir / "Piano Samples/b.wav").c_str(), &st), 0);
        EXPECT_EQ(exstest::modeOf(st), exstest::FileMode(0600));
    }
}

// The copies held open leave the walk its descriptors (one a level): with
// the open-files limit at 128, 100 samples copied into a folder that others
// may write, then a folder 60 levels deep, all arrive.
TEST(FurtherNames, HeldCopiesLeaveTheWalkItsDescriptors) {
    exstest::TempDir dir;
    ASSERT_EQ(::chmod(dir.mkdir("Piano Samples").c_str(), 0777), 0);
    std::vector<std::string> list;
    for (int i = 0; i < 100; ++i) list.push_back(dir.write("samples/" + std::to_string(i) + ".wav", "pcm"));
    std::string deep = "chain";
    for (int i = 0; i < 60; ++i) deep += "/d";
    dir.write(deep + "/deep.wav", "pcm");
    list.push_back(dir / "chain");
    const std::string instrument = dir.write("Piano.exs", "instrument bytes");
    const auto got = exstest::inChild(
        [&] {
            const rlimit files{128, 128};
            if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return std::string("skip");
            const ExportResult r =
                conversion::exportInstrument(exportOf(instrument, "// Piano\n<region> sample=0.wav\n", list));
            if (!r.written()) return r.failureText();
            return std::to_string(r.copy.copied) + " " + std::to_string(r.copy.notCopied) + " " +
                   r.copy.status.reason();
        },
        std::chrono::minutes(1));
    if (got == std::optional<std::string>("skip")) GTEST_SKIP() << "the open-files limit cannot be set";
    EXPECT_EQ(got, std::optional<std::string>("101 0 "));
    EXPECT_EQ(readFile(dir / ("Piano Samples/" + deep + "/deep.wav")), "pcm");
}

// The sweep of what a kill left removes this user's stale temporary files
// only: another user's in a shared folder stay.
TEST_F(PlantedLinks, OtherUsersStaleTemporaryFilesAreKept) {
    const std::string theirs = shared + "/.quorvel-00000000000000aa.tmp";
    const std::string mine = shared + "/.quorvel-00000000000000bb.tmp";
    dir.write("shared/.quorvel-00000000000000aa.tmp", "theirs");
    dir.write("shared/.quorvel-00000000000000bb.tmp", "mine");
    ASSERT_EQ(::chown(theirs.c_str(), nobodyId, nobodyId), 0);
    ageFile(theirs);
    ageFile(mine);
    const ExportResult r = conversion::exportInstrument(exportOf(instrument, text));
    EXPECT_TRUE(exstest::exported(r));
    EXPECT_TRUE(fs::exists(theirs));
    EXPECT_FALSE(fs::exists(mine));
}

// A source swapped for a pipe between its check and its opening (a link
// aimed elsewhere, as entry and inside a folder): the pipe is never opened,
// at a fixed point and in a real race.
class SwappedSources : public ::testing::Test {
protected:
    void SetUp() override {
        pipe = dir / "pipe.wav";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        ASSERT_TRUE(counter.watch(pipe));
        if (counter.countsLooks(pipe)) GTEST_SKIP() << "this kernel reports opens without reading (O_PATH)";
        instrument = dir.write("Piano.exs", "instrument bytes");
        dir.write("samples/C3.wav", "pcm C3");
        fs::create_symlink("C3.wav", dir / "samples/link.wav");
        fs::create_directory_symlink("samples", dir / "Strings");
    }
    // The opens of the pipe since the last call.
    int opens() const { return counter.opens(); }
    // Aims the link at the pipe (or back at the sample).
    static void aim(const std::string& link, bool atPipe) {
        const std::string next = link + ".next";
        ::unlink(next.c_str());
        if (::symlink(atPipe ? "../pipe.wav" : "C3.wav", next.c_str()) != 0 ||
            ::rename(next.c_str(), link.c_str()) != 0)
            std::abort();
    }

    exstest::TempDir dir;
    std::string pipe, instrument;
    exstest::OpenCounter counter;
};

std::string swapLink;

TEST_F(SwappedSources, APipeIsNeverOpened) {
    swapLink = dir / "samples/link.wav";
    platform::faultHook = [](const char* point) {
        if (std::string(point) == "source checked") aim(swapLink, true);
    };
    const std::string text = "// Piano\n<region> sample=C3.wav\n";
    const ExportResult atPoint = conversion::exportInstrument(exportOf(instrument, text, {swapLink}));
    aim(swapLink, false);
    const ExportResult inFolder = conversion::exportInstrument(exportOf(instrument, text, {dir / "Strings"}));
    platform::faultHook = nullptr;
    aim(swapLink, false);
    ASSERT_TRUE(exstest::exported(atPoint, exstest::Exported::SfzWritten));
    ASSERT_TRUE(exstest::exported(inFolder, exstest::Exported::SfzWritten));
    EXPECT_EQ(atPoint.copy.copied, 1u);
    EXPECT_EQ(readFile(dir / "Piano Samples/link.wav"), "pcm C3");
    EXPECT_EQ(inFolder.copy.copied, 2u);
    EXPECT_EQ(readFile(dir / "Piano Samples/Strings/link.wav"), "pcm C3");
    EXPECT_EQ(opens(), 0);

    // The race: another process aims the link back and forth meanwhile.
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        for (bool atPipe = true;; atPipe = !atPipe) aim(swapLink, atPipe);
    }
    std::size_t copied = 0, notCopied = 0;
    for (int i = 0; i < 300; ++i) {
        fs::remove_all(dir / "Piano Samples");
        const ExportResult r = conversion::exportInstrument(exportOf(instrument, text, {swapLink, dir / "Strings"}));
        EXPECT_TRUE(exstest::exported(r, exstest::Exported::SfzWritten));  // the swapper is stopped below
        if (!r.written()) break;
        copied += r.copy.copied;
        notCopied += r.copy.notCopied;
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    std::printf("[ race     ] 300 exports: %zu copied, %zu not copied\n", copied, notCopied);
    EXPECT_EQ(opens(), 0);
}

}  // namespace
