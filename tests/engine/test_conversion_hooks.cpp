// What a run tells its caller on the way, through the hooks: in the caller's
// thread, in the order the window shows it, every region once.
#include "conversion/ConversionRun.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace conversion;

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

// The listing, the warning, the survey and the regions, in this order and
// in the caller's thread, with what the result holds at the end; small and
// large.
TEST(ConversionHooks, TellTheCallerInItsThreadWhatTheRunTells) {
    exstest::TempDir dir;
    for (const int repeats : {3, 40000}) {
        SCOPED_TRACE(repeats);
        const std::string path = writeInstrument(dir, "I" + std::to_string(repeats) + ".exs", repeats);
        const ConversionResult direct = DoTheConversion(path, options());
        ASSERT_TRUE(direct.converted()) << direct.failureText();

        const auto caller = std::this_thread::get_id();
        std::vector<std::string> told;
        std::uint64_t regions = 0;
        bool otherThread = false;
        const auto tell = [&](const char* what) {
            if (told.empty() || told.back() != what) told.push_back(what);
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        ConversionHooks hooks;
        hooks.listingReady = [&](const std::vector<std::string>& lines) {
            tell("listing");
            EXPECT_TRUE(lines == direct.listingLines);
        };
        hooks.loopTuneWarning = [&] { tell("warning"); };
        hooks.surveyReady = [&](const SampleSurvey& survey) {
            tell("survey");
            EXPECT_EQ(survey.fullPath, direct.fullPath);
            EXPECT_EQ(survey.topFolder, direct.topFolder);
            EXPECT_EQ(survey.statusText(), direct.statusText);
            EXPECT_EQ(regions, 0u);
        };
        hooks.afterRegions = [&](std::uint32_t n) {
            EXPECT_GT(n, 0u);
            tell("regions");
            regions += n;
            return HookAnswer::Continue;
        };
        const ConversionResult r = DoTheConversion(path, options(), hooks);
        EXPECT_FALSE(otherThread);
        EXPECT_EQ(told, (std::vector<std::string>{"listing", "warning", "survey", "regions"}));
        EXPECT_EQ(regions, std::uint64_t(repeats) * 6);
        EXPECT_TRUE(r.converted()) << r.failureText();
        EXPECT_TRUE(r.sfzText == direct.sfzText);
        EXPECT_TRUE(r.listingLines == direct.listingLines);
        EXPECT_EQ(r.copyList.size(), direct.copyList.size());
        EXPECT_EQ(r.statusText, direct.statusText);
        EXPECT_EQ(r.copyOptionCaption, direct.copyOptionCaption);
        EXPECT_EQ(r.regionsMissing, direct.regionsMissing);
        EXPECT_TRUE(r.loopTuneWarning);
    }
}

// Regions told in calls of 64 and the rest in the last; data that is no
// instrument tells nothing.
TEST(ConversionHooks, RegionsInCallsOf64AndNothingForNoInstrument) {
    exstest::TempDir dir;
    const std::string path = writeInstrument(dir, "I.exs", 500);
    std::vector<std::uint32_t> calls;
    ConversionHooks hooks;
    hooks.afterRegions = [&](std::uint32_t n) {
        calls.push_back(n);
        return HookAnswer::Continue;
    };
    const ConversionResult converted = DoTheConversion(path, options(), hooks);
    EXPECT_TRUE(converted.converted()) << converted.failureText();
    ASSERT_EQ(calls.size(), 47u);  // 3000 regions
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 64u), 46);
    EXPECT_EQ(calls.back(), 3000u - 46 * 64);

    const std::string text = dir.write("Text.exs", std::string(400, 'x'));
    bool told = false;
    ConversionHooks any;
    any.listingReady = [&](const std::vector<std::string>&) { told = true; };
    any.loopTuneWarning = [&] { told = true; };
    any.surveyReady = [&](const SampleSurvey&) { told = true; };
    any.afterRegions = [&](std::uint32_t) {
        told = true;
        return HookAnswer::Continue;
    };
    const ConversionResult r = DoTheConversion(text, options(), any);
    EXPECT_EQ(r.outcome, ConversionResult::Outcome::NotAnInstrument) << r.failureText();
    EXPECT_FALSE(told);
    EXPECT_TRUE(r.sfzText.empty());
}

