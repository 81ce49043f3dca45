#include "platform/Parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

TEST(Parts, WorkBesideRunsWhileTheCallerGoesOnAndPassesItsFailureOn) {
    // The work runs on another thread: it sees what the caller does after
    // starting it (a piece run in the caller's thread would wait in vain).
    std::atomic<bool> callerWentOn = false, sawCaller = false;
    platform::WorkBeside beside([&] {
        for (int i = 0; i < 10000 && !callerWentOn.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCaller = callerWentOn.load();
        throw std::runtime_error("beside failed");
    });
    callerWentOn = true;
    try {
        beside.wait();
        ADD_FAILURE() << "no failure passed on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "beside failed");
    }
    EXPECT_TRUE(sawCaller);
}

TEST(Parts, ManyPiecesBesideAtOnceAndInsideEachOtherAllEnd) {
    // More pieces than threads kept so far, each starting another inside
    // itself and leaving it to the destructor, from several threads at once.
    std::atomic<int> ran = 0;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                std::vector<std::unique_ptr<platform::WorkBeside>> pieces;
                for (int k = 0; k < 6; ++k)
                    pieces.push_back(std::make_unique<platform::WorkBeside>([&] {
                        platform::WorkBeside inner([&] { ++ran; });
                        ++ran;
                    }));
                for (auto& piece : pieces) piece->wait();
            }
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(ran, 4 * 50 * 6 * 2);
}
