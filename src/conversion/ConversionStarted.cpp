#include "conversion/ConversionStarted.h"

#include "platform/Parts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace conversion {

struct ConversionStarted::Shared {
    Shared(std::string p, ConversionOptions o) : path(std::move(p)), options(std::move(o)) {}

    const std::string path;
    const ConversionOptions options;

    std::atomic<std::uint64_t> regions = 0;  // written so far
    // Grows with each change below. The caller watches it while the run
    // counts its regions: the two lie apart, so the count does not disturb it.
    alignas(64) std::atomic<unsigned> news = 0;
    alignas(64) std::mutex mutex;
    std::condition_variable changed;
    // Below: written by the run under the mutex, read by finish().
    std::optional<TextLines> listing;
    bool loopTuneWarning = false;
    bool ended = false;
    ConversionResult result;
    std::exception_ptr error;

    // The run itself: what it has to tell is kept for finish().
    void run() {
        ConversionHooks hooks;
        hooks.listingReady = [this](const TextLines& lines) {
            std::lock_guard lock(mutex);
            listing = lines;  // shares the lines: nothing is copied
            tell();
        };
        hooks.loopTuneWarning = [this] {
            std::lock_guard lock(mutex);
            loopTuneWarning = true;
            tell();
        };
        hooks.afterRegions = [this](std::uint32_t written) { regions.fetch_add(written, std::memory_order_relaxed); };
        ConversionResult r;
        std::exception_ptr failure;
        try {
            r = DoTheConversion(path, options, hooks);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        result = std::move(r);
        error = failure;
        ended = true;
        tell();
    }

    // Under the mutex: tells finish() that there is news.
    void tell() {
        news.fetch_add(1, std::memory_order_release);
        changed.notify_all();
    }
};

namespace {

// How long finish() looks out for the run's news before it sleeps.
constexpr std::chrono::milliseconds kLookOutAtMost{4};

}  // namespace

// The run goes to a thread kept for work beside the caller's; where none can
// be started it is made at once, and finish() tells what it had to tell.
ConversionStarted::ConversionStarted(std::string instrumentPath, ConversionOptions options)
    : shared_(std::make_shared<Shared>(std::move(instrumentPath), std::move(options))),
      beside_(std::make_unique<platform::WorkBeside>([shared = shared_] { shared->run(); })) {}

// The kept thread's work ends with the run: waiting for it waits for the run.
ConversionStarted::~ConversionStarted() = default;

ConversionResult ConversionStarted::finish(const ConversionHooks& hooks, std::chrono::milliseconds interval) {
    Shared& s = *shared_;
    std::uint64_t reported = 0;
    const auto reportRegions = [&] {
        const std::uint64_t written = s.regions.load(std::memory_order_relaxed);
        for (std::uint64_t left = written - reported; left > 0;) {
            const auto now = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, UINT32_MAX));
            left -= now;
            reported += now;
            if (hooks.afterRegions)
                hooks.afterRegions(now);
            else if (hooks.afterEachRegion)
                for (std::uint32_t i = 0; i < now; ++i) hooks.afterEachRegion();
        }
    };
    bool listingTold = false, warningTold = false;
    const auto news = [&] { return s.ended || (!listingTold && s.listing) || (!warningTold && s.loopTuneWarning); };
    const auto start = std::chrono::steady_clock::now();
    auto nextReport = start + interval;
    // A short run ends soon: for a while the caller looks out for its news
    // instead of sleeping, as being woken from sleep would make it late by
    // far more than the looking costs.
    const auto lookOutUntil = start + std::min(interval, kLookOutAtMost);
    std::unique_lock lock(s.mutex);
    for (;;) {
        // The run tells the listing before the warning, and both before it ends.
        if (!listingTold && s.listing) {
            listingTold = true;
            const TextLines lines = *s.listing;
            lock.unlock();
            if (hooks.listingReady) hooks.listingReady(lines);
            lock.lock();
            continue;
        }
        if (!warningTold && s.loopTuneWarning) {
            warningTold = true;
            lock.unlock();
            if (hooks.loopTuneWarning) hooks.loopTuneWarning();
            lock.lock();
            continue;
        }
        if (s.ended) break;
        if (std::chrono::steady_clock::now() < lookOutUntil) {
            const unsigned seen = s.news.load(std::memory_order_relaxed);
            lock.unlock();
            while (s.news.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < lookOutUntil)
                std::this_thread::yield();
            lock.lock();
            continue;
        }
        if (!s.changed.wait_until(lock, nextReport, news)) {
            lock.unlock();
            reportRegions();
            lock.lock();
            nextReport = std::chrono::steady_clock::now() + interval;
        }
    }
    lock.unlock();
    reportRegions();
    if (s.error) std::rethrow_exception(s.error);
    return std::move(s.result);
}

}  // namespace conversion
