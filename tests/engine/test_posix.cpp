/*
 * Exercises the POSIX wrappers and FileItem reads against real files made in a temporary folder,
 * plus one pipe. The tests cover listing a folder by path or by descriptor, telling folders from
 * other entries in listings and lookups, resolving links and dots, writing through short writes,
 * and reading a file whole or only once a check of its head passes. Symbolic links are made with
 * ::symlink so each test can see what is followed and what is not. Failures are checked by their
 * errno where the wrappers keep it.
 */
#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using exstest::TempDir;
namespace posix = platform::posix;

TEST(Posix, ListFolderGivesEveryEntryButDotsAndReportsAMissingFolder) {
    TempDir dir;
    dir.write("a.exs");
    dir.mkdir("sub");
    // The link points at the file by a relative name, and it is listed under its own name like any
    // other entry.
    ASSERT_EQ(::symlink("a.exs", (dir / "link").c_str()), 0);
    std::vector<std::string> names;
    ASSERT_TRUE(posix::listFolder(dir.path(), [&](const char* n, unsigned char) { names.emplace_back(n); }));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.exs", "link", "sub"}));

    // Through a descriptor: the caller's descriptor stays open and usable.
    posix::UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    int count = 0;
    ASSERT_TRUE(posix::listFolder(fd.get(), [&](const char*, unsigned char) { ++count; }));
    ASSERT_TRUE(posix::listFolder(fd.get(), [&](const char*, unsigned char) { ++count; }));
    // Each of the two listings through the same descriptor sees all three entries, 2 × 3 = 6. So
    // the second listing starts again from the folder's start rather than where the first ended.
    EXPECT_EQ(count, 6);

    // errno is cleared first, so a value left over from an earlier call cannot satisfy the check
    // below.
    errno = 0;
    EXPECT_FALSE(posix::listFolder(dir / "none", [](const char*, unsigned char) {}));
    EXPECT_EQ(errno, ENOENT);
}

// What a listing tells of each entry, what a look finds behind links, and a
// listing that stops early.
TEST(Posix, ListEntriesAndLookUpTellFoldersFromTheRest) {
    TempDir dir;
    dir.write("a.wav");
    dir.mkdir("sub");
    ASSERT_EQ(::symlink("sub", (dir / "to sub").c_str()), 0);
    ASSERT_EQ(::symlink("none", (dir / "dangling").c_str()), 0);
    const posix::UniqueFd fd = posix::openFolder(dir.path());
    ASSERT_TRUE(fd);
    std::vector<std::pair<std::string, posix::Listed>> listed;
    ASSERT_TRUE(posix::listEntries(fd.get(), [&](const char* n, posix::Listed l) {
        listed.emplace_back(n, l);
        return true;
    }));
    // Sorting the pairs by name makes the check independent of the order the folder gives.
    std::sort(listed.begin(), listed.end());
    using L = posix::Listed;
    // ext4 and tmpfs tell the kind; links are left to a look.
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, L>>{
                  {"a.wav", L::NotFolder}, {"dangling", L::Unknown}, {"sub", L::Folder}, {"to sub", L::Unknown}}));

    int visits = 0;
    // A false return from the callback stops the listing: it runs twice (1 < 2 is true, 2 < 2 is
    // false), and the listing still reports success.
    EXPECT_TRUE(posix::listEntries(fd.get(), [&](const char*, posix::Listed) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);

    using F = posix::Found;
    const posix::UniqueFd lookups = posix::openFolderForLookups(dir.path());
    ASSERT_TRUE(lookups);
    for (const auto& [name, found] : std::vector<std::pair<std::string, F>>{
             {"a.wav", F::NotFolder}, {"sub", F::Folder}, {"to sub", F::Folder}, {"dangling", F::Nothing}}) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(posix::lookUp(lookups.get(), name.c_str()), found);
        // The descriptor form and the path form must agree. "to sub" is followed to its folder,
        // while "dangling" finds nothing.
        EXPECT_EQ(posix::lookUp((dir / name).c_str()), found);
        if (found == F::Nothing) {
            EXPECT_EQ(errno, ENOENT);
        }
    }
    // Opening a file as a folder gives a descriptor that tests false.
    EXPECT_FALSE(posix::openFolder(dir / "a.wav"));
}

