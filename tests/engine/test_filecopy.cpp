#include "conversion/Export.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "platform/PathWalk.h"
#include "platform/Posix.h"
#include "platform/TempName.h"
#include "platform/copy/FileCopy.h"
#include "support/FileMode.h"
#include "support/GroupOthersBits.h"
#include "support/InChild.h"
#include "support/TempDir.h"

#include "support/ByPath.h"
#include "support/ExsWriter.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using exstest::patterned;
using exstest::readFile;
using exstest::treeOf;

class FileCopy : public ::testing::Test {
protected:
    // Open to all: a copy keeps its source's bits only when every user may
    // reach the source, and another user copies from here.
    exstest::TempDir dir{exstest::Reach::OpenToAll};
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

// Links inside a folder entry: followed, so the copy is a portable folder
// of real files, except where following would never end.
struct LinkCase {
    const char* what;
    std::function<void(const exstest::TempDir&)> make;  // builds "Strings" and what it links to
    std::vector<std::string> tree;                      // the destination afterwards
    std::size_t copied, notCopied;
    std::string reason;  // of the first failure
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

class FileCopyLinks : public FileCopy, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FileCopyLinks, InsideAFolderEntry) {
    const LinkCase& c = GetParam();
    c.make(dir);
    const auto to = dest();
    const platform::CopyResult r = platform::copyFileOrFolder(dir / "Strings", to);
    EXPECT_EQ(treeOf(to), c.tree);
    EXPECT_EQ(r.copied, c.copied);
    EXPECT_EQ(r.notCopied, c.notCopied);
    EXPECT_EQ(r.status.reason(), c.reason);
    for (const auto& entry : c.tree)
        if (entry.back() != '/') {
            EXPECT_EQ(readFile(to + "/" + entry), "pcm") << entry;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyLinks,
    ::testing::Values(LinkCase{"RelativeLinksToFolders",
                               [](const exstest::TempDir& d) {
                                   d.write("Strings/soft/A4p.wav", "pcm");
                                   d.write("Shared/B4.wav", "pcm");
                                   d.write("Other/loud/C4.wav", "pcm");
                                   fs::create_directory_symlink("../Shared", d / "Strings/shared");  // beside the entry
                                   fs::create_directory_symlink("../../Other/loud", d / "Strings/soft/loud");
                               },
                               {"Strings/", "Strings/shared/", "Strings/shared/B4.wav", "Strings/soft/",
                                "Strings/soft/A4p.wav", "Strings/soft/loud/", "Strings/soft/loud/C4.wav"},
                               3,
                               0,
                               ""},
                      LinkCase{"LinksToFiles",
                               [](const exstest::TempDir& d) {
                                   d.write("store/real.wav", "pcm");
                                   d.mkdir("Strings");
                                   fs::create_symlink("../store/real.wav", d / "Strings/A4.wav");
                                   fs::create_symlink(d / "store/real.wav", d / "Strings/B4.wav");
                               },
                               {"Strings/", "Strings/A4.wav", "Strings/B4.wav"},
                               2,
                               0,
                               ""},
                      // Up to the folder that holds the link or above it (the root too), or
                      // to the destination: each one file not copied.
                      LinkCase{"LinksIntoLoops",
                               [](const exstest::TempDir& d) {
                                   d.write("Strings/A4.wav", "pcm");
                                   d.mkdir("Strings/soft");
                                   fs::create_directory_symlink(".", d / "Strings/self");
                                   fs::create_directory_symlink("..", d / "Strings/up");
                                   fs::create_directory_symlink("..", d / "Strings/soft/back");
                                   fs::create_directory_symlink("/", d / "Strings/soft/root");
                                   fs::create_directory_symlink("../Piano Samples", d / "Strings/out");
                               },
                               {"Strings/", "Strings/A4.wav", "Strings/soft/"},
                               1,
                               5,
                               platform::kIntoItselfReason},
                      LinkCase{"LinksThatLeadNowhere",
                               [](const exstest::TempDir& d) {
                                   d.write("Strings/A4.wav", "pcm");
                                   fs::create_symlink("gone.wav", d / "Strings/B4.wav");
                                   fs::create_directory_symlink("../nowhere/", d / "Strings/soft");
                                   fs::create_symlink("loop", d / "Strings/loop");
                               },
                               {"Strings/", "Strings/A4.wav"},
                               1,
                               0,
                               ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// An entry that is itself a link is followed too; one that leads nowhere is
// a missing source, and so is a file named with a final "/".
TEST_F(FileCopy, EntryThatIsALinkIsFollowed) {
    dir.write("store/A4.wav", "a");
    dir.write("store/real.wav", "content");
    fs::create_directory_symlink(dir / "store", dir / "Strings");
    fs::create_symlink(dir / "store/real.wav", dir / "C3.wav");
    fs::create_symlink(dir / "store/gone.wav", dir / "D3.wav");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "Strings", to));
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "C3.wav", to));
    const platform::CopyResult r = platform::copyFileOrFolder(dir / "D3.wav", to);
    EXPECT_EQ(r.notCopied, 1u);
    EXPECT_EQ(r.status.reason(), "No such file or directory");
    // A text that ends with "/" names a folder.
    const platform::CopyResult slash = platform::copyFileOrFolder(dir / "C3.wav/", to);
    EXPECT_EQ(slash.notCopied, 1u);
    EXPECT_EQ(slash.status.reason(), "Not a directory");
    EXPECT_EQ(treeOf(to), (std::vector<std::string>{"C3.wav", "Strings/", "Strings/A4.wav", "Strings/real.wav"}));
    EXPECT_EQ(readFile(to + "/C3.wav"), "content");
}

// An entry whose last name is "." or ".." is taken as the system resolves
// it: ".../smp/." is the folder smp, ".../C3.wav/.." is no folder; only a
// folder that holds the destination is one copied into itself.
TEST_F(FileCopy, EntryEndingInDotOrDotDotIsTakenAsTheSystemResolvesIt) {
    dir.write("smp/A4.wav", "pcm");
    dir.write("smp/deeper/B4.wav", "pcm");
    const auto c3 = dir.write("C3.wav", "pcm");
    const auto to = dest();
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "smp/.", to));
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "smp/deeper/..", to));  // the same folder again: nothing more
    const platform::CopyResult file = platform::copyFileOrFolder(c3 + "/..", to);
    EXPECT_EQ(file.notCopied, 1u);
    EXPECT_EQ(file.status.reason(), "Not a directory");
    const platform::CopyResult up = platform::copyFileOrFolder(to + "/..", to);
    EXPECT_EQ(up.notCopied, 1u);
    EXPECT_EQ(up.status.reason(), platform::kIntoItselfReason);
    EXPECT_EQ(treeOf(to), (std::vector<std::string>{"smp/", "smp/A4.wav", "smp/deeper/", "smp/deeper/B4.wav"}));

    // Through a link, "." keeps the name the text gives the folder.
    fs::create_directory_symlink("smp/deeper", dir / "alias");
    EXPECT_TRUE(platform::copyFileOrFolder(dir / "alias/./.", to));
    EXPECT_EQ(treeOf(to + "/alias"), std::vector<std::string>{"B4.wav"});
}

