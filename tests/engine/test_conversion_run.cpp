#include "conversion/ConversionRun.h"
#include "platform/FaultPoint.h"
#include "platform/PathWalk.h"
#include "support/ExsWriter.h"
#include "support/InChild.h"
#include "support/OpenCounter.h"
#include "support/Printers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace conversion;
using Outcome = ConversionResult::Outcome;
using exstest::ExsBuilder;

namespace {

ConversionOptions enabledCopyOption() {
    ConversionOptions o;
    o.pathMode = SamplePathMode::NoPathOffset;
    o.copyOptionEnabled = true;
    o.copyOptionTicked = true;
    return o;
}

// What `load` gives in a child with /proc unmounted in a mount namespace of
// its own ("/proc stays" where it cannot go); none where the test may not
// unmount it (only root may), which it says.
template <class Load>
std::optional<std::optional<std::string>> withoutProc(const Load& load) {
    if (::getuid() != 0) {
        std::printf("skipped the load without /proc: needs root to unmount it in a namespace of its own\n");
        return std::nullopt;
    }
    return exstest::inChild(
        [&] {
            if (!exstest::ownMounts() || ::umount2("/proc", MNT_DETACH) != 0) return std::string("/proc stays");
            if (::access("/proc/self/fd", F_OK) == 0) return std::string("/proc stays");
            return load();
        },
        std::chrono::minutes(1));
}

}  // namespace

TEST(ConversionRun, OutcomesOfDamagedOrMissingInput) {
    exstest::TempDir dir;
    const std::string whole = ExsBuilder().sample({}).zone({}).build();
    struct Case {
        const char* what;
        std::string path;
        Outcome outcome;
    };
    const Case cases[] = {
        {"no current instrument", "", Outcome::NoInstrument},
        {"empty file", dir.write("empty.exs", ""), Outcome::NotAnInstrument},
        {"99 bytes", dir.write("short.exs", whole.substr(0, 99)), Outcome::NotAnInstrument},
        {"file that does not exist", dir / "missing.exs", Outcome::Failed},
        {"a folder", dir.mkdir("folder.exs"), Outcome::Failed},
        {"zone cut short", dir.write("cut.exs", whole.substr(0, whole.size() - 20) + std::string(4, '\0')),
         Outcome::NotAnInstrument},
    };
    for (const auto& c : cases) {
        const auto r = DoTheConversion(c.path, enabledCopyOption());
        EXPECT_EQ(r.outcome, c.outcome) << c.what << r.failureText();
        EXPECT_TRUE(r.sfzText.empty()) << c.what;
        EXPECT_TRUE(r.copyList.empty()) << c.what;
        EXPECT_TRUE(r.listingLines.empty()) << c.what;
        EXPECT_FALSE(r.copyOptionEnabled) << c.what;
        EXPECT_FALSE(r.copyOptionTicked) << c.what;
    }
}

TEST(ConversionRun, ReadFailureAfterTheListingEmptiesEverything) {
    // The listing accepts the chain (the zone chunk's declared size fits),
    // but the zone reader reads its group and sample at 172..180 of a chunk
    // that is the last and only 100 bytes long.
    exstest::TempDir dir;
    ExsBuilder b;
    b.counts(1, 0, 1).raw({exstest::kZoneKind, "z", 0, std::string(16, '\0')});
    const auto r = DoTheConversion(dir.write("Cut.exs", b.build()), enabledCopyOption());
    EXPECT_EQ(r.outcome, Outcome::Failed) << r.failureText();
    EXPECT_TRUE(r.sfzText.empty());
    EXPECT_TRUE(r.listingLines.empty());
    EXPECT_FALSE(r.copyOptionEnabled || r.copyOptionTicked);
    EXPECT_EQ(r.copyOptionCaption, "Copy Samples to SFZ-Directory");
    EXPECT_EQ(r.fileName, "Cut.exs");
}

