// The main window's work queue without any window or application object:
// work that never nests, the quit that waits for the running work, the
// pacing of the conversion's passes and the memory hand-back.
#include "ui/WorkQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using conversion::HookAnswer;

struct Recorder {
    std::vector<std::string> done;
    int passes = 0, quits = 0, handBacks = 0;
    ui::WorkQueue queue{
        {.pass = [this] { ++passes; }, .quit = [this] { ++quits; }, .giveBackMemory = [this] { ++handBacks; }}};
};

// Work that comes while work runs waits for it and runs in arrival order; a
// cycle right behind a waiting cycle is that cycle, one behind other work
// keeps its place; a failure ends its own work only.
TEST(WorkQueue, WorkNeverNestsAndWaitingCyclesRunOnce) {
    Recorder r;
    const auto note = [&r](const char* what) { return [&r, what] { r.done.push_back(what); }; };
    r.queue.run("outer", [&] {
        EXPECT_TRUE(r.queue.working());
        r.queue.run("cycle 1", note("cycle 1"), true);
        r.queue.run("cycle 2", note("cycle 2"), true);
        r.queue.run("load", note("load"));
        r.queue.run("failing", [] { throw std::runtime_error("broken"); });
        r.queue.run("cycle 3", note("cycle 3"), true);
        r.queue.run("cycle 4", note("cycle 4"), true);
        r.done.push_back("outer");
    });
    EXPECT_EQ(r.done, (std::vector<std::string>{"outer", "cycle 1", "load", "cycle 3"}));
    EXPECT_FALSE(r.queue.working());
    EXPECT_EQ(r.quits, 0);
    // Nothing runs: the work runs at once.
    r.queue.run("alone", note("alone"), true);
    EXPECT_EQ(r.done.back(), "alone");
}

// A quit while work runs waits for its end, drops what waits and quits
// once; a quit while nothing runs is the caller's to make.
TEST(WorkQueue, QuitWaitsForTheRunningWorkAndDropsWhatWaits) {
    Recorder r;
    EXPECT_FALSE(r.queue.quitAfterWork());
    EXPECT_EQ(r.quits, 0);
    r.queue.run("outer", [&] {
        r.queue.run("waiting", [&] { r.done.push_back("waiting"); });
        EXPECT_TRUE(r.queue.quitAfterWork());
        EXPECT_TRUE(r.queue.quitAfterWork());  // a second request changes nothing
        EXPECT_EQ(r.quits, 0);
        r.done.push_back("outer");
    });
    EXPECT_EQ(r.done, std::vector<std::string>{"outer"});
    EXPECT_EQ(r.quits, 1);
    EXPECT_FALSE(r.queue.quitWaiting());
    // The queue works as before afterwards.
    r.queue.run("next", [&] { r.done.push_back("next"); });
    EXPECT_EQ(r.done.back(), "next");
    EXPECT_EQ(r.quits, 1);
}

// The conversion's pass: the first at once, then at most one per interval
// counted from the last (or from the busy state's); a quit that waits, or
// one that came in the pass itself, answers Stop.
TEST(WorkQueue, ConversionPassesArePacedAndStopForAQuit) {
    Recorder r;
    r.queue.run("conversion", [&] {
        EXPECT_EQ(r.queue.conversionPass(), HookAnswer::Continue);
        EXPECT_EQ(r.passes, 1);
        r.queue.setPassInterval(3600 * 1000);
        EXPECT_EQ(r.queue.conversionPass(), HookAnswer::Continue);
        r.queue.passMade();
        EXPECT_EQ(r.queue.conversionPass(), HookAnswer::Continue);
        EXPECT_EQ(r.passes, 1);
        r.queue.setPassInterval(0);
        EXPECT_EQ(r.queue.conversionPass(), HookAnswer::Continue);
        EXPECT_EQ(r.passes, 2);
        EXPECT_EQ(ui::kPassIntervalMs, 15);
    });

    Recorder quitInPass;
    quitInPass.queue.run("conversion", [&] {
        quitInPass.queue.setPassInterval(0);
        // A quit asked between two passes: the next one answers Stop.
        ui::WorkQueue& q = quitInPass.queue;
        int passesBefore = quitInPass.passes;
        EXPECT_EQ(q.conversionPass(), HookAnswer::Continue);
        EXPECT_EQ(quitInPass.passes, passesBefore + 1);
        EXPECT_TRUE(q.quitAfterWork());
        passesBefore = quitInPass.passes;
        EXPECT_EQ(q.conversionPass(), HookAnswer::Stop);
        EXPECT_EQ(quitInPass.passes, passesBefore);  // no pass once a quit waits
    });
    EXPECT_EQ(quitInPass.quits, 1);

    int passes = 0;
    ui::WorkQueue* self = nullptr;
    ui::WorkQueue q({.pass = [&] {
        ++passes;
        self->quitAfterWork();
    }});
    self = &q;
    q.run("conversion", [&] { EXPECT_EQ(q.conversionPass(), HookAnswer::Stop); });
    EXPECT_EQ(passes, 1);
}

// Freed memory goes back at the end of a cycle that showed a large listing,
// and at the end of the cycle after it, which frees it; not otherwise.
TEST(WorkQueue, MemoryGoesBackAfterALargeInstrumentIsShownOrReplaced) {
    Recorder r;
    const auto cycle = [&r](std::size_t rows) {
        r.queue.runStarts();
        r.queue.listingShown(rows);
        r.queue.cycleEnds();
        return r.handBacks;
    };
    EXPECT_EQ(cycle(ui::kLargeInstrumentRows), 0);
    EXPECT_EQ(cycle(ui::kLargeInstrumentRows + 1), 1);
    EXPECT_EQ(cycle(10), 2);  // replaces it
    EXPECT_EQ(cycle(10), 2);
    r.queue.cycleEnds();  // a cycle without a run
    EXPECT_EQ(r.handBacks, 2);
}

}  // namespace