// Every folder is walked once in a session: met again in the same place
// under the same name, nothing more happens; met anywhere else, it counts as
// one file not copied.
TEST_F(FileCopy, AFolderIsWalkedOncePerSession) {
    dir.write("Strings/soft/A4.wav", "pcm");
    dir.write("Strings/B4.wav", "pcm");
    fs::create_directory_symlink("Strings/soft", dir / "alias");
    const auto to = dest();
    platform::posix::UniqueFd destination = platform::posix::openFolder(to);
    ASSERT_TRUE(destination);
    platform::CopySession session;
    int passes = 0;
    session.beforeEntry = [&] {
        ++passes;
        return true;
    };
    platform::CopyResult r = session.copyInto(dir / "Strings", destination.get(), to);
    r.add(session.copyInto(dir / "Strings/", destination.get(), to));
    r.add(session.copyInto(dir / "Strings/soft", destination.get(), to));
    r.add(session.copyInto(dir / "alias", destination.get(), to));
    EXPECT_EQ(r.copied, 2u);
    EXPECT_EQ(r.notCopied, 2u);
    EXPECT_EQ(r.failedPath, dir / "Strings/soft");
    EXPECT_EQ(r.status.reason(), platform::kCopiedOnceReason);
    EXPECT_EQ(passes, 3);  // before each entry of the folders copied
    EXPECT_EQ(treeOf(to),
              (std::vector<std::string>{"Strings/", "Strings/B4.wav", "Strings/soft/", "Strings/soft/A4.wav"}));
}

// A folder copy moved away while the walk fills it (by the user, during a
// long export) takes only its own files along: the copies of the folders
// above it are found again from the destination, and their other entries
// still arrive.
TEST_F(FileCopy, AFolderCopyMovedDuringTheWalkLeavesTheFoldersAboveIt) {
    for (const char* level : {"S/", "S/sub/"})
        for (int i = 0; i < 8; ++i) dir.write(std::string(level) + "f" + std::to_string(i) + ".wav", "pcm");
    dir.write("S/sub/deep/x.wav", "pcm x");
    const auto to = dest();
    platform::posix::UniqueFd destination = platform::posix::openFolder(to);
    ASSERT_TRUE(destination);
    platform::CopySession session;
    bool moved = false;
    session.beforeEntry = [&] {
        if (!moved && fs::exists(to + "/S/sub/deep")) {
            fs::rename(to + "/S/sub/deep", to + "/moved");
            moved = true;
        }
        return true;
    };
    const platform::CopyResult r = session.copyInto(dir / "S", destination.get(), to);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(r.ok()) << r.failedPath << ": " << r.status.reason();
    EXPECT_EQ(r.copied, 17u);
    for (const char* level : {"S/", "S/sub/"})
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(readFile(to + "/" + level + "f" + std::to_string(i) + ".wav"), "pcm") << level << i;
    EXPECT_EQ(readFile(to + "/moved/x.wav"), "pcm x");
}

