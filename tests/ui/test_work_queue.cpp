// The main window's work queue without any window or application object:
// work that never nests, the quit that waits for the running work, the
// pacing of the conversion's passes, the busy state that work waiting for
// other work shares with it, and the memory hand-back.
#include "ui/WorkQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using conversion::HookAnswer;

struct Recorder {
    std::vector<std::string> done;
    int passes = 0, quits = 0, handBacks = 0, leaves = 0;
    ui::WorkQueue queue{{.pass = [this] { ++passes; },
                         .quit = [this] { ++quits; },
                         .giveBackMemory = [this] { ++handBacks; },
                         .leaveBusy = [this] { leave(); }}};
    // The busy state's leaving, as the window's: put off while work waits.
    void leave() {
        if (queue.putOffLeaving()) return;
        queue.busyLeft();
        ++leaves;
        done.push_back("left");
    }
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

// Leaving the busy state while work waits is put off to the end of the last
// work, which leaves it once, whether that work has a busy state of its own or
// not; more of the running work puts it off too. Nothing is put off outside
// work or once a quit waits.
TEST(WorkQueue, WaitingWorkSharesTheBusyStateOfTheWorkBeforeIt) {
    struct Case {
        const char* what;
        std::function<void(Recorder&)> work;
        std::vector<std::string> done;
        int quits;
    };
    const Case cases[] = {
        {"a cycle, then another",
         [](Recorder& r) {
             r.queue.run("cycle 2", [&r] {
                 r.done.push_back("cycle 2");
                 r.leave();
             });
             r.done.push_back("cycle 1");
             r.leave();
         },
         {"cycle 1", "cycle 2", "left"},
         0},
        {"a cycle, then a refill without a busy state",
         [](Recorder& r) {
             r.queue.run("refill", [&r] { r.done.push_back("refill"); });
             r.done.push_back("cycle");
             r.leave();
         },
         {"cycle", "refill", "left"},
         0},
        {"a cycle with its follow-up",
         [](Recorder& r) {
             r.done.push_back("cycle");
             EXPECT_TRUE(r.queue.putOffLeaving(true));
             r.done.push_back("follow-up");
             r.leave();
         },
         {"cycle", "follow-up", "left"},
         0},
        {"a quit in the first cycle",
         [](Recorder& r) {
             r.queue.run("cycle 2", [&r] { r.done.push_back("cycle 2"); });
             EXPECT_TRUE(r.queue.quitAfterWork());
             r.done.push_back("cycle 1");
             r.leave();
         },
         {"cycle 1", "left"},
         1},
        {"work that comes after the leaving was put off",
         [](Recorder& r) {
             r.queue.run("refill", [&r] { r.done.push_back("refill"); });
             r.done.push_back("cycle");
             r.leave();
             EXPECT_TRUE(r.queue.leavingPutOff());
             r.queue.run("cycle 2", [&r] { r.done.push_back("cycle 2"); });
         },
         {"cycle", "refill", "cycle 2", "left"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        r.queue.run("first", [&] { c.work(r); });
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.leaves, 1);
        EXPECT_EQ(r.quits, c.quits);
        EXPECT_FALSE(r.queue.leavingPutOff());
    }
    Recorder idle;
    EXPECT_FALSE(idle.queue.putOffLeaving(true));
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
