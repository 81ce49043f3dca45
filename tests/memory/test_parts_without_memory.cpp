// Work split into parts while memory runs out: this program replaces the
// global allocation functions, so it is a test program of its own.
#include "platform/Parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {
// While set on a thread, its allocations of this many bytes or more fail: the
// blocks of the queue that hands work to the kept threads are that large,
// the call's own small allocations are not.
thread_local std::size_t failFrom = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(PartsWithoutMemory, WorkThatCannotBeHandedOnRunsInTheCallerAndNothingIsLeftBehind) {
    // Where the work cannot be queued for the kept threads, the caller runs
    // it: every part runs once and the call passes no failure on. Nothing of
    // the call stays queued after it returns: the work it was given is gone
    // by the next call.
    platform::RunInParts(8, [](std::size_t) {});  // the kept threads exist
    for (int round = 0; round < 300; ++round) {
        auto runs = std::make_unique<std::vector<std::atomic<int>>>(8);
        auto work = std::make_unique<std::function<void(std::size_t)>>([&runs](std::size_t part) { ++(*runs)[part]; });
        failFrom = 512;
        bool failed = false;
        try {
            platform::RunInParts(8, *work);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        failFrom = 0;
        EXPECT_FALSE(failed) << "round " << round;
        for (std::size_t part = 0; part < 8; ++part) EXPECT_EQ((*runs)[part], 1) << "round " << round;
        work.reset();
        runs.reset();
        platform::RunInParts(8, [](std::size_t) {});
    }
}
