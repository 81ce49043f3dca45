#pragma once
// Work split into parts that run at the same time, in the caller's thread
// and in threads kept for the whole run of the program (one fewer than the
// cores). Where those are busy or none can be started, the caller's thread
// runs the parts nobody has taken, so the work is done either way.

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// The cores of the machine, at least 1 (asking the system costs a file read:
// it is asked once).
std::size_t Cores();

// How many parts `count` items are worth, at least `perPart` items each,
// never more than the cores or `most`; at least 1.
std::size_t PartsFor(std::size_t count, std::size_t perPart, std::size_t most = 8);

// Runs work(part) for every part in [0, parts) and returns once all have
// ended; then throws what the lowest part that failed threw.
void RunInParts(std::size_t parts, const std::function<void(std::size_t part)>& work);

// Parts started on the kept threads only, while the caller goes on: wait()
// (or the destructor) runs the parts no thread has taken yet in the
// caller's thread, waits for the others and then, wait() only, throws what
// the lowest part that failed threw. The work must stay callable until then.
class PartsStarted {
public:
    PartsStarted(std::size_t parts, std::function<void(std::size_t part)> work);
    ~PartsStarted();
    PartsStarted(const PartsStarted&) = delete;
    PartsStarted& operator=(const PartsStarted&) = delete;
    void wait();

private:
    struct Started;
    std::shared_ptr<Started> started_;
};

// One piece of work run on a thread of its own while the caller goes on: a
// thread kept for such work that is idle, or a new one kept from then on.
// wait() (or the destructor) waits for it; wait() only passes on what it
// threw. Where no thread can be started, the work is done at once, in the
// caller's thread.
class WorkBeside {
public:
    explicit WorkBeside(std::function<void()> work);
    ~WorkBeside();
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;
    void wait();

private:
    struct Running;
    std::shared_ptr<Running> running_;
};

// The items [begin, end) of `part` when `count` items are split into
// `parts` parts of nearly the same size.
struct PartRange {
    std::size_t begin, end;
};
inline PartRange RangeOfPart(std::size_t part, std::size_t parts, std::size_t count) {
    return {count * part / parts, count * (part + 1) / parts};
}

}  // namespace platform