// How a run ends when a hook throws or asks to stop. An exception that
// neither the input nor the system caused is a fault of ours: it ends as
// InternalError with its text, never as a failed (damaged) file, whatever
// its type, std::out_of_range (what vector::at throws) included. Running
// out of memory and std::system_error are failures. A stop is asked for by the pass's answer: the
// run ends as Stopped at that call, without a failure text and with no
// further hook called. Each ends with empty views, and the next run goes
// on as usual.
TEST(ConversionHooks, FaultsOfOursAndStopsAreToldApartFromFailures) {
    exstest::TempDir dir;
    const std::string path = writeInstrument(dir, "I.exs", 500);  // 3000 regions
    using Outcome = ConversionResult::Outcome;
    struct Case {
        const char* what;
        std::function<void(ConversionHooks&, int& passes)> set;
        Outcome outcome;
        std::string failure;
        int passes;  // calls of afterRegions
    };
    const Case cases[] = {
        {"listing hook throws std::logic_error",
         [](ConversionHooks& h, int&) {
             h.listingReady = [](const std::vector<std::string>&) { throw std::logic_error("listing fault"); };
         },
         Outcome::InternalError, "listing fault", 0},
        {"pass throws std::out_of_range",
         [](ConversionHooks& h, int& passes) {
             h.afterRegions = [&passes](std::uint32_t) -> HookAnswer {
                 if (++passes == 3) throw std::out_of_range("vector::_M_range_check");
                 return HookAnswer::Continue;
             };
         },
         Outcome::InternalError, "vector::_M_range_check", 3},
        {"survey hook throws no std::exception",
         [](ConversionHooks& h, int&) { h.surveyReady = [](const SampleSurvey&) { throw 7; }; }, Outcome::InternalError,
         "an exception that is no std::exception", 0},
        {"warning hook runs out of memory",
         [](ConversionHooks& h, int&) { h.loopTuneWarning = [] { throw std::bad_alloc(); }; }, Outcome::Failed,
         "out of memory", 0},
        {"survey hook meets a failure of the system",
         [](ConversionHooks& h, int&) {
             h.surveyReady = [](const SampleSurvey&) {
                 throw std::system_error(ENOSPC, std::generic_category(), "survey");
             };
         },
         Outcome::Failed, "survey: No space left on device", 0},
        {"pass answers Stop",
         [](ConversionHooks& h, int& passes) {
             h.afterRegions = [&passes](std::uint32_t) {
                 return ++passes == 5 ? HookAnswer::Stop : HookAnswer::Continue;
             };
         },
         Outcome::Stopped, "", 5},
        {"last pass answers Stop",
         [](ConversionHooks& h, int& passes) {
             h.afterRegions = [&passes](std::uint32_t) {
                 return ++passes == 47 ? HookAnswer::Stop : HookAnswer::Continue;
             };
         },
         Outcome::Stopped, "", 47},
    };
    for (const Case& c : cases) {
        int passes = 0;
        ConversionHooks hooks;
        c.set(hooks, passes);
        ConversionResult r;
        EXPECT_NO_THROW(r = DoTheConversion(path, options(), hooks)) << c.what;
        EXPECT_EQ(r.outcome, c.outcome) << c.what << r.failureText();
        EXPECT_EQ(r.failure, c.failure) << c.what;
        EXPECT_EQ(passes, c.passes) << c.what;
        EXPECT_TRUE(r.listingLines.empty() && r.sfzText.empty() && r.copyList.empty()) << c.what;
        EXPECT_FALSE(r.surveyWritten || r.copyOptionEnabled || r.copyOptionTicked) << c.what;
        EXPECT_EQ(r.fileName, "I.exs") << c.what;
    }
    const ConversionResult unhooked = DoTheConversion(path, options());
    EXPECT_TRUE(unhooked.converted()) << unhooked.failureText();
}

