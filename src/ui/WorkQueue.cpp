#include "ui/WorkQueue.h"

#include "ui/Guard.h"

#include <utility>

namespace ui {

WorkQueue::WorkQueue(Actions actions) : actions_(std::move(actions)) {}

void WorkQueue::run(const char* where, std::function<void()> work, bool cycle) {
    if (working_) {
        if (cycle && !pending_.empty() && pending_.back().cycle) return;
        pending_.push_back(Pending{where, std::move(work), cycle});
        return;
    }
    working_ = true;
    guarded(where, work);
    for (;;) {
        while (!pending_.empty() && !quitWaiting_) {
            Pending next = std::move(pending_.front());
            pending_.pop_front();
            guarded(next.where.c_str(), next.work);
        }
        // The busy state that the work left running ends now; work that
        // comes in its passes runs next, in a busy state of its own.
        if (!std::exchange(leavingPutOff_, false) || !actions_.leaveBusy) break;
        guarded("Leaving the busy state", actions_.leaveBusy);
    }
    working_ = false;
    if (std::exchange(quitWaiting_, false)) {
        // The user asked to quit while the work ran: nothing that waited runs.
        pending_.clear();
        quitCalled_ = true;
        if (actions_.quit) actions_.quit();
    }
}

bool WorkQueue::putOffLeaving(bool moreOfThisWork) {
    if (!working_ || quitWaiting_ || (!moreOfThisWork && pending_.empty())) return false;
    leavingPutOff_ = true;
    return true;
}

bool WorkQueue::quitAfterWork() {
    if (working_) quitWaiting_ = true;
    return working_;
}

conversion::HookAnswer WorkQueue::conversionPass() {
    using conversion::HookAnswer;
    // A quit that came in the busy state's pass stops the run at its first
    // call here.
    if (quitWaiting_) return HookAnswer::Stop;
    if (!pacing_.due()) return HookAnswer::Continue;
    if (actions_.pass) actions_.pass();
    pacing_.passMade();
    return quitWaiting_ ? HookAnswer::Stop : HookAnswer::Continue;
}

void WorkQueue::runStarts() { giveBackDue_ = std::exchange(largeInstrumentShown_, false); }

void WorkQueue::listingShown(std::size_t rows) {
    if (rows > kLargeInstrumentRows) largeInstrumentShown_ = giveBackDue_ = true;
}

void WorkQueue::cycleEnds() {
    if (std::exchange(giveBackDue_, false) && actions_.giveBackMemory) actions_.giveBackMemory();
}

}  // namespace ui

// The queue is driven by tests without an application object, so nothing it
// includes, directly or not, may bring in a widget header.
#ifdef QTWIDGETSGLOBAL_H
#error "ui/WorkQueue includes a QtWidgets header"
#endif
