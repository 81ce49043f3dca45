#include "conversion/ConversionStarted.h"
#include "support/ExsWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace conversion;
using namespace std::chrono_literals;

namespace {

// An instrument of `repeats` times six zones, one of them with a loop tune
// (so the run warns), over two samples of which one is missing.
std::string writeInstrument(const exstest::TempDir& dir, const std::string& name, int repeats) {
    const std::string samples = dir.mkdir("Samples");
    dir.write("Samples/A.wav");
    exstest::ExsBuilder b;
    b.group({.name = "G0"}).group({.name = "G1", .pan = 5});
    b.sample({.name = "A.wav", .path = samples}).sample({.name = "Gone.wav", .path = samples});
    for (int k = 0; k < repeats; ++k) {
        b.zone({.name = "a", .rootKey = 40, .group = 0, .sample = 0})
            .zone({.name = "b", .loopStart = 7, .loopEnd = 70, .loopTune = 5, .loopOn = 1, .group = 1, .sample = 0})
            .zone({.name = "c", .group = -1, .sample = 1})
            .zone({.name = "d", .veloLow = 3, .group = 0, .sample = 0})
            .zone({.name = "e", .group = 1, .sample = 1})
            .zone({.name = "f", .transpose = 2, .group = -1, .sample = 0});
    }
    return dir.write(name, b.build());
}

ConversionOptions options() {
    ConversionOptions o;
    o.appNameAndVersion = "Quorvel test";
    return o;
}

}  // namespace

// What the run tells reaches the caller in its own thread, the listing
// before the warning and every region once, with the run's very result.
// Below and above the size written by several threads.
TEST(ConversionStarted, TellsTheCallerInItsThreadWhatTheRunTells) {
    exstest::TempDir dir;
    for (const int repeats : {3, 40000}) {
        SCOPED_TRACE(repeats);
        const std::string path = writeInstrument(dir, "I" + std::to_string(repeats) + ".exs", repeats);
        const ConversionResult direct = DoTheConversion(path, options());
        ASSERT_TRUE(direct.converted());

        const auto caller = std::this_thread::get_id();
        ConversionStarted started(path, options());
        std::vector<std::string> told;
        std::uint64_t regions = 0;
        bool otherThread = false;
        ConversionHooks hooks;
        hooks.listingReady = [&](const TextLines& lines) {
            told.push_back("listing");
            EXPECT_TRUE(lines == direct.listingLines);
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        hooks.loopTuneWarning = [&] {
            told.push_back("warning");
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        hooks.afterRegions = [&](std::uint32_t n) {
            EXPECT_GT(n, 0u);
            if (told.empty() || told.back() != "regions") told.push_back("regions");
            regions += n;
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        const ConversionResult r = started.finish(hooks, 1ms);
        EXPECT_FALSE(otherThread);
        ASSERT_GE(told.size(), 3u);
        EXPECT_EQ(told[0], "listing");
        EXPECT_EQ(told[1], "warning");
        EXPECT_EQ(regions, std::uint64_t(repeats) * 6);
        EXPECT_TRUE(r.converted());
        EXPECT_TRUE(r.sfzText == direct.sfzText);
        EXPECT_TRUE(r.listingLines == direct.listingLines);
        EXPECT_EQ(r.copyList.size(), direct.copyList.size());
        EXPECT_EQ(r.statusText, direct.statusText);
        EXPECT_EQ(r.copyOptionCaption, direct.copyOptionCaption);
        EXPECT_EQ(r.regionsMissing, direct.regionsMissing);
        EXPECT_TRUE(r.loopTuneWarning);
    }
}

// Regions told one at a time when the caller asks for that; data that is
// no instrument tells nothing and ends as the engine ends it.
TEST(ConversionStarted, EachRegionAndNoInstrument) {
    exstest::TempDir dir;
    const std::string path = writeInstrument(dir, "I.exs", 500);
    ConversionStarted started(path, options());
    std::int64_t each = 0;
    ConversionHooks hooks;
    hooks.afterEachRegion = [&] { ++each; };
    EXPECT_TRUE(started.finish(hooks, 1ms).converted());
    EXPECT_EQ(each, 3000);

    const std::string text = dir.write("Text.exs", std::string(400, 'x'));
    ConversionStarted notOne(text, options());
    bool told = false;
    ConversionHooks any;
    any.listingReady = [&](const TextLines&) { told = true; };
    any.loopTuneWarning = [&] { told = true; };
    any.afterRegions = [&](std::uint32_t) { told = true; };
    const ConversionResult r = notOne.finish(any, 1ms);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::NotAnInstrument);
    EXPECT_FALSE(told);
    EXPECT_TRUE(r.sfzText.empty());
}

// A hook that throws ends the wait with its exception; a run whose result
// nobody takes, or that is left while it works, ends on its own; the next
// run goes on as usual.
TEST(ConversionStarted, LeftOrFailedRunsEndOnTheirOwn) {
    exstest::TempDir dir;
    const std::string path = writeInstrument(dir, "I.exs", 40000);
    {
        ConversionStarted started(path, options());
        ConversionHooks throwing;
        throwing.listingReady = [](const TextLines&) { throw std::runtime_error("stopped"); };
        EXPECT_THROW(started.finish(throwing, 1ms), std::runtime_error);
    }
    { ConversionStarted dropped(path, options()); }
    ConversionStarted next(path, options());
    EXPECT_TRUE(next.finish({}, 1ms).sfzText == DoTheConversion(path, options()).sfzText);
}