// A link at the destination, wherever it leads (here: to the source
// itself), is replaced by a copy; the file it leads to is left alone.
TEST_F(FileCopy, LinkAtTheDestinationIsReplaced) {
    const auto src = dir.write("samples/C3.wav", "pcm C3");
    const auto other = dir.write("elsewhere/E3.wav", "keep me");
    dir.write("samples/E3.wav", "pcm E3");
    const auto to = dest();
    fs::create_symlink(src, to + "/C3.wav");
    fs::create_symlink(other, to + "/E3.wav");
    const platform::CopyResult c3 = platform::copyFileOrFolder(src, to);
    const platform::CopyResult e3 = platform::copyFileOrFolder(dir / "samples/E3.wav", to);
    EXPECT_EQ(c3.copied + e3.copied, 2u);
    EXPECT_EQ(treeOf(to), (std::vector<std::string>{"C3.wav", "E3.wav"}));  // no links left
    EXPECT_EQ(readFile(to + "/C3.wav"), "pcm C3");
    EXPECT_EQ(readFile(to + "/E3.wav"), "pcm E3");
    EXPECT_EQ(readFile(src), "pcm C3");
    EXPECT_EQ(readFile(other), "keep me");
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

// A copy takes the size its source had when it was opened: bytes added
// after that are not copied, and a source that ends sooner is not copied.
TEST_F(FileCopy, TakesTheSizeTheSourceHadWhenOpened) {
    const std::string grows = dir.write("src/grows.wav", "pcm");
    const std::string shrinks = dir.write("src/shrinks.wav", patterned(200000, 3));
    const auto to = dest();
    static std::string changing;
    platform::faultHook = [](const char* point) {
        if (std::string(point) != "source checked") return;
        if (changing.find("grows") != std::string::npos)
            std::ofstream(changing, std::ios::binary | std::ios::app) << "more bytes";
        else if (::truncate(changing.c_str(), 10) != 0)
            std::abort();
    };
    changing = grows;
    const platform::CopyResult grown = platform::copyFileOrFolder(grows, to);
    changing = shrinks;
    const platform::CopyResult shrunk = platform::copyFileOrFolder(shrinks, to);
    platform::faultHook = nullptr;
    EXPECT_EQ(grown.copied, 1u);
    EXPECT_EQ(readFile(to + "/grows.wav"), "pcm");
    EXPECT_EQ(shrunk.notCopied, 1u);
    EXPECT_EQ(shrunk.status.reason(), platform::kShorterReason);
    EXPECT_EQ(treeOf(to), std::vector<std::string>{"grows.wav"});
}

// Nothing is copied from the system's own file systems, nor through them:
// a file of /proc, a file reached through /proc's links to a process's
// root (here this process's own), listed or met inside a folder, each count
// as one file not copied.
TEST_F(FileCopy, NothingIsReachedThroughTheSystemsOwnFolders) {
    struct statfs proc;
    if (::statfs("/proc/self", &proc) != 0 || proc.f_type != 0x9fa0) GTEST_SKIP() << "no /proc here";
    const std::string plain = dir.write("src/plain.wav", "pcm");
    dir.write("src/inner/a.wav", "a");
    fs::create_directory_symlink("/proc/self/root" + dir.path() + "/src", dir / "src/inner/round");
    fs::create_symlink("/proc/self/status", dir / "src/inner/status");
    const auto to = dest();
    const platform::CopyResult status = platform::copyFileOrFolder("/proc/self/status", to);
    const platform::CopyResult around = platform::copyFileOrFolder("/proc/self/root" + plain, to);
    const platform::CopyResult inner = platform::copyFileOrFolder(dir / "src/inner", to);
    for (const platform::CopyResult* r : {&status, &around}) {
        EXPECT_EQ(r->copied, 0u);
        EXPECT_EQ(r->notCopied, 1u);
        EXPECT_EQ(r->status.reason(), platform::kThroughSystemReason);
    }
    EXPECT_EQ(inner.copied, 1u);
    EXPECT_EQ(inner.notCopied, 2u);
    EXPECT_EQ(inner.status.reason(), platform::kThroughSystemReason);
    EXPECT_EQ(treeOf(to), (std::vector<std::string>{"inner/", "inner/a.wav"}));
}

// The system's file systems of another kind, mounted inside a copied
// folder (a child's own mounts): each folder counts as one file not copied,
// and binfmt_misc's write-only "register" is not opened even when named as
// an entry. A namespace file bound onto a file (nsfs) is reached through
// them. The plain file beside them is copied.
TEST_F(FileCopy, OtherSystemFileSystemsAreNotWalked) {
    const std::string src = dir.mkdir("src");
    dir.write("src/plain.wav", "pcm");
    for (const char* kind : {"mqueue", "binfmt_misc", "fusectl"}) dir.mkdir(std::string("src/") + kind);
    const std::string ns = dir.write("src/ns.wav", "");
    const auto to = dest();
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts()) return std::string("skip");
            std::string mounted;
            for (const char* kind : {"mqueue", "binfmt_misc", "fusectl"})
                if (::mount(kind, (src + "/" + kind).c_str(), kind, 0, nullptr) == 0)
                    mounted += kind + std::string(" ");
            if (::mount("/proc/self/ns/net", ns.c_str(), nullptr, MS_BIND, nullptr) == 0) mounted += "nsfs ";
            const platform::CopyResult folder = platform::copyFileOrFolder(src, to);
            const platform::CopyResult reg = platform::copyFileOrFolder(src + "/binfmt_misc/register", to);
            std::ostringstream out;
            out << mounted << "| " << folder.copied << ' ' << folder.notCopied << " | " << reg.notCopied << ' '
                << reg.status.reason() << " | ";
            for (const std::string& entry : treeOf(to)) out << entry << ' ';
            return out.str();
        },
        std::chrono::minutes(1));
    ASSERT_TRUE(got);
    if (*got == "skip") GTEST_SKIP() << "no mounts of our own can be made here";
    EXPECT_EQ(*got, std::string("mqueue binfmt_misc fusectl nsfs | 1 4 | 1 ") + platform::kThroughSystemReason +
                        " | src/ src/plain.wav ");
}