TEST(ConversionRun, ListingRowsAndDefaultButton) {
    exstest::TempDir dir;
    ExsBuilder b;
    b.name("Two\nLines").sample({}).zone({.name = "z"});
    std::vector<std::string> shown;
    ConversionHooks hooks;
    hooks.listingReady = [&](const std::vector<std::string>& lines) { shown = lines; };
    const auto r = DoTheConversion(dir.write("Piano.exs", b.build()), {}, hooks);
    ASSERT_TRUE(r.converted()) << r.failureText();
    // The listing names chunks by position: the sample chunk comes first
    // and is listed as the zone.
    const std::vector<std::string> expected = {"Name: Two",
                                               "Lines",
                                               "Zones: 1",
                                               "Groups: 0",
                                               "Samples: 1",
                                               "Header-Chunk: ",
                                               "Zone-Chunk: Name: Sample.wav",
                                               "Sample-Chunk: Name: z"};
    EXPECT_EQ(r.listingLines, expected);
    EXPECT_EQ(shown, r.listingLines);
    EXPECT_TRUE(r.exportIsDefault);
    EXPECT_EQ(r.fileName, "Piano.exs");
    EXPECT_EQ(r.sfzText.substr(78, 34), "// sfz definition file - Piano.exs");

    // The same instrument twice gives the same result.
    const auto again = DoTheConversion(dir / "Piano.exs", {}, hooks);
    EXPECT_EQ(again.sfzText, r.sfzText);
    EXPECT_EQ(again.listingLines, r.listingLines);
}

TEST(ConversionRun, OnlyRegularFilesAreReadAndOnlyWhileTheyCanBeInstruments) {
    // None of these may block, read without end or hold a large file in
    // memory: a pipe without a writer, endless devices, a socket, a folder,
    // and a large file whose first bytes already show it is no instrument.
    exstest::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.exs").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.exs").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", (dir / "random.exs").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket.exs";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const std::string sparse = dir.write("sparse.exs", "");
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{2} << 30), 0);  // 2 GiB of zeros, no blocks

    const std::string whole = ExsBuilder().sample({}).zone({}).build();
    ASSERT_EQ(whole.substr(16, 4), "TBOS");
    std::string wrongMark = whole;
    wrongMark.replace(16, 4, "XBOS");

    struct Case {
        const char* what;
        std::string path;
        Outcome outcome;
    };
    const Case cases[] = {
        {"FIFO", dir / "pipe.exs", Outcome::Failed},
        {"link to /dev/zero", dir / "zero.exs", Outcome::Failed},
        {"link to /dev/urandom", dir / "random.exs", Outcome::Failed},
        {"socket", socketPath, Outcome::Failed},
        {"folder", dir.mkdir("folder.exs"), Outcome::Failed},
        {"2 GiB sparse file of zeros", sparse, Outcome::NotAnInstrument},
        {"short file with a mark", dir.write("short.exs", whole.substr(0, 60)), Outcome::NotAnInstrument},
        {"whole instrument without its mark", dir.write("nomark.exs", wrongMark), Outcome::NotAnInstrument},
    };
    for (const auto& c : cases) {
        const auto r = DoTheConversion(c.path, enabledCopyOption());
        EXPECT_EQ(r.outcome, c.outcome) << c.what << r.failureText();
        EXPECT_TRUE(r.sfzText.empty() && r.copyList.empty() && r.listingLines.empty()) << c.what;
        EXPECT_FALSE(r.copyOptionEnabled || r.copyOptionTicked) << c.what;
        EXPECT_EQ(r.fileName, c.path.substr(c.path.rfind('/') + 1)) << c.what;
        if (c.outcome == Outcome::Failed) {
            EXPECT_NE(r.failure, "") << c.what;
        }
    }
    ::close(sock);

    // The file becomes readable as soon as it is one.
    const auto r = DoTheConversion(dir.write("good.exs", whole), {});
    EXPECT_TRUE(r.converted()) << r.failureText();
}

