#include "platform/Parts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

std::size_t Cores() {
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

namespace {

// The parts of one call of RunInParts. Whoever runs a part takes the next
// one nobody has taken; the call ends once every part has ended.
struct Batch {
    const std::function<void(std::size_t)>* work;
    std::size_t parts;
    std::vector<std::exception_ptr> errors;
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> left;

    Batch(const std::function<void(std::size_t)>& w, std::size_t n) : work(&w), parts(n), errors(n), left(n) {}

    // Runs parts until none is left to take.
    void runParts() {
        for (std::size_t part; (part = next.fetch_add(1)) < parts;) {
            try {
                (*work)(part);
            } catch (...) {
                errors[part] = std::current_exception();
            }
            if (left.fetch_sub(1) == 1) left.notify_all();
        }
    }
};

// Threads kept for the whole run of the program, one fewer than the cores
// (the caller's thread is the other), started as they are first needed. A
// call hands them its batch and runs parts itself too, so it never waits
// for a part that no thread has taken, even when they are busy.
class Workers {
public:
    static Workers& shared() {
        static Workers workers;
        return workers;
    }

    // Asks up to `helpers` threads to join the batch; fewer where no more
    // threads can be started.
    void offer(const std::shared_ptr<Batch>& batch, std::size_t helpers) {
        std::lock_guard lock(mutex_);
        const std::size_t most = Cores() - 1;
        while (threads_.size() < std::min(helpers, most)) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        for (std::size_t i = 0; i < std::min(helpers, threads_.size()); ++i) offered_.push_back(batch);
        wake_.notify_all();
    }

    ~Workers() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    Workers() = default;

    void serve() {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return ending_ || !offered_.empty(); });
                if (offered_.empty()) return;
                batch = std::move(offered_.front());
                offered_.pop_front();
            }
            batch->runParts();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> offered_;
    std::vector<std::thread> threads_;
    bool ending_ = false;
};

}  // namespace

std::size_t PartsFor(std::size_t count, std::size_t perPart, std::size_t most) {
    const std::size_t cores = Cores();
    return std::max<std::size_t>(1, std::min({most, cores, count / std::max<std::size_t>(1, perPart)}));
}

namespace {

// Hands the batch to the kept threads as far as that goes: where it fails
// part way (no memory for the queue), the caller still runs every part
// nobody has taken and waits for the others before the work goes away.
void offerToWorkers(const std::shared_ptr<Batch>& batch, std::size_t helpers) {
    try {
        Workers::shared().offer(batch, helpers);
    } catch (...) {
    }
}

// Waits for every part of the batch, running those nobody has taken; then
// throws what the lowest part that failed threw.
void finish(Batch& batch) {
    batch.runParts();
    for (std::size_t left; (left = batch.left.load()) != 0;) batch.left.wait(left);
    for (const auto& error : batch.errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace

void RunInParts(std::size_t parts, const std::function<void(std::size_t part)>& work) {
    if (parts == 0) return;
    const auto batch = std::make_shared<Batch>(work, parts);
    if (parts > 1) offerToWorkers(batch, parts - 1);
    finish(*batch);
}

struct PartsStarted::Started {
    std::function<void(std::size_t)> work;
    std::shared_ptr<Batch> batch;
    bool waited = false;
};

PartsStarted::PartsStarted(std::size_t parts, std::function<void(std::size_t part)> work)
    : started_(std::make_shared<Started>()) {
    started_->work = std::move(work);
    started_->batch = std::make_shared<Batch>(started_->work, parts);
    if (parts > 0) offerToWorkers(started_->batch, parts);
}

PartsStarted::~PartsStarted() {
    if (started_->waited) return;
    try {
        finish(*started_->batch);
    } catch (...) {
        // Only wait() passes failures on.
    }
}

void PartsStarted::wait() {
    started_->waited = true;
    finish(*started_->batch);
}

namespace {

// Threads kept for work beside the caller's, each running one piece of
// work at a time; a new one is started when none is idle.
class BesideThreads {
public:
    static BesideThreads& shared() {
        static BesideThreads threads;
        return threads;
    }

    // False where no thread is idle and none can be started.
    bool run(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        if (idle_ == 0) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                return false;
            }
            ++idle_;
        }
        jobs_.push_back(std::move(job));
        --idle_;
        wake_.notify_one();
        return true;
    }

    ~BesideThreads() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    BesideThreads() = default;

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;  // threads without a job, less the jobs queued
    bool ending_ = false;
};

}  // namespace

struct WorkBeside::Running {
    std::function<void()> work;
    std::exception_ptr error;
    std::atomic<bool> done = false;

    void run() {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        done.notify_all();
    }

    void waitForEnd() const {
        while (!done.load(std::memory_order_acquire)) done.wait(false, std::memory_order_acquire);
    }
};

WorkBeside::WorkBeside(std::function<void()> work) : running_(std::make_shared<Running>()) {
    running_->work = std::move(work);
    bool started = false;
    try {
        started = BesideThreads::shared().run([running = running_] { running->run(); });
    } catch (...) {
        // No memory to hand the work over: it is done here.
    }
    if (!started) running_->run();
}

WorkBeside::~WorkBeside() { running_->waitForEnd(); }

void WorkBeside::wait() {
    running_->waitForEnd();
    if (running_->error) std::rethrow_exception(std::exchange(running_->error, nullptr));
}

}  // namespace platform