// A folder copy gets its source's permission bits (the umask applied) when
// all may pass it, as a file copy does, and is private (0700) otherwise; its
// owner may always write into it.
TEST_F(FileCopy, FolderCopyKeepsThePermissionBits) {
    dir.write("Open/key", "secret");
    dir.write("Open/Group/a.wav", "a");
    dir.write("Open/ReadOnly/b.wav", "b");
    dir.write("Open/Private/c.wav", "c");
    const std::pair<const char*, mode_t> modes[] = {{"Open/key", 0600},           {"Open/Group", 0750},
                                                    {"Open/ReadOnly", 0555},      {"Open/Private", 0700},
                                                    {"Open/Private/c.wav", 0644}, {"Open", 0755}};
    for (const auto& [entry, mode] : modes) ASSERT_EQ(::chmod((dir / entry).c_str(), mode), 0);
    const auto to = dest();
    const mode_t umaskBefore = ::umask(022);
    const platform::CopyResult r = platform::copyFileOrFolder(dir / "Open", to);
    ::umask(umaskBefore);
    EXPECT_EQ(r.copied, 4u);
    const auto modeOf = [&](const std::string& entry) {
        struct stat st;
        return exstest::FileMode(::stat((to + "/" + entry).c_str(), &st) == 0 ? st.st_mode : 0);
    };
    using exstest::FileMode;
    EXPECT_EQ(modeOf("Open"), FileMode(0755));
    EXPECT_EQ(modeOf("Open/key"), FileMode(0600));
    EXPECT_EQ(modeOf("Open/Group"), FileMode(0700));  // others may not pass it
    EXPECT_EQ(modeOf("Open/ReadOnly"), FileMode(0755));
    EXPECT_EQ(modeOf("Open/Private"), FileMode(0700));
    EXPECT_EQ(modeOf("Open/Private/c.wav"), FileMode(0600));  // its folder lets only its owner in
    EXPECT_EQ(readFile(to + "/Open/ReadOnly/b.wav"), "b");
}

// A copy keeps its source's bits only when every user may reach and read
// the source (the modes of exstest::kGroupOthersBits): when a folder on the
// way to it (the real way: links followed), or the folder copied itself,
// denies search to others or to its group, the copy is private; so is the
// copy of a file, on a way open to all, that its group or others may not
// read.
TEST_F(FileCopy, ACopyIsPrivateUnlessTheWayToItsSourceIsOpenToAll) {
    // The folders' group is the copies' (made by this user, as the copies are).
    const auto nameOf = [](const exstest::GroupOthersBits& row) {
        std::ostringstream name;
        name << std::oct << row.mode;
        return name.str();
    };
    const mode_t umaskBefore = ::umask(022);
    std::vector<std::string> sources;
    for (const exstest::GroupOthersBits& row : exstest::kGroupOthersBits) {
        // A folder of the row's mode that holds a file (0644) and a folder (0755) ...
        const std::string name = "in" + nameOf(row);
        const std::string file = dir.write(name + "/f" + name + ".wav", "pcm");
        const std::string sub = dir.mkdir(name + "/s" + name);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(sub.c_str(), 0755), 0);
        ASSERT_EQ(::chmod((dir / name).c_str(), row.mode), 0);
        // ... reached directly, through a link to the folder and through a
        // link to the file, and copied itself; and a file of the row's mode
        // in an open folder.
        fs::create_directory_symlink(dir / name, dir / ("via" + name));
        fs::create_symlink(file, dir / ("l" + name + ".wav"));
        const std::string read = dir.write("open/r" + nameOf(row) + ".wav", "pcm");
        ASSERT_EQ(::chmod(read.c_str(), row.mode), 0);
        for (const std::string& source :
             {file, dir / ("via" + name + "/s" + name), dir / ("l" + name + ".wav"), dir / name, read})
            sources.push_back(source);
    }
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0755), 0);
    const auto to = dest();
    for (const std::string& source : sources) EXPECT_TRUE(platform::copyFileOrFolder(source, to)) << source;
    ::umask(umaskBefore);
    const auto modeOf = [&](const std::string& entry) {
        struct stat st;
        return exstest::FileMode(::lstat((to + "/" + entry).c_str(), &st) == 0 ? st.st_mode : 0);
    };
    using exstest::FileMode;
    for (const exstest::GroupOthersBits& row : exstest::kGroupOthersBits) {
        SCOPED_TRACE("mode " + nameOf(row));
        const std::string name = "in" + nameOf(row);
        EXPECT_EQ(modeOf("f" + name + ".wav"), FileMode(row.allMayPass ? 0644 : 0600));
        EXPECT_EQ(modeOf("s" + name), FileMode(row.allMayPass ? 0755 : 0700));
        EXPECT_EQ(modeOf("l" + name + ".wav"), FileMode(row.allMayPass ? 0644 : 0600));
        EXPECT_EQ(modeOf(name), FileMode(row.allMayPass ? row.mode : 0700));
        EXPECT_EQ(modeOf("r" + nameOf(row) + ".wav"), FileMode(row.allMayRead ? row.mode & ~022 : 0600));
    }
}

