// Conversions in a forked child: a program that forks may convert there and
// gets the same result as in its own process; a child under a memory limit
// ends each run cleanly, converted or "out of memory".
#include "conversion/ConversionRun.h"
#include "support/ExsWriter.h"
#include "support/InChild.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "support/UnderSanitizer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

using namespace conversion;

namespace {

// A child that has not ended after a minute is killed.
constexpr std::chrono::seconds kChildDeadline{60};

// Everything the window would show of a result, as a number: made without
// memory of its own, so a child near its limit can tell it.
std::string summary(const ConversionResult& r) {
    std::uint64_t h = 1469598103934665603u;
    const auto add = [&h](std::string_view text) {
        for (const unsigned char c : text) h = (h ^ c) * 1099511628211u;
        h = (h ^ 0xFF) * 1099511628211u;
    };
    add(r.failure);
    for (const std::string& line : r.listingLines) add(line);
    add(r.sfzText);
    for (const std::string& entry : r.copyList) add(entry);
    add(r.statusText);
    add(r.copyOptionCaption);
    return std::to_string(static_cast<int>(r.outcome)) + " " + std::to_string(h);
}

std::string instrumentWithSamples(exstest::TempDir& dir, int zones) {
    const std::string samples = dir.mkdir("Samples");
    dir.write("Samples/A.wav", "RIFF");
    exstest::ExsBuilder b;
    b.group({.name = "G", .pan = 3}).group({.name = "H", .keyLow = 20});
    b.sample({.name = "A.wav", .path = samples}).sample({.name = "Gone.wav", .path = samples});
    for (int z = 0; z < zones; ++z)
        b.zone({.rootKey = static_cast<std::uint8_t>(z % 128),
                .loopEnd = z,
                .loopOn = 1,
                .group = z % 3 - 1,
                .sample = z % 7 == 0 ? 1 : 0});
    return dir.write("Inst.exs", b.build());
}

// The process's address space in bytes, from /proc.
long long addressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    return 0;
}

}  // namespace

TEST(ConversionInChild, AForkedChildConvertsAsTheParentDoes) {
    exstest::TempDir dir;
    const std::string path = instrumentWithSamples(dir, 300);
    ConversionOptions o;
    o.appNameAndVersion = "Quorvel test";
    const ConversionResult here = DoTheConversion(path, o);
    ASSERT_TRUE(here.converted()) << here.failureText();
    const auto there = exstest::inChild([&] { return summary(DoTheConversion(path, o)); }, kChildDeadline);
    ASSERT_TRUE(there) << "the child did not end";
    EXPECT_EQ(*there, summary(here));
}

// Under a limit of its address space, each run either converts as without
// one or ends as a failure "out of memory" with empty views; the lowest
// limits end that way.
TEST(ConversionInChild, RunsUnderAMemoryLimitEndCleanly) {
    if (exstest::underSanitizer()) GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
    exstest::TempDir dir;
    const std::string path = instrumentWithSamples(dir, 200000);
    const ConversionResult unlimited = DoTheConversion(path, ConversionOptions{});
    ASSERT_TRUE(unlimited.converted()) << unlimited.failureText();
    const std::string expected = summary(unlimited);
    bool outOfMemorySeen = false;
    for (const long long extra : {1LL << 20, 8LL << 20, 32LL << 20, 96LL << 20, 1LL << 30}) {
        const auto there = exstest::inChild(
            [&] {
                const rlimit limit{static_cast<rlim_t>(addressSpace() + extra), RLIM_INFINITY};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit");
                const ConversionResult r = DoTheConversion(path, ConversionOptions{});
                if (r.outcome == ConversionResult::Outcome::Failed)
                    return "failed " + r.failure + (r.sfzText.empty() && r.listingLines.empty() ? "" : " with views");
                return summary(r);
            },
            kChildDeadline);
        ASSERT_TRUE(there) << "limit +" << extra << ": the child did not end well";
        if (*there == "failed out of memory") {
            outOfMemorySeen = true;
            continue;
        }
        EXPECT_TRUE(*there == expected) << "limit +" << extra << ": " << there->substr(0, 200);
    }
    EXPECT_TRUE(outOfMemorySeen);

    // A file far larger than the memory left, whose first bytes show that it
    // is no instrument, is not read any further.
    const std::string large = dir / "Large.exs";
    {
        std::ofstream(large, std::ios::binary) << "not an instrument";
        ASSERT_EQ(::truncate(large.c_str(), off_t{1} << 30), 0);
    }
    const auto there = exstest::inChild(
        [&] {
            const rlimit limit{static_cast<rlim_t>(addressSpace() + (64LL << 20)), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit");
            return std::to_string(static_cast<int>(DoTheConversion(large, ConversionOptions{}).outcome));
        },
        kChildDeadline);
    ASSERT_TRUE(there);
    EXPECT_EQ(*there, std::to_string(static_cast<int>(ConversionResult::Outcome::NotAnInstrument)));
}
