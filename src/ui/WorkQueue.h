#pragma once
// The main window's work apart from its widgets: the queue that keeps work
// from nesting, the quit that waits for the running work, the pacing of the
// pending-event passes inside long work, and the freed memory handed back
// after a large instrument. QtCore only: the window hands it what it does
// (a pass, the quit, the hand-back), and tests drive it without an
// application object.

#include "conversion/HookAnswer.h"

#include <QElapsedTimer>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace ui {

// The least time between two pending-event passes of long work (the
// conversion's and the export's copy), in milliseconds: a pass per step
// would cost more than the steps, and the window needs no higher rate to
// keep painting and taking input.
inline constexpr qint64 kPassIntervalMs = 15;

// A run whose chunk listing has more rows than this (one per zone, group
// and sample) leaves freed memory worth handing back to the system.
inline constexpr std::size_t kLargeInstrumentRows = 100000;

// Whether a pass is due: at most one per interval, counted from the last
// one; the first is due at once.
class PassPacing {
public:
    explicit PassPacing(qint64 intervalMs = kPassIntervalMs) : intervalMs_(intervalMs) {}
    bool due() const { return !last_.isValid() || last_.elapsed() >= intervalMs_; }
    void passMade() { last_.start(); }
    void setInterval(qint64 milliseconds) { intervalMs_ = milliseconds; }

private:
    qint64 intervalMs_;
    QElapsedTimer last_;
};

class WorkQueue {
public:
    // What the queue has done; the window's, or a test's.
    struct Actions {
        std::function<void()> pass;            // one pending-event pass
        std::function<void()> quit;            // the application's quit
        std::function<void()> giveBackMemory;  // freed memory back to the system
        std::function<void()> leaveBusy;       // the busy state left, when it was put off
    };
    explicit WorkQueue(Actions actions);

    // Work never nests: `work` runs at once when no work runs; otherwise it
    // waits and runs right after the running work, in arrival order. A
    // conversion cycle (`cycle`) that would wait right behind another waiting
    // cycle is that cycle: each reads the controls when it starts. A failure
    // inside `work` is logged and ends that work only.
    void run(const char* where, std::function<void()> work, bool cycle = false);
    bool working() const { return working_; }

    // A quit (or a close of the window) came: while work runs it waits for
    // that work's end, nothing that waited runs, and then `quit` is called;
    // true then. False when no work runs: the caller quits at once.
    bool quitAfterWork();
    bool quitWaiting() const { return quitWaiting_; }
    // Whether the queue has quit the application after its work.
    bool quitCalled() const { return quitCalled_; }

    // Work that waits runs in the busy state of the work before it: leaving
    // the busy state while more work comes (work that waits, or, with
    // `moreOfThisWork`, more of the running work) is put off, and true tells
    // the caller to leave nothing now. The queue leaves it (`leaveBusy`) once
    // the last work has run, unless that work left it itself (`busyLeft`).
    // Nothing is put off once a quit waits.
    bool putOffLeaving(bool moreOfThisWork = false);
    bool leavingPutOff() const { return leavingPutOff_; }
    void busyLeft() { leavingPutOff_ = false; }

    // The pass inside a conversion: made when due (counted from the last
    // pass, or from `passMade`), answering Stop when a quit waits.
    conversion::HookAnswer conversionPass();
    // A pass was made outside `conversionPass` (the busy state's): the
    // conversion's next one keeps its distance from it.
    void passMade() { pacing_.passMade(); }
    // 0 makes a pass at every call.
    void setPassInterval(qint64 milliseconds) { pacing_.setInterval(milliseconds); }  // test-seam

    // The memory hand-back: a run starts (and frees what the last one
    // showed), a run shows a listing of `rows` rows, a cycle ends (the
    // freed memory goes back when a large instrument was shown or replaced).
    void runStarts();
    void listingShown(std::size_t rows);
    void cycleEnds();

private:
    struct Pending {
        std::string where;
        std::function<void()> work;
        bool cycle = false;
    };

    Actions actions_;
    bool working_ = false;
    bool quitWaiting_ = false;
    bool quitCalled_ = false;
    bool leavingPutOff_ = false;
    std::deque<Pending> pending_;
    PassPacing pacing_;
    bool largeInstrumentShown_ = false;
    bool giveBackDue_ = false;
};

}  // namespace ui