// In a sample folder that hands its own group down (set-group-ID), a copy,
// file or folder, gives that group no more than the source gave everyone.
TEST_F(FileCopy, ACopyInAnotherGroupGivesItNoMoreThanEveryone) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder another group needs root";
    const struct group* other = ::getgrnam("nogroup");
    if (!other) GTEST_SKIP() << "no group nogroup";
    dir.write("samples/band/take.wav", "x");
    const std::pair<const char*, mode_t> cases[] = {{"shadow", 0640},  {"open.wav", 0644}, {"shared.wav", 0664},
                                                    {"own.wav", 0600}, {"band", 0770},     {"band/take.wav", 0660}};
    for (const auto& [name, mode] : cases) {
        const auto src =
            name == std::string("band") ? dir / "samples/band" : dir.write(std::string("samples/") + name, "x");
        ASSERT_EQ(::chown(src.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(src.c_str(), mode), 0);
    }
    ASSERT_EQ(::chmod((dir / "samples").c_str(), 0755), 0);  // whatever the umask made it
    const auto to = dest();
    ASSERT_EQ(::chown(to.c_str(), 0, other->gr_gid), 0);
    ASSERT_EQ(::chmod(to.c_str(), 02755), 0);
    const mode_t umaskBefore = ::umask(0);
    const platform::CopyResult r = platform::copyFileOrFolder(dir / "samples", to);
    ::umask(umaskBefore);
    EXPECT_EQ(r.copied, 5u);
    const std::pair<const char*, mode_t> expected[] = {{"shadow", 0600},  {"open.wav", 0644}, {"shared.wav", 0644},
                                                       {"own.wav", 0600}, {"band", 0700},     {"band/take.wav", 0600}};
    for (const auto& [name, mode] : expected) {
        struct stat st;
        ASSERT_EQ(::stat((to + "/samples/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_gid, other->gr_gid) << name;
        EXPECT_EQ(exstest::FileMode(st.st_mode & 0777), exstest::FileMode(mode)) << name;
    }
}

// The copy of an open folder keeps its sticky bit; a private one is 0700.
TEST_F(FileCopy, AnOpenFoldersCopyKeepsItsStickyBit) {
    dir.write("shared/drop/take.wav", "pcm");
    dir.mkdir("shared/crew");
    ASSERT_EQ(::chmod((dir / "shared/drop").c_str(), 01777), 0);
    ASSERT_EQ(::chmod((dir / "shared/crew").c_str(), 01770), 0);
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 0755), 0);
    const auto to = dest();
    const mode_t umaskBefore = ::umask(0);
    const platform::CopyResult r = platform::copyFileOrFolder(dir / "shared", to);
    ::umask(umaskBefore);
    EXPECT_TRUE(r.ok());
    struct stat drop, crew;
    ASSERT_EQ(::stat((to + "/shared/drop").c_str(), &drop), 0);
    ASSERT_EQ(::stat((to + "/shared/crew").c_str(), &crew), 0);
    EXPECT_EQ(exstest::modeOf(drop), exstest::FileMode(01777));
    EXPECT_EQ(exstest::modeOf(crew), exstest::FileMode(0700));
}

// A chain of folders deeper than any path the system takes, each named
// `name`, made and read through descriptors.
void makeChain(const std::string& top, int levels, const std::string& file, const std::string& name = "d") {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        const int next = ::mkdirat(fd, name.c_str(), 0755) == 0
                             ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    const int out = ::openat(fd, "deep.wav", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(out, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(out);
    ::close(fd);
}

// How deep the chain `top` goes, and the file at its end.
std::pair<int, std::string> chainOf(const std::string& top, const std::string& name = "d") {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    for (int next; fd >= 0 && (next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    std::string bytes(64, '\0');
    const int in = fd >= 0 ? ::openat(fd, "deep.wav", O_RDONLY | O_CLOEXEC) : -1;
    const ssize_t n = in >= 0 ? ::read(in, bytes.data(), bytes.size()) : -1;
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (in >= 0) ::close(in);
    if (fd >= 0) ::close(fd);
    return {depth, bytes};
}

// The walk keeps its own stack and at most one descriptor a level: 3,000
// levels copy whole on a 1 MiB stack with the open-files limit at its hard
// limit; past a lower limit the folder that cannot be opened counts as one
// file not copied, with the system's reason.
TEST_F(FileCopy, DepthIsBoundOnlyByTheOpenFilesLimit) {
    struct Case {
        int levels;
        rlim_t filesLimit;  // 0: the hard limit
        std::size_t copied, notCopied;
        std::string reason;
    };
    const Case cases[] = {{3000, 0, 1, 0, ""}, {200, 64, 0, 1, "Too many open files"}};
    for (const Case& c : cases) {
        const std::string top = dir.mkdir("chain" + std::to_string(c.levels));
        makeChain(top, c.levels, "deep");
        const std::string to = dir.mkdir("copy" + std::to_string(c.levels));
        const auto got = exstest::inChild(
            [&] {
                rlimit files;
                ::getrlimit(RLIMIT_NOFILE, &files);
                files.rlim_cur = c.filesLimit ? c.filesLimit : files.rlim_max;
                if (files.rlim_cur < static_cast<rlim_t>(c.filesLimit ? 0 : c.levels + 64) ||
                    ::setrlimit(RLIMIT_NOFILE, &files) != 0)
                    return std::string("skip");
                pthread_attr_t attr;
                ::pthread_attr_init(&attr);
                ::pthread_attr_setstacksize(&attr, 1 << 20);
                struct Work {
                    std::string from, into;
                    platform::CopyResult result;
                } work{top, to, {}};
                pthread_t thread;
                const auto body = [](void* w) -> void* {
                    auto* job = static_cast<Work*>(w);
                    job->result = platform::copyFileOrFolder(job->from, job->into);
                    return nullptr;
                };
                if (::pthread_create(&thread, &attr, body, &work) != 0) return std::string("skip");
                ::pthread_join(thread, nullptr);
                return std::to_string(work.result.copied) + " " + std::to_string(work.result.notCopied) + " " +
                       work.result.status.reason();
            },
            std::chrono::minutes(2));
        ASSERT_TRUE(got) << "the copy of " << c.levels << " levels did not end normally";
        if (*got == "skip") GTEST_SKIP() << "the open-files limit cannot be set to what the case needs";
        EXPECT_EQ(*got, std::to_string(c.copied) + " " + std::to_string(c.notCopied) + " " + c.reason);
        const auto [depth, bytes] = chainOf(to + "/chain" + std::to_string(c.levels));
        if (c.copied) {
            EXPECT_EQ(depth, c.levels);
            EXPECT_EQ(bytes, "deep");
        } else {
            EXPECT_GT(depth, 10);
            EXPECT_LT(depth, c.levels);
        }
    }
}

// A way of many folders, the last holder of each level its child, is
// released level by level: on a 1 MiB stack one destructor call inside the
// next ends the stack long before 200,000 levels.
TEST(CopyWay, ALongWayIsReleasedOnASmallStack) {
    const auto got = exstest::inChild(
        [] {
            pthread_attr_t attr;
            ::pthread_attr_init(&attr);
            ::pthread_attr_setstacksize(&attr, 1 << 20);
            const auto body = [](void*) -> void* {
                platform::copying::WayPtr way;
                for (int level = 0; level < 200000; ++level)
                    way = std::make_shared<const platform::copying::Way>(
                        platform::copying::Way{.open = true, .id = {}, .up = way});
                way.reset();
                return nullptr;
            };
            pthread_t thread;
            if (::pthread_create(&thread, &attr, body, nullptr) != 0) return std::string("no thread");
            ::pthread_join(thread, nullptr);
            return std::string("released");
        },
        std::chrono::minutes(1));
    EXPECT_EQ(got, std::optional<std::string>("released"));
}

// Raises the open-files limit to its hard limit; false when that leaves
// fewer than `needed`.
bool openFilesFor(rlim_t needed) {
    rlimit files;
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    return files.rlim_cur >= needed && ::setrlimit(RLIMIT_NOFILE, &files) == 0;
}

// The walk keeps one name a level and writes a path's text out only for a
// message: 2,000 levels of 250-byte names copy whole with 64 MiB of address
// space beyond what the process held (their paths kept as texts took 1 GB).
TEST_F(FileCopy, MemoryGrowsWithTheDepthNotItsSquare) {
    constexpr int kLevels = 2000;
    std::string name(250, 'n');
    name.replace(0, 6, "level-");
    const std::string top = dir.mkdir("chain");
    makeChain(top, kLevels, "deep", name);
    const std::string to = dir.mkdir("copy");
    const auto got = exstest::inChild(
        [&] {
            if (!openFilesFor(kLevels + 64)) return std::string("skip");
            std::ifstream statm("/proc/self/statm");
            std::size_t pages = 0;
            statm >> pages;
            const rlimit space{pages * ::sysconf(_SC_PAGESIZE) + (rlim_t{64} << 20),
                               pages * ::sysconf(_SC_PAGESIZE) + (rlim_t{64} << 20)};
            if (pages == 0 || ::setrlimit(RLIMIT_AS, &space) != 0) return std::string("no limit");
            const platform::CopyResult r = platform::copyFileOrFolder(top, to);
            return std::to_string(r.copied) + " " + std::to_string(r.notCopied) + " " + r.status.reason();
        },
        std::chrono::minutes(2));
    ASSERT_TRUE(got) << "the copy did not end normally under the memory limit";
    if (*got == "skip") GTEST_SKIP() << "the open-files limit is below the chain's depth";
    EXPECT_EQ(*got, "1 0 ");
    EXPECT_EQ(chainOf(to + "/chain", name), std::make_pair(kLevels, std::string("deep")));
}

// A sparse file keeps its holes: 64 GiB with three bits of data copy
// whole, at once, into a file system of 2 GiB.
TEST_F(FileCopy, HolesStayHoles) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    constexpr off_t kSize = off_t{64} << 30;
    const std::string sparse = dir / "sparse.wav";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        for (const off_t at : {off_t{0}, kSize / 2, kSize - 4})
            ASSERT_EQ(::pwrite(fd, "data", 4, at), 4) << "no sparse file of 64 GiB here";
        ::close(fd);
    }
    const std::string small = dir.mkdir("small");
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts() || ::mount("small", small.c_str(), "tmpfs", 0, "size=2g") != 0)
                return std::string("skip");
            const platform::CopyResult r = platform::copyFileOrFolder(sparse, small);
            struct stat st;
            std::string out = r.ok() ? "copied" : r.failedPath + ": " + r.status.reason();
            if (::stat((small + "/sparse.wav").c_str(), &st) == 0)
                out += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_blocks * 512 < (off_t{1} << 20));
            const int fd = ::open((small + "/sparse.wav").c_str(), O_RDONLY | O_CLOEXEC);
            char bytes[12] = {};
            const bool read = fd >= 0 && ::pread(fd, bytes, 4, 0) == 4 && ::pread(fd, bytes + 4, 4, kSize / 2) == 4 &&
                              ::pread(fd, bytes + 8, 4, kSize - 4) == 4;
            out += read ? std::string(" ") + std::string(bytes, 12) : " unread";
            return out;
        },
        std::chrono::minutes(1));
    ASSERT_TRUE(got);
    if (*got == "skip") GTEST_SKIP() << "no tmpfs of our own can be mounted here";
    EXPECT_EQ(*got, "copied " + std::to_string(kSize) + " 1 datadatadata");
}