// A pipe or a device named as the instrument, itself or through a link, is
// looked at and refused without ever being opened: with /proc, and without
// it (where the name is opened again only once it was seen to be a file).
TEST(ConversionRun, NoPipeOrDeviceNamedAsTheInstrumentIsOpened) {
    exstest::TempDir dir;
    const std::string pipe = dir / "pipe.exs";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("pipe.exs", (dir / "to pipe.exs").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/full", (dir / "full.exs").c_str()), 0);
    exstest::OpenCounter counter;
    ASSERT_TRUE(counter.watch(pipe));
    ASSERT_TRUE(counter.watch("/dev/full"));
    if (counter.countsLooks(pipe)) GTEST_SKIP() << "this kernel reports opens without reading (O_PATH)";

    const std::string instrument = dir.write("Piano.exs", ExsBuilder().sample({}).zone({}).build());
    const std::vector<std::string> named = {pipe, dir / "to pipe.exs", dir / "full.exs", "/dev/full"};
    std::string expected;
    for (const std::string& path : named) expected += "cannot read " + path + ": not a regular file\n";
    expected += "Piano.exs converted";
    const auto loadAll = [&] {
        std::string outcomes;
        for (const std::string& path : named) outcomes += DoTheConversion(path, {}).failure + "\n";
        const auto r = DoTheConversion(instrument, {});
        return outcomes + r.fileName + (r.converted() ? " converted" : " not converted: " + r.failure);
    };
    EXPECT_EQ(loadAll(), expected);
    EXPECT_EQ(counter.opens(), 0);

    const auto loaded = withoutProc(loadAll);
    if (!loaded) return;
    EXPECT_EQ(*loaded, std::optional<std::string>(expected));
    EXPECT_EQ(counter.opens(), 0);
}

// A file of /proc bound over the instrument's name (in a mount namespace of
// the test's own): the names followed pass no folder of the system's own,
// yet the file found lies on one, and the load refuses it with the copy's
// reason, unread.
TEST(ConversionRun, AProcFileBoundOverTheInstrumentIsRefused) {
    exstest::TempDir dir;
    const std::string instrument = dir.write("Piano.exs", ExsBuilder().sample({}).zone({}).build());
    const auto got = exstest::inChild(
        [&] {
            if (!exstest::ownMounts()) return std::string("skip: no mount namespace of our own can be made here");
            if (::mount("/proc/self/status", instrument.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("skip: /proc/self/status cannot be bound here: ") + std::strerror(errno);
            const auto r = DoTheConversion(instrument, {});
            return std::string(r.converted() ? "converted" : "not converted: ") + r.failure;
        },
        std::chrono::minutes(1));
    ASSERT_TRUE(got);
    if (got->rfind("skip: ", 0) == 0) GTEST_SKIP() << got->substr(6);
    EXPECT_EQ(*got, "not converted: cannot open " + instrument + ": " + platform::kThroughSystemReason);
}

namespace {

// At the fault point "instrument checked": the instrument's name given to
// another file.
std::string swapIn, swapOver;
void swapTheInstrument(const char* point) {
    if (std::strcmp(point, "instrument checked") == 0) ::rename(swapIn.c_str(), swapOver.c_str());
}

}  // namespace

// The instrument's name given to another file between the look at it and
// its opening: with /proc the very file looked at is read; without it the
// run fails and says that the file changed while it was read.
TEST(ConversionRun, AnInstrumentSwappedWhileItIsOpenedIsNeverTheOtherFile) {
    exstest::TempDir dir;
    const std::string piano = dir / "Piano.exs";
    const auto load = [&] {
        exstest::writeFile(piano, ExsBuilder().name("Piano").sample({}).zone({}).build());
        swapIn = dir.write("Organ.exs", ExsBuilder().name("Organ").sample({}).zone({}).build());
        swapOver = piano;
        platform::faultHook = swapTheInstrument;
        const auto r = DoTheConversion(piano, {});
        platform::faultHook = nullptr;
        return r.converted() ? r.listingLines.front() : r.failure;
    };
    EXPECT_EQ(load(), "Name: Piano");

    const auto loaded = withoutProc(load);
    if (!loaded) return;
    EXPECT_EQ(*loaded, std::optional<std::string>("cannot open " + piano + ": the file changed while it was read"));
}

namespace {

// The bytes this process has read from files so far (-1: not known).
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

}  // namespace

// A file over 1 GiB is no instrument to read, even with an instrument's
// head: the run ends as a failure that says so, having read only the head.
TEST(ConversionRun, FileOverOneGibibyteIsRefusedAfterItsHead) {
    exstest::TempDir dir;
    const std::string path = dir.write("Huge.exs", ExsBuilder().sample({}).zone({}).build());
    ASSERT_EQ(::truncate(path.c_str(), off_t{3} << 29), 0);  // 1.5 GiB, the rest zeros without blocks
    const long long before = bytesRead();
    const auto r = DoTheConversion(path, enabledCopyOption());
    const long long read = bytesRead() - before;
    EXPECT_EQ(r.outcome, Outcome::Failed) << r.failureText();
    EXPECT_EQ(r.failure, path + " is too large for an instrument (1610612736 bytes)");
    EXPECT_TRUE(r.sfzText.empty() && r.copyList.empty() && r.listingLines.empty());
    if (before >= 0) {
        EXPECT_LT(read, 1 << 20);
    }
}

namespace {

// Cuts an SFZ text into its head and its group sections; a section is the
// group's line (after its empty line) and its regions.
struct GroupSections {
    std::string head;
    std::vector<std::string> groupLines, regions;
};

GroupSections cutAtGroups(const std::string& sfz) {
    GroupSections s;
    std::size_t at = sfz.find("\n<group>");
    s.head = sfz.substr(0, at);
    while (at != std::string::npos) {
        const std::size_t lineEnd = sfz.find('\n', at + 1) + 1;
        const std::size_t next = sfz.find("\n<group>", lineEnd - 1);
        s.groupLines.push_back(sfz.substr(at, lineEnd - at));
        s.regions.push_back(sfz.substr(lineEnd, next == std::string::npos ? std::string::npos : next - lineEnd));
        at = next;
    }
    return s;
}

}  // namespace

TEST(ConversionRun, ALargeInstrumentIsWrittenAsItsZonesInOrder) {
    // An instrument of a dozen zones, and one whose zones are those repeated
    // until there are 240,000 regions: its text is the small one's with each
    // group's regions repeated as often.
    // Zones without a group, zones of a deleted sample (not written), of a
    // missing sample file, loops with and without loop tune, one-shots.
    exstest::TempDir dir;
    const std::string samples = dir.mkdir("Samples");
    dir.write("Samples/A.wav");
    dir.write("Samples/D.wav");
    const std::vector<exstest::ZoneSpec> zones = {
        {.name = "z0", .rootKey = 48, .keyLow = 40, .keyHigh = 50, .group = 0, .sample = 0},
        {.name = "z1", .flags = 8, .veloLow = 10, .veloHigh = 90, .group = -1, .sample = 3},
        {.name = "z2", .start = 5, .end = 900, .loopStart = 10, .loopEnd = 800, .loopOn = 1, .group = 1, .sample = 0},
        {.name = "z3", .group = 0, .sample = 1},
        {.name = "z4", .flags = 1, .loopStart = 3, .loopEnd = 4, .loopOn = 1, .group = 1, .sample = 3},
        {.name = "z5", .tuneCent = -12, .pan = 30, .volume = -6, .group = 0, .sample = 2},
        {.name = "z6", .loopStart = 7, .loopEnd = 70, .loopTune = 5, .loopOn = 1, .group = -1, .sample = 0},
        {.name = "z7", .flags = 2, .transpose = 3, .group = 3, .sample = 3},
        {.name = "z8", .group = 1, .sample = 1},
        {.name = "z9", .rootKey = 127, .end = 44099, .group = 0, .sample = 3},
        {.name = "z10", .group = -1, .sample = 2},
        {.name = "z11", .veloLow = 1, .veloHigh = 127, .group = 3, .sample = 0},
    };
    const auto build = [&](int repeats) {
        ExsBuilder b;
        b.group({.name = "G0", .pan = 10, .veloLow = 20, .veloHigh = 100})
            .group({.name = "G1", .selector = 1, .byte169 = 24})
            .group({.name = "Empty"})
            .group({.name = "G3", .trigger = 1, .keyLow = 36, .keyHigh = 72});
        b.sample({.name = "A.wav", .path = samples})
            .sample({.name = "B.wav", .path = samples, .deleted = true})
            .sample({.name = "C.wav", .path = samples})
            .sample({.name = "D.wav", .path = samples, .length = 1000});
        for (int k = 0; k < repeats; ++k)
            for (const auto& z : zones) b.zone(z);
        return b.build();
    };
    constexpr int kRepeats = 24000;  // 240,000 regions
    dir.mkdir("small");
    dir.mkdir("large");
    const std::string small = dir.write("small/Inst.exs", build(1));
    const std::string large = dir.write("large/Inst.exs", build(kRepeats));

    struct Case {
        bool pitchKeycenter, loopInfo;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        ConversionOptions o;
        o.usePitchKeycenter = c.pitchKeycenter;
        o.includeLoopInfo = c.loopInfo;
        o.appNameAndVersion = "Quorvel test";
        const auto one = DoTheConversion(small, o);
        ASSERT_TRUE(one.converted()) << one.failureText();
        const GroupSections parts = cutAtGroups(one.sfzText);
        ASSERT_EQ(parts.groupLines.size(), 4u);  // no group, G0, G1, G3
        std::string expected = parts.head;
        for (std::size_t g = 0; g < parts.groupLines.size(); ++g) {
            expected += parts.groupLines[g];
            for (int k = 0; k < kRepeats; ++k) expected += parts.regions[g];
        }

        std::int64_t regionsSeen = 0;
        bool otherThread = false;
        const auto caller = std::this_thread::get_id();
        ConversionHooks hooks;
        hooks.afterRegions = [&](std::uint32_t n) {
            regionsSeen += n;
            otherThread = otherThread || std::this_thread::get_id() != caller;
            return HookAnswer::Continue;
        };
        const auto many = DoTheConversion(large, o, hooks);
        ASSERT_TRUE(many.converted()) << many.failureText();
        EXPECT_TRUE(many.sfzText == expected) << "pitch_keycenter " << c.pitchKeycenter << ", loops " << c.loopInfo;
        EXPECT_EQ(regionsSeen, 10 * kRepeats);
        EXPECT_FALSE(otherThread);
        EXPECT_TRUE(many.loopTuneWarning);
        EXPECT_EQ(many.regionsMissing, one.regionsMissing * kRepeats);
        EXPECT_EQ(one.regionsMissing, 2);
    }

    // A pass that asks to stop part way ends the run as Stopped with no text.
    ConversionHooks stopping;
    std::int64_t calls = 0;
    stopping.afterRegions = [&](std::uint32_t) { return ++calls == 1000 ? HookAnswer::Stop : HookAnswer::Continue; };
    const auto stopped = DoTheConversion(large, ConversionOptions{}, stopping);
    EXPECT_EQ(stopped.outcome, ConversionResult::Outcome::Stopped) << stopped.failureText();
    EXPECT_TRUE(stopped.failure.empty());
    EXPECT_TRUE(stopped.sfzText.empty());
    EXPECT_FALSE(stopped.surveyWritten);
    EXPECT_TRUE(stopped.statusText.empty() && stopped.fullPath.empty());
    EXPECT_EQ(stopped.regionsMissing, 0);
    EXPECT_EQ(calls, 1000);

    // Regions reported several at a time: every region once, in calls of at
    // most 64, on the caller's thread; the text is the same.
    dir.mkdir("medium");
    const std::string medium = dir.write("medium/Inst.exs", build(1000));
    for (const auto& [path, regions] : {std::pair{large, 10 * kRepeats}, std::pair{medium, 10 * 1000}}) {
        ConversionHooks several;
        std::int64_t reported = 0;
        std::uint32_t most = 0, least = UINT32_MAX;
        bool otherThread = false;
        const auto caller = std::this_thread::get_id();
        several.afterRegions = [&](std::uint32_t n) {
            reported += n;
            most = std::max(most, n);
            least = std::min(least, n);
            otherThread = otherThread || std::this_thread::get_id() != caller;
            return HookAnswer::Continue;
        };
        const auto reportedRun = DoTheConversion(path, ConversionOptions{}, several);
        ASSERT_TRUE(reportedRun.converted()) << reportedRun.failureText();
        const auto unreported = DoTheConversion(path, ConversionOptions{});
        EXPECT_TRUE(reportedRun.sfzText == unreported.sfzText);
        EXPECT_EQ(reported, regions);
        EXPECT_GE(least, 1u);
        EXPECT_LE(most, 64u);
        EXPECT_FALSE(otherThread);
    }
}

TEST(ConversionRun, ZonesOfNoGroupOrSampleAreLeftOutAtEverySize) {
    // Zones naming a group or a sample that does not exist (past the last,
    // or below -1 and 0) write no region, in an instrument without deleted
    // samples whose header counts are those of its chunks, small and large;
    // the copy list has a path per
    // region written. A header that counts fewer groups and samples than
    // there are chunks of changes nothing: the zones of the others are
    // written all the same.
    exstest::TempDir dir;
    const std::string samples = dir.mkdir("Samples");
    dir.write("Samples/A.wav");
    dir.write("Samples/B.wav");
    const std::vector<exstest::ZoneSpec> written = {
        {.name = "w0", .rootKey = 40, .group = 0, .sample = 0},
        {.name = "w1", .rootKey = 41, .group = -1, .sample = 1},
        {.name = "w2", .rootKey = 42, .group = 1, .sample = 1},
    };
    const std::vector<exstest::ZoneSpec> leftOut = {
        {.name = "x0", .rootKey = 50, .group = 2, .sample = 0},
        {.name = "x1", .rootKey = 51, .group = -2, .sample = 0},
        {.name = "x2", .rootKey = 52, .group = 0, .sample = 2},
        {.name = "x3", .rootKey = 53, .group = 1, .sample = -1},
        {.name = "x4", .rootKey = 54, .group = 100000, .sample = 100000},
    };
    const auto build = [&](int repeats, bool withLeftOut, bool undercounted = false) {
        ExsBuilder b;
        if (undercounted) b.counts(3 * repeats, 1, 1);
        b.group({.name = "G0"}).group({.name = "G1", .pan = 3});
        b.sample({.name = "A.wav", .path = samples}).sample({.name = "B.wav", .path = samples});
        for (int k = 0; k < repeats; ++k) {
            for (const auto& z : written) b.zone(z);
            if (withLeftOut)
                for (const auto& z : leftOut) b.zone(z);
        }
        return b.build();
    };
    for (const int repeats : {1, 70000}) {
        const std::string folder = "r" + std::to_string(repeats);
        dir.mkdir(folder);
        const std::string with = dir.write(folder + "/With.exs", build(repeats, true));
        const std::string without = dir.write(folder + "/Without.exs", build(repeats, false));
        const std::string undercounted = dir.write(folder + "/Undercounted.exs", build(repeats, false, true));
        const auto a = DoTheConversion(with, enabledCopyOption());
        const auto b = DoTheConversion(without, enabledCopyOption());
        const auto c = DoTheConversion(undercounted, enabledCopyOption());
        ASSERT_TRUE(a.converted()) << a.failureText();
        ASSERT_TRUE(b.converted()) << b.failureText();
        ASSERT_TRUE(c.converted()) << c.failureText();
        // The header and control section name the file.
        const auto regions = [](const std::string& text) { return text.substr(text.find("\n<group>")); };
        EXPECT_TRUE(regions(a.sfzText) == regions(b.sfzText)) << repeats;
        EXPECT_TRUE(regions(c.sfzText) == regions(b.sfzText)) << repeats;
        EXPECT_EQ(c.copyList.size(), static_cast<std::size_t>(3 * repeats));
        EXPECT_EQ(a.copyList.size(), static_cast<std::size_t>(3 * repeats));
        EXPECT_EQ(a.regionsMissing, 0);
    }
}
