#pragma once
// A conversion that runs on a thread kept for conversions while the caller
// goes on with other work (a window brings up its busy state meanwhile).
// What the run tells its caller on the way (the listing, the loop-tune
// warning, the regions written) reaches the caller in its own thread while
// it waits for the end.

#include "conversion/ConversionRun.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {
class WorkBeside;
}

namespace conversion {

class ConversionStarted {
public:
    // Starts converting the instrument at `instrumentPath` with `options`.
    // Where no thread can be started, the run is made at once, in the
    // caller's thread, and finish() tells what it had to tell.
    ConversionStarted(std::string instrumentPath, ConversionOptions options);
    // Waits for the run to end when finish() has not; its result is dropped.
    ~ConversionStarted();
    ConversionStarted(const ConversionStarted&) = delete;
    ConversionStarted& operator=(const ConversionStarted&) = delete;

    // Waits for the end of the run and returns its result. Meanwhile, in the
    // caller's thread and in this order: `listingReady` once the listing is
    // made, `loopTuneWarning` once the run comes to it, and `afterRegions`
    // with the number of regions written since its last call, once per
    // `interval` while the run goes on and once at the end (`afterEachRegion`
    // as many times, when `afterRegions` is not set). A hook that throws ends
    // the wait with its exception; the run ends on its own all the same.
    // Called once.
    ConversionResult finish(const ConversionHooks& hooks, std::chrono::milliseconds interval);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<platform::WorkBeside> beside_;
};

}  // namespace conversion