// Where the file system does not tell a file's holes (ramfs), a file of
// fewer blocks than its size is copied with its blocks of zeros left holes,
// as `cp --sparse=auto` does: 512 MiB with three bits of data copy whole
// into a file system of 16 MiB.
TEST_F(FileCopy, HolesStayHolesWhereTheFileSystemDoesNotTellThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting ramfs needs root";
    constexpr off_t kSize = off_t{512} << 20;
    const std::string ram = dir.mkdir("ram"), small = dir.mkdir("small");
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts() || ::mount("ram", ram.c_str(), "ramfs", 0, nullptr) != 0 ||
                ::mount("small", small.c_str(), "tmpfs", 0, "size=16m") != 0)
                return std::string("no mounts");
            const std::string sparse = ram + "/sparse.wav";
            const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            bool written = fd >= 0 && ::ftruncate(fd, kSize) == 0;
            for (const off_t at : {off_t{0}, kSize / 2 + 100, kSize - 4})
                written = written && ::pwrite(fd, "data", 4, at) == 4;
            ::close(fd);
            struct stat st;
            if (!written || ::stat(sparse.c_str(), &st) != 0 || st.st_blocks * 512 >= kSize)
                return std::string("not sparse");
            const platform::CopyResult r = platform::copyFileOrFolder(sparse, small);
            std::string out = r.ok() ? "copied" : r.failedPath + ": " + r.status.reason();
            if (::stat((small + "/sparse.wav").c_str(), &st) == 0)
                out += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_blocks * 512 < (off_t{1} << 20));
            // Its bytes: "data" at the three places, zeros elsewhere.
            const int in = ::open((small + "/sparse.wav").c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<char> piece(1 << 20);
            std::size_t nonZero = 0;
            for (ssize_t n; in >= 0 && (n = ::read(in, piece.data(), piece.size())) > 0;)
                nonZero += static_cast<std::size_t>(n - std::count(piece.begin(), piece.begin() + n, '\0'));
            char bytes[12] = {};
            const bool read = in >= 0 && ::pread(in, bytes, 4, 0) == 4 &&
                              ::pread(in, bytes + 4, 4, kSize / 2 + 100) == 4 &&
                              ::pread(in, bytes + 8, 4, kSize - 4) == 4;
            if (in >= 0) ::close(in);
            return out + " " + std::to_string(nonZero) + " " + (read ? std::string(bytes, 12) : "unread");
        },
        std::chrono::minutes(1));
    EXPECT_EQ(got, std::optional<std::string>("copied " + std::to_string(kSize) + " 1 12 datadatadata"));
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