TEST(Posix, RealPathResolvesLinksAndDotsOrGivesNothing) {
    TempDir dir;
    dir.mkdir("real");
    ASSERT_EQ(::symlink("real", (dir / "alias").c_str()), 0);
    const std::string real = posix::realPath(dir / "real");
    ASSERT_FALSE(real.empty());
    // The link is followed to "real", and ".." then steps back to the temporary folder before
    // "alias" is followed again, so both paths resolve to the same place.
    EXPECT_EQ(posix::realPath(dir / "alias/../alias"), real);
    // A path that does not exist gives the empty string.
    EXPECT_EQ(posix::realPath(dir / "none"), "");
}

TEST(Posix, WriteAllPutsEveryByteThroughShortWritesAndOwnersClose) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix::UniqueFd readEnd(ends[0]);
    posix::UniqueFd writeEnd(ends[1]);
    // 1 << 20 is 1,048,576 bytes. The reader thread must drain the pipe while writeAll runs, or
    // writeAll would block once the pipe is full.
    const std::string bytes(1 << 20, 'q');  // far more than a pipe holds at once
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(readEnd.get(), buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    });
    EXPECT_TRUE(posix::writeAll(writeEnd.get(), bytes));
    // Closing the write end makes the reader's read return 0, which ends its loop; joining before
    // this would wait forever.
    EXPECT_TRUE(writeEnd.close());
    reader.join();
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(writeEnd.valid());

    // A failing write stops with the reason kept.
    EXPECT_FALSE(posix::writeAll(-1, "x"));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(posix::errnoText(EPIPE).empty());
}

// Files shorter and longer than the head come back whole, each byte where
// it was: the head at the block's start, the rest after it.
TEST(FileItemRead, FilesAroundTheHeadSizeComeBackWhole) {
    TempDir dir;
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{99}, std::size_t{100}, std::size_t{101}, (std::size_t{2} << 20) + 12345}) {
        const std::string content = exstest::patterned(size, static_cast<unsigned>(size));
        const auto file = platform::FileItem::fromPath(dir.write("large.bin", content));
        // The check accepts every head, so the result must hold the whole file.
        const auto bytes = file->readAllIf(100, [](std::string_view) { return true; });
        ASSERT_TRUE(bytes) << size;
        EXPECT_EQ(bytes->size(), size);
        EXPECT_TRUE(bytes->view() == content) << size;
        EXPECT_TRUE(file->readAll().view() == content) << size;
    }
}

TEST(FileItemRead, ShowsOnlyTheHeadToTheCheckAndReadsTheRestOnlyWhenItPasses) {
    TempDir dir;
    std::string content(5000, 'a');
    content.replace(0, 4, "HEAD");
    const auto file = platform::FileItem::fromPath(dir.write("f.bin", content));

    std::string seen;
    const auto refused = file->readAllIf(10, [&](std::string_view head) {
        seen = head;
        return false;
    });
    // A check that refuses gives a result that tests false, and the check saw only the first 10
    // bytes.
    EXPECT_FALSE(refused);
    EXPECT_EQ(seen, content.substr(0, 10));

    const auto taken = file->readAllIf(10, [](std::string_view head) { return head.substr(0, 4) == "HEAD"; });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->view(), content);
    EXPECT_EQ(file->readAll().view(), content);

    // A file shorter than the head shows all it has.
    const auto tiny = platform::FileItem::fromPath(dir.write("tiny.bin", "abc"));
    // The comma operator stores the head and then returns false.
    EXPECT_FALSE(tiny->readAllIf(10, [&](std::string_view head) { return seen = head, false; }));
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(platform::FileItem::fromPath(dir.write("empty.bin", ""))->readAll().size(), 0u);

    // Reading a folder, or a path that does not exist, throws FileError.
    EXPECT_THROW(platform::FileItem::fromPath(dir.path())->readAll(), platform::FileError);
    EXPECT_THROW(platform::FileItem::fromPath(dir / "none")->readAll(), platform::FileError);
}
