#include "conversion/ConversionRun.h"

#include "conversion/ChunkListing.h"
#include "conversion/ExsLayout.h"
#include "conversion/InstrumentReader.h"
#include "conversion/SamplePathModes.h"
#include "conversion/SfzWriter.h"
#include "model/FileProbe.h"
#include "model/SampleLocator.h"
#include "platform/FileItem.h"
#include "platform/Memory.h"
#include "platform/Text.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace conversion {

namespace {

// Threads that look for sample files at once, at most.
constexpr unsigned kSearchThreads = 4;

using Outcome = ConversionResult::Outcome;

// The exit for data that is no instrument, and for a run that failed: empty
// views and text, the copy option disabled and unticked.
void endWithoutInstrument(ConversionResult& r, Outcome outcome) {
    r.outcome = outcome;
    r.listingLines.clear();
    r.sfzText.clear();
    r.copyList.clear();
    r.copyOptionEnabled = false;
    r.copyOptionTicked = false;
    r.copyOptionCaption = kCopyCaption;
    r.loopTuneWarning = false;
    r.surveyWritten = false;
}

// Runs a piece of work on a thread of its own while the caller goes on;
// wait() waits for it and passes on what it threw. Where no thread can be
// started, the work is done at once, in the caller's thread.
class WorkBeside {
public:
    explicit WorkBeside(std::function<void()> work) : work_(std::move(work)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            run();
        }
    }
    ~WorkBeside() {
        if (thread_.joinable()) thread_.join();
    }
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    void wait() {
        if (thread_.joinable()) thread_.join();
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void run() {
        try {
            work_();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    std::function<void()> work_;
    std::exception_ptr error_;
    std::thread thread_;
};

void convert(ConversionResult& r, const platform::FileItem& instrument, std::string_view bytes,
             const ConversionOptions& options, const ConversionHooks& hooks) {
    // The records come first, so the search for the sample files can go on
    // beside the listing and the text. Whether the data are an instrument at
    // all is told by the listing: what the reader threw counts only then.
    model::Instrument inst;
    std::exception_ptr readFailure;
    try {
        inst = ReadInstrument(bytes);
    } catch (const std::exception&) {
        readFailure = std::current_exception();
    }

    const auto folder = instrument.parent();
    const std::string folderPath = folder ? folder->nativePath() : std::string("/");
    SampleSurvey survey = SurveySampleFolders(inst.samples);

    // Groups and regions: zones without a group first, then each group in
    // index order with its zones in file order. Zones pointing at a group
    // or sample that does not exist, or at a deleted sample, are left out.
    const auto groupCount = static_cast<std::int64_t>(inst.groups.size());
    const auto sampleCount = static_cast<std::int64_t>(inst.samples.size());
    const auto written = [&](const model::EXS24Zone& z) {
        return z.GroupNumber >= -1 && z.GroupNumber < groupCount && z.SampleNumber >= 0 &&
               z.SampleNumber < sampleCount && !inst.samples[static_cast<std::size_t>(z.SampleNumber)].Deleted;
    };
    // The written zones ordered by group (slot 0: no group), each group's
    // zones in file order: a counting sort into one list of numbers.
    std::vector<std::uint32_t> firstOfGroup(inst.groups.size() + 2, 0);
    for (const auto& z : inst.zones)
        if (written(z)) ++firstOfGroup[static_cast<std::size_t>(z.GroupNumber + 2)];
    for (std::size_t k = 1; k < firstOfGroup.size(); ++k) firstOfGroup[k] += firstOfGroup[k - 1];
    std::vector<std::uint32_t> order(firstOfGroup.back());
    {
        std::vector<std::uint32_t> next(firstOfGroup.begin(), firstOfGroup.end() - 1);
        for (std::size_t i = 0; i < inst.zones.size(); ++i)
            if (written(inst.zones[i]))
                order[next[static_cast<std::size_t>(inst.zones[i].GroupNumber + 1)]++] = static_cast<std::uint32_t>(i);
    }

    // The file system's part, beside the listing and the text: the samples
    // are counted where the mode looks, then each sample is searched for
    // once, when its first region comes, and its answer holds for all its
    // regions. Only the samples' paths change meanwhile; the text needs
    // their names and lengths.
    constexpr std::uint8_t kNotYet = 0, kMissing = 1, kFound = 2;
    std::vector<std::uint8_t> located(inst.samples.size(), kNotYet);
    WorkBeside search([&] {
        if (readFailure) return;
        // The questions known beforehand are asked on a few threads at once.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kSearchThreads);
        model::FileProbe probe;
        CountSamples(survey, inst.samples, folderPath, options, probe, threads);
        // Where each sample's regions find it when it has not moved.
        std::vector<std::string> recorded;
        std::vector<bool> seen(inst.samples.size());
        for (const std::uint32_t z : order) {
            const auto number = static_cast<std::size_t>(inst.zones[z].SampleNumber);
            if (seen[number]) continue;
            seen[number] = true;
            const auto& sample = inst.samples[number];
            if (sample.SampleName.empty()) continue;
            recorded.push_back(sample.SamplePath);
            if (recorded.back().empty() || recorded.back().back() != '/') recorded.back() += '/';
            recorded.back() += sample.SampleName;
        }
        probe.askAll(recorded, threads);
        for (const std::uint32_t z : order) {
            const auto number = static_cast<std::size_t>(inst.zones[z].SampleNumber);
            if (located[number] != kNotYet) continue;
            auto& sample = inst.samples[number];
            sample.CorrectSamplePath(instrument, probe);
            located[number] = sample.IfFileExists(probe) ? kFound : kMissing;
        }
    });

    std::string listing = LiesEXSEin(bytes);
    if (listing.empty()) {
        endWithoutInstrument(r, Outcome::NotAnInstrument);
        return;
    }
    r.listingLines = TextLines(std::move(listing), platform::kLineEnding);
    if (hooks.listingReady) hooks.listingReady(r.listingLines);
    r.exportIsDefault = true;
    if (readFailure) std::rethrow_exception(readFailure);

    // SFZ header and the loop-tune warning.
    std::string& sfz = r.sfzText;
    sfz.reserve(256 + inst.zones.size() * 160);
    platform::PreferHugePages(sfz.data(), sfz.capacity());
    WriteSfzHeader(sfz, r.fileName, options.appNameAndVersion);
    if (inst.loopTuneSeen) {
        r.loopTuneWarning = true;
        if (hooks.loopTuneWarning) hooks.loopTuneWarning();
        AppendLoopTuneComment(sfz);
    }

    // The control section.
    const std::string baseName = model::BaseName(r.fileName);
    AppendControlSection(sfz, survey, baseName, options);

    AppendKeySwitchRange(sfz, inst.groups);

    for (std::int64_t k = -1; k < groupCount; ++k) {
        const std::uint32_t from = firstOfGroup[static_cast<std::size_t>(k + 1)];
        const std::uint32_t to = firstOfGroup[static_cast<std::size_t>(k + 2)];
        if (from == to) continue;
        AppendGroupLine(sfz, k, inst.groups);
        for (std::uint32_t n = from; n < to; ++n) {
            const auto& zone = inst.zones[order[n]];
            const auto& sample = inst.samples[static_cast<std::size_t>(zone.SampleNumber)];
            AppendRegionLine(sfz, zone, sample, options.usePitchKeycenter, options.includeLoopInfo);
            if (hooks.afterEachRegion) hooks.afterEachRegion();
            sfz += platform::kLineEnding;
        }
    }
    search.wait();

    r.surveyWritten = true;
    r.fullPath = survey.fullPath;
    r.topFolder = survey.topFolder;
    r.samplesFound = survey.found;
    r.samplesMissing = survey.missing;
    r.statusText = survey.statusText();

    // The copy list: a path per written region, in region order, while no
    // region's sample is missing; at the second missing one it is emptied.
    // Regions of one sample share its path.
    std::int64_t missing = 0;
    constexpr std::uint32_t kNoPath = UINT32_MAX;
    std::vector<std::uint32_t> pathOf(inst.samples.size(), kNoPath);
    r.copyList.reserve(order.size());
    for (const std::uint32_t z : order) {
        const auto number = static_cast<std::size_t>(inst.zones[z].SampleNumber);
        if (located[number] == kFound) {
            if (missing == 0) {
                if (pathOf[number] == kNoPath) {
                    const auto& sample = inst.samples[number];
                    pathOf[number] = r.copyList.addPath(sample.SamplePath + sample.SampleName);
                }
                r.copyList.pushShared(pathOf[number]);
            }
        } else {
            ++missing;
            if (missing >= 2) r.copyList.clear();
        }
    }
    r.regionsMissing = missing;

    // The copy option.
    const bool mode1 = options.pathMode == SamplePathMode::NoPathOffset;
    r.copyOptionTicked = options.copyOptionTicked;
    if (missing > 0) {
        r.copyOptionEnabled = false;
        r.copyOptionCaption = std::string(kCopyCaption) + " (" + std::to_string(missing) + " files not found!)";
    } else {
        r.copyOptionEnabled = mode1;
        r.copyOptionCaption = kCopyCaption;
    }
    if (!r.copyOptionEnabled)
        r.copyOptionTicked = false;
    else if (mode1 && r.copyOptionTicked)
        r.statusText = "Your files will be copied to " + baseName + " Samples/";
}

}  // namespace

ConversionResult ConvertBytes(const std::string& instrumentPath, std::string_view bytes,
                              const ConversionOptions& options, const ConversionHooks& hooks) {
    ConversionResult r;
    const auto instrument = platform::FileItem::fromPath(instrumentPath);
    if (!instrument) return r;  // no current instrument: nothing changes
    r.fileName = instrument->name();
    try {
        convert(r, *instrument, bytes, options, hooks);
        if (r.outcome == Outcome::NoInstrument) r.outcome = Outcome::Converted;
    } catch (const std::bad_alloc&) {
        endWithoutInstrument(r, Outcome::Failed);
        r.failure = "out of memory";
    } catch (const std::exception& e) {
        endWithoutInstrument(r, Outcome::Failed);
        r.failure = e.what();
    }
    return r;
}

ConversionResult DoTheConversion(const std::string& instrumentPath, const ConversionOptions& options,
                                 const ConversionHooks& hooks) {
    const auto instrument = platform::FileItem::fromPath(instrumentPath);
    if (!instrument) return {};
    const auto endedEarly = [&](Outcome outcome, std::string failure) {
        ConversionResult r;
        r.fileName = instrument->name();
        endWithoutInstrument(r, outcome);
        r.failure = std::move(failure);
        return r;
    };
    std::optional<platform::FileBytes> bytes;
    try {
        bytes = instrument->readAllIf(exs::kMinimumFileSize, MayBeInstrument);
    } catch (const std::bad_alloc&) {
        return endedEarly(Outcome::Failed, "out of memory");
    } catch (const std::exception& e) {
        return endedEarly(Outcome::Failed, e.what());
    }
    if (!bytes) return endedEarly(Outcome::NotAnInstrument, {});
    return ConvertBytes(instrumentPath, bytes->view(), options, hooks);
}

}  // namespace conversion