// ---- as a user other than root ----------------------------------------------

// What a copy run in a child process gave.
struct ChildCopy {
    bool ran = false;
    std::string skipReason;
    std::size_t copied = 0, notCopied = 0;
    std::string failedPath, reason;
};

// Runs `copy` in a child process as a user that permissions bind: as root,
// the child becomes the user nobody, and everything in `dir` is given to
// that user first; otherwise the child keeps this user.
ChildCopy copyAsAnotherUser(const exstest::TempDir& dir, const std::function<platform::CopyResult()>& copy) {
    ChildCopy out;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            out.skipReason = "runs as root and there is no user nobody to become";
            return out;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        ::lchown(dir.path().c_str(), uid, gid);
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (::lchown(e.path().c_str(), uid, gid) != 0) ADD_FAILURE() << e.path();
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return out;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(3);
        const platform::CopyResult r = copy();
        std::ostringstream text;
        text << r.copied << ' ' << r.notCopied << '\n' << r.failedPath << '\n' << r.status.reason();
        const std::string bytes = text.str();
        const bool written = ::write(pipeFds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeFds[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        out.skipReason = "could not become the user nobody";
        return out;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy's child process failed";
    std::istringstream in(bytes);
    in >> out.copied >> out.notCopied;
    in.ignore(1);
    std::getline(in, out.failedPath);
    std::getline(in, out.reason);
    out.ran = true;
    return out;
}

struct LockedCase {
    const char* what;
    // Builds the source and what lies in the destination "Piano Samples";
    // gives the source and the entry to make unreadable.
    std::function<std::pair<std::string, std::string>(const exstest::TempDir&)> make;
    std::vector<std::string> tree;  // the destination afterwards
    std::size_t copied, notCopied;
    std::string failedPath, reason;  // relative to the temporary folder
};
void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.what; }

class FileCopyLocked : public FileCopy, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(FileCopyLocked, AsAnotherUser) {
    const LockedCase& c = GetParam();
    const auto to = dest();
    const auto made = c.make(dir);
    const std::string &source = made.first, &locked = made.second;
    const std::string before = fs::is_regular_file(locked) ? readFile(locked) : std::string();
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const ChildCopy r = copyAsAnotherUser(dir, [&] { return platform::copyFileOrFolder(source, to); });
    ::chmod(locked.c_str(), 0700);
    if (!r.ran) GTEST_SKIP() << r.skipReason;
    EXPECT_EQ(treeOf(to), c.tree);
    EXPECT_EQ(r.copied, c.copied);
    EXPECT_EQ(r.notCopied, c.notCopied);
    EXPECT_EQ(r.failedPath, c.failedPath.empty() ? "" : dir / c.failedPath);
    EXPECT_EQ(r.reason, c.reason);
    if (fs::is_regular_file(locked)) {
        EXPECT_EQ(readFile(locked), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCopyLocked,
                         ::testing::Values(
                             // The folder copy is made before the folder is read: it stays, empty.
                             LockedCase{"SubFolderThatCannotBeRead",
                                        [](const exstest::TempDir& d) {
                                            d.write("Strings/A4.wav", "a");
                                            d.write("Strings/locked/B4.wav", "b");
                                            return std::make_pair(d / "Strings", d / "Strings/locked");
                                        },
                                        {"Strings/", "Strings/A4.wav", "Strings/locked/"},
                                        1,
                                        1,
                                        "Strings/locked",
                                        "Permission denied"},
                             // The sample already in the sample folder is not opened: it counts as
                             // copied and stays as it is.
                             LockedCase{"UnreadableFileAlreadyInPlace",
                                        [](const exstest::TempDir& d) {
                                            const std::string kept = d.write("Piano Samples/C3.wav", "pcm C3");
                                            return std::make_pair(kept, kept);
                                        },
                                        {"C3.wav"},
                                        1,
                                        0,
                                        "",
                                        ""},
                             // So is one kept in a folder copy that was there before.
                             LockedCase{"UnreadableFileAlreadyInAFolderCopy",
                                        [](const exstest::TempDir& d) {
                                            const std::string kept = d.write("Piano Samples/Strings/C3.wav", "pcm C3");
                                            d.mkdir("Strings");
                                            fs::create_hard_link(kept, d / "Strings/C3.wav");
                                            return std::make_pair(d / "Strings", kept);
                                        },
                                        {"Strings/", "Strings/C3.wav"},
                                        1,
                                        0,
                                        "",
                                        ""}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// Whether `path` carries an access ACL (entries beyond its bits).
bool carriesAcl(const std::string& path) { return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0; }

// The instrument's folder, the sample folder and the folder copy inside it
// may be written to and searched but not listed (0311) by the exporting
// user: they are used, and the folders' default ACL still reaches an open
// copy while a private copy (a 0700 folder and what it holds) carries none.
TEST_F(FileCopy, DestinationThatCannotBeListedIsUsed) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the way to the sources hides nothing
    ASSERT_EQ(::chmod(dir.write("Strings/open.wav", "open").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.write("Strings/closed/secret.wav", "secret").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((dir / "Strings").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "Strings/closed").c_str(), 0700), 0);
    const std::string instrument = dir.write("Piano.exs", "instrument bytes");
    const std::string samples = dest(), strings = dir.mkdir("Piano Samples/Strings");
    const bool acl = std::system(("setfacl -d -m u:root:rwx '" + samples + "' 2>/dev/null").c_str()) == 0 &&
                     std::system(("setfacl -d -m u:root:rwx '" + strings + "' 2>/dev/null").c_str()) == 0;
    for (const std::string& folder : {samples, strings}) ASSERT_EQ(::chmod(folder.c_str(), 0311), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0311), 0);
    const std::string text = "// Piano\n<region> sample=open.wav\n";
    const ChildCopy r = copyAsAnotherUser(dir, [&] {
        conversion::ExportRequest request;
        request.instrumentPath = instrument;
        request.instrumentFolder = exstest::identityOf(dir.path());  // as a conversion by this user records it
        request.instrumentRights = exstest::rightsOf(instrument);
        request.sfzText = text;
        request.copySamples = true;
        request.copyList = {dir / "Strings"};
        const conversion::ExportResult result = conversion::exportInstrument(request);
        platform::CopyResult copy = result.copy;
        if (!result.written()) copy.fail(result.sfzPath, result.sfzStatus);
        return copy;
    });
    for (const std::string& folder : {dir.path(), samples, strings}) ::chmod(folder.c_str(), 0755);
    if (!r.ran) GTEST_SKIP() << r.skipReason;
    EXPECT_EQ(readFile(dir / "Piano.sfz"), text);
    EXPECT_EQ(r.copied, 2u) << r.failedPath << ": " << r.reason;
    EXPECT_EQ(r.notCopied, 0u);
    EXPECT_EQ(treeOf(samples), (std::vector<std::string>{"Strings/", "Strings/closed/", "Strings/closed/secret.wav",
                                                         "Strings/open.wav"}));
    if (!acl) GTEST_SKIP() << "no default ACLs here (setfacl from the package acl)";
    EXPECT_TRUE(carriesAcl(strings + "/open.wav"));
    EXPECT_FALSE(carriesAcl(strings + "/closed"));
    EXPECT_FALSE(carriesAcl(strings + "/closed/secret.wav"));
}

// Where the folder a copy lands in has a default ACL, a private copy keeps
// none of it, though no other user may write that folder: the sample
// folder itself, a folder copy that was there before and one made open
// inside it (which took the default ACL). An open copy takes it.
TEST_F(FileCopy, APrivateCopyTakesNoAclFromItsFoldersDefaultAcl) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the way to the sources hides nothing
    for (const char* file : {"loose.wav", "Strings/secret.wav", "Strings/made/deep.wav"})
        ASSERT_EQ(::chmod(dir.write(file, file).c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.write("Strings/open.wav", "open").c_str(), 0644), 0);
    for (const char* folder : {"Strings", "Strings/made"}) ASSERT_EQ(::chmod((dir / folder).c_str(), 0755), 0);
    const std::string samples = dest(), strings = dir.mkdir("Piano Samples/Strings");
    for (const std::string& folder : {samples, strings}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        if (std::system(("setfacl -d -m u:nobody:rwx '" + folder + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no default ACLs here (setfacl from the package acl)";
    }
    const mode_t umaskBefore = ::umask(022);
    const platform::CopyResult loose = platform::copyFileOrFolder(dir / "loose.wav", samples);
    const platform::CopyResult tree = platform::copyFileOrFolder(dir / "Strings", samples);
    ::umask(umaskBefore);
    EXPECT_TRUE(loose.ok()) << loose.failedPath;
    EXPECT_TRUE(tree.ok()) << tree.failedPath;
    EXPECT_EQ(tree.copied, 3u);
    EXPECT_FALSE(carriesAcl(samples + "/loose.wav")) << "a private copy in the sample folder";
    EXPECT_FALSE(carriesAcl(strings + "/secret.wav")) << "a private copy in a folder copy there before";
    EXPECT_FALSE(carriesAcl(strings + "/made/deep.wav")) << "a private copy in an open folder copy made";
    EXPECT_TRUE(carriesAcl(strings + "/made")) << "an open folder copy";
    EXPECT_TRUE(carriesAcl(strings + "/open.wav")) << "an open copy";
}

}  // namespace