// The stretches before the regions make their passes too, in order: the
// read before each MiB after the file's head, the walk of the chunk chain,
// the listing and the records before each 4096 chunks, the region order before each 4096 zones (twice
// over them), the sample search at its start and before each 256 samples
// (twice over them). A Stop in any
// stretch ends the run there as Stopped: no hook is called after it.
TEST(ConversionHooks, EveryStretchPassesAndAStopInAnyEndsTheRun) {
    exstest::TempDir dir;
    constexpr int kSamples = 600, kZones = 11000;
    exstest::ExsBuilder b;
    b.group({.name = "G"});
    for (int s = 0; s < kSamples; ++s) b.sample({.name = "S" + std::to_string(s) + ".wav", .path = dir.path()});
    for (int z = 0; z < kZones; ++z) b.zone({.name = "z", .group = 0, .sample = z % kSamples});
    const std::string bytes = b.build();
    const std::string path = dir.write("Large.exs", bytes);
    constexpr std::size_t kChunks = 1 + 1 + kSamples + kZones;
    const std::size_t mib = std::size_t{1} << 20;
    ASSERT_GT(bytes.size(), 2 * mib);

    const std::map<std::string, int> expected{
        {"Reading", int((bytes.size() - 100 + mib - 1) / mib)},
        {"Listing", int(2 * ((kChunks - 1) / 4096))},  // the walk, then the rows
        {"Records", int((kChunks - 1) / 4096 + kZones / 4096)},
        {"SampleSearch", 1 + 2 * (kSamples / 256)},
    };
    const char* names[] = {"Reading", "Listing", "Records", "SampleSearch"};
    std::vector<std::string> told;
    std::map<std::string, int> passes;
    std::string stopIn;  // the stretch whose first pass answers Stop
    ConversionHooks hooks;
    const auto tell = [&](const std::string& what) {
        if (told.empty() || told.back() != what) told.push_back(what);
    };
    hooks.duringStretch = [&](Stretch s) {
        const std::string name = names[static_cast<int>(s)];
        tell(name);
        ++passes[name];
        return name == stopIn ? HookAnswer::Stop : HookAnswer::Continue;
    };
    hooks.listingReady = [&](const std::vector<std::string>&) { tell("listing"); };
    hooks.surveyReady = [&](const SampleSurvey&) { tell("survey"); };
    hooks.afterRegions = [&](std::uint32_t) {
        tell("regions");
        return HookAnswer::Continue;
    };

    const ConversionResult whole = DoTheConversion(path, options(), hooks);
    ASSERT_TRUE(whole.converted()) << whole.failureText();
    EXPECT_EQ(told, (std::vector<std::string>{"Reading", "Listing", "listing", "Records", "SampleSearch", "survey",
                                              "regions"}));
    EXPECT_EQ(passes, expected);

    for (const char* stretch : names) {
        SCOPED_TRACE(stretch);
        stopIn = stretch;
        told.clear();
        passes.clear();
        const ConversionResult r = DoTheConversion(path, options(), hooks);
        EXPECT_EQ(r.outcome, ConversionResult::Outcome::Stopped) << r.failureText();
        EXPECT_EQ(r.failure, "");
        EXPECT_TRUE(r.listingLines.empty() && r.sfzText.empty() && r.copyList.empty());
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), stretch);
        EXPECT_EQ(passes[stretch], 1);
    }
}

// Data that are no instrument may still hold a long chain of chunks (here
// its header counts no zones): the walk over it makes its passes, and a Stop
// in one ends the run there as Stopped.
TEST(ConversionHooks, WalkOfDataThatAreNoInstrumentPasses) {
    exstest::TempDir dir;
    constexpr int kZones = 9000;
    exstest::ExsBuilder b;
    b.group({.name = "G"}).sample({.name = "S.wav", .path = dir.path()});
    for (int z = 0; z < kZones; ++z) b.zone({.name = "z", .group = 0, .sample = 0});
    b.counts(0, 1, 1);
    const std::string path = dir.write("NoZones.exs", b.build());
    constexpr int kWalkPasses = (1 + 1 + 1 + kZones - 1) / 4096;  // 2
    for (const int stopAt : {0, 1}) {
        SCOPED_TRACE(stopAt);
        int passes = 0;
        ConversionHooks hooks;
        hooks.duringStretch = [&](Stretch s) {
            if (s != Stretch::Listing) return HookAnswer::Continue;  // the read's
            return ++passes == stopAt ? HookAnswer::Stop : HookAnswer::Continue;
        };
        const ConversionResult r = DoTheConversion(path, options(), hooks);
        EXPECT_EQ(r.outcome, stopAt ? ConversionResult::Outcome::Stopped : ConversionResult::Outcome::NotAnInstrument);
        EXPECT_EQ(passes, stopAt ? stopAt : kWalkPasses);
        EXPECT_TRUE(r.listingLines.empty());
    }
}
