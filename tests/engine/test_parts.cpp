#include "platform/Parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::RunInParts;

TEST(Parts, EveryPartRunsOnceAndTheLowestFailureIsPassedOn) {
    // Parts that fail do not keep the others from running; the call ends
    // only once all have ended, and passes on the failure of the lowest part.
    for (const std::size_t parts : {1u, 3u, 16u, 40u}) {
        std::vector<std::atomic<int>> runs(parts);
        const auto work = [&](std::size_t part) {
            ++runs[part];
            if (part % 5 == 3) throw std::runtime_error("part " + std::to_string(part));
        };
        if (parts > 3) {
            try {
                RunInParts(parts, work);
                ADD_FAILURE() << "no failure passed on";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "part 3");
            }
        } else {
            EXPECT_NO_THROW(RunInParts(parts, work));
        }
        for (std::size_t part = 0; part < parts; ++part) EXPECT_EQ(runs[part], 1) << part << " of " << parts;
    }
}

TEST(Parts, CallsInsidePartsAndFromManyThreadsAllEnd) {
    // Work split again inside a part, and splits asked for by several
    // threads at once, all end even while the kept threads are busy.
    std::atomic<int> inner = 0;
    const auto nested = [&](std::size_t) { RunInParts(8, [&](std::size_t) { ++inner; }); };
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) callers.emplace_back([&] { RunInParts(8, nested); });
    for (auto& t : callers) t.join();
    EXPECT_EQ(inner, 4 * 8 * 8);
}

TEST(Parts, RangesCoverTheItemsInOrder) {
    for (const std::size_t count : {0u, 1u, 7u, 1000u})
        for (const std::size_t parts : {1u, 3u, 8u}) {
            std::size_t next = 0;
            for (std::size_t part = 0; part < parts; ++part) {
                const auto [begin, end] = platform::RangeOfPart(part, parts, count);
                EXPECT_EQ(begin, next);
                EXPECT_LE(begin, end);
                next = end;
            }
            EXPECT_EQ(next, count);
        }
}
