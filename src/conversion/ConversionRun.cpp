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
#include <atomic>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace conversion {

namespace {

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

// A zone's region is written when its group and sample exist and the
// sample is not deleted.
bool regionWritten(const model::Instrument& inst, const ZoneChunk& z) {
    return z.group >= -1 && z.group < static_cast<std::int64_t>(inst.groups.size()) && z.sample >= 0 &&
           z.sample < static_cast<std::int64_t>(inst.samples.size()) &&
           !inst.samples[static_cast<std::size_t>(z.sample)].Deleted;
}

// The regions in the order they are written: zones without a group first,
// then each group in index order with its zones in file order.
struct RegionOrder {
    std::vector<std::uint32_t> firstOfGroup;  // per group slot (0: no group), where its regions begin; then the end
    std::vector<std::uint32_t> zone;          // per region: its zone's number
    std::vector<std::uint32_t> sample;        // per region: its sample's number
    std::vector<bool> sampleUsed;             // per sample: whether a region plays it
};

RegionOrder orderRegions(const model::Instrument& inst, const std::vector<ZoneChunk>& zones) {
    // A counting sort of the written zones by group slot.
    RegionOrder o;
    o.firstOfGroup.assign(inst.groups.size() + 2, 0);
    o.sampleUsed.assign(inst.samples.size(), false);
    for (const auto& z : zones)
        if (regionWritten(inst, z)) {
            ++o.firstOfGroup[static_cast<std::size_t>(z.group + 2)];
            o.sampleUsed[static_cast<std::size_t>(z.sample)] = true;
        }
    for (std::size_t k = 1; k < o.firstOfGroup.size(); ++k) o.firstOfGroup[k] += o.firstOfGroup[k - 1];
    o.zone.resize(o.firstOfGroup.back());
    o.sample.resize(o.firstOfGroup.back());
    std::vector<std::uint32_t> next(o.firstOfGroup.begin(), o.firstOfGroup.end() - 1);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const auto& z = zones[i];
        if (!regionWritten(inst, z)) continue;
        const std::uint32_t n = next[static_cast<std::size_t>(z.group + 1)]++;
        o.zone[n] = static_cast<std::uint32_t>(i);
        o.sample[n] = static_cast<std::uint32_t>(z.sample);
    }
    return o;
}

// Appends regions [from, to) of the written order, each followed by the
// line ending; a group's line goes before its first region. `afterEach`,
// when set, is called after each region's line.
void appendRegions(std::string& sfz, std::string_view bytes, const IndexedInstrument& indexed, const RegionOrder& order,
                   const ConversionOptions& options, std::uint32_t from, std::uint32_t to,
                   const std::function<void()>* afterEach) {
    if (from >= to) return;
    const auto& first = order.firstOfGroup;
    const auto& inst = indexed.records;
    // The group slot that holds `from`: the last one that begins at or before it.
    auto slot = static_cast<std::size_t>(std::upper_bound(first.begin(), first.end() - 1, from) - first.begin()) - 1;
    for (std::uint32_t n = from; n < to; ++n) {
        while (first[slot + 1] <= n) ++slot;
        if (n == first[slot]) AppendGroupLine(sfz, static_cast<std::int64_t>(slot) - 1, inst.groups);
        const model::EXS24Zone zone = ReadZone(bytes, indexed.littleEndian, indexed.zones[order.zone[n]].start);
        AppendRegionLine(sfz, zone, inst.samples[order.sample[n]], options.usePitchKeycenter, options.includeLoopInfo);
        if (afterEach && *afterEach) (*afterEach)();
        sfz += platform::kLineEnding;
    }
}

// From this many regions on, the regions are formatted by several threads.
constexpr std::size_t kRegionsInParallelFrom = 200000;
constexpr std::uint32_t kRegionsPerBlock = 2048;
constexpr unsigned kMostThreads = 8;
constexpr std::uint32_t kSlotsPerThread = 4;

// The regions of a large instrument, formatted in blocks of kRegionsPerBlock
// by helper threads into a ring of buffers, ahead of the caller's thread,
// which appends the blocks to the text in order and calls the hook for each
// of their regions. Where no helper is running, the caller formats the
// blocks itself. A helper waits for a buffer only while the caller has yet
// to append the block that was in it before.
class ParallelRegions {
public:
    ParallelRegions(std::string_view bytes, const IndexedInstrument& indexed, const RegionOrder& order,
                    const ConversionOptions& options)
        : bytes_(bytes),
          indexed_(indexed),
          order_(order),
          options_(options),
          regions_(static_cast<std::uint32_t>(order.zone.size())),
          blocks_((regions_ + kRegionsPerBlock - 1) / kRegionsPerBlock),
          slots_(kSlotsPerThread * kMostThreads),
          slot_(slots_),
          errors_(blocks_),
          done_(std::make_unique<std::atomic<std::uint32_t>[]>(blocks_)) {}

    // Starts up to `count` helpers; fewer where no more can be started.
    void startHelpers(unsigned count, std::vector<std::jthread>& threads) {
        threads.reserve(count);
        for (unsigned i = 0; i < count && !stopped(); ++i) {
            try {
                threads.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    // The caller's part: appends every block to `sfz` in order, calling
    // `afterEach` once per region. Throws what formatting a block threw, the
    // first block's first. Whatever way it ends, the helpers stop.
    void appendInOrder(std::string& sfz, const std::function<void()>& afterEach) {
        struct StopAtEnd {
            ParallelRegions& p;
            ~StopAtEnd() { p.stop(); }
        } stopAtEnd{*this};
        for (std::uint32_t b = 0; b < blocks_; ++b) {
            while (done_[b].load(std::memory_order_acquire) == 0) {
                // A block whose buffer is free (its previous block was
                // appended) may be formatted here; else a helper has it.
                std::uint32_t next = nextBlock_.load();
                if (next < blocks_ && next < b + slots_ && nextBlock_.compare_exchange_strong(next, next + 1))
                    formatBlock(next);
                else
                    done_[b].wait(0);
            }
            if (errors_[b]) std::rethrow_exception(errors_[b]);
            sfz += slot_[b % slots_];
            appended_.store(b + 1, std::memory_order_release);
            appended_.notify_all();
            if (afterEach)
                for (std::uint32_t n = b * kRegionsPerBlock, end = std::min(regions_, n + kRegionsPerBlock); n < end;
                     ++n)
                    afterEach();
        }
    }

    // Lets every helper end without waiting for the caller.
    void stop() {
        stopped_.store(true, std::memory_order_release);
        appended_.store(UINT32_MAX, std::memory_order_release);
        appended_.notify_all();
    }

private:
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }

    void help() {
        for (;;) {
            const std::uint32_t b = nextBlock_.fetch_add(1);
            if (b >= blocks_) return;
            // The buffer is free once block b - slots_ is appended.
            for (std::uint32_t seen; b >= slots_ && (seen = appended_.load(std::memory_order_acquire)) <= b - slots_;)
                appended_.wait(seen);
            if (stopped()) return;
            formatBlock(b);
        }
    }

    void formatBlock(std::uint32_t b) {
        try {
            std::string& out = slot_[b % slots_];
            out.clear();
            appendRegions(out, bytes_, indexed_, order_, options_, b * kRegionsPerBlock,
                          std::min(regions_, (b + 1) * kRegionsPerBlock), nullptr);
        } catch (...) {
            errors_[b] = std::current_exception();
        }
        done_[b].store(1, std::memory_order_release);
        done_[b].notify_all();
    }

    std::string_view bytes_;
    const IndexedInstrument& indexed_;
    const RegionOrder& order_;
    const ConversionOptions& options_;
    const std::uint32_t regions_;
    const std::uint32_t blocks_;
    const std::uint32_t slots_;
    std::vector<std::string> slot_;  // block b is formatted into slot_[b % slots_]
    std::vector<std::exception_ptr> errors_;
    std::unique_ptr<std::atomic<std::uint32_t>[]> done_;  // per block: 1 once formatted
    std::atomic<std::uint32_t> nextBlock_ = 0;            // the first block nobody has taken
    std::atomic<std::uint32_t> appended_ = 0;             // blocks appended to the text
    std::atomic<bool> stopped_ = false;
};

void convert(ConversionResult& r, const platform::FileItem& instrument, std::string_view bytes,
             const ConversionOptions& options, const ConversionHooks& hooks) {
    // Beside the listing, a thread of its own reads the records and orders
    // the regions, then, while the text is written, searches for the sample
    // files and makes the copy list: the samples are counted where the mode
    // looks, then each sample that a region plays is searched for once, and
    // its answer holds for all its regions. Only the samples' paths change
    // during the search; the text needs their names and lengths. Whether the data are an
    // instrument at all is told by the listing: what the reader threw counts
    // only then.
    IndexedInstrument indexed;
    model::Instrument& inst = indexed.records;
    RegionOrder order;
    SampleSurvey survey;
    std::exception_ptr readFailure;
    constexpr std::uint8_t kNotSearched = 0, kMissing = 1, kFound = 2;
    std::vector<std::uint8_t> located;
    CopyList copyList;
    std::int64_t regionsMissing = 0;
    std::latch recordsRead(1);
    std::atomic<bool> noInstrument = false;
    // A large instrument's regions are formatted by helper threads as well.
    // However the run ends, they stop before they are joined.
    std::optional<ParallelRegions> parallel;
    std::vector<std::jthread> helpers;
    struct StopHelpers {
        std::optional<ParallelRegions>& p;
        ~StopHelpers() {
            if (p) p->stop();
        }
    } stopHelpers{parallel};
    WorkBeside beside([&] {
        try {
            indexed = IndexInstrument(bytes);
            survey = SurveySampleFolders(inst.samples);
            order = orderRegions(inst, indexed.zones);
            located.assign(inst.samples.size(), kNotSearched);
            if (order.zone.size() >= kRegionsInParallelFrom) parallel.emplace(bytes, indexed, order, options);
        } catch (...) {
            readFailure = std::current_exception();
        }
        recordsRead.count_down();
        if (readFailure || noInstrument) return;
        if (parallel) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            parallel->startHelpers(std::min(cores, kMostThreads) - 1, helpers);
        }

        const auto folder = instrument.parent();
        const std::string folderPath = folder ? folder->nativePath() : std::string("/");
        // All the questions known beforehand are answered at once: where the
        // mode looks for each sample, then where each sample that a region
        // plays is when it has not moved.
        model::PathTexts questions;
        {
            std::size_t texts = 0, textBytes = 0;
            const std::size_t folderBytes =
                folderPath.size() + 1 +
                std::max({survey.topFolder.size(), survey.fullPath.size(), options.freeTextFolder.size()});
            for (const auto& sample : inst.samples) {
                texts += 2;
                textBytes += folderBytes + sample.SamplePath.size() + 1 + 2 * sample.SampleName.size();
            }
            questions.reserve(texts, textBytes);
        }
        AddSurveyPlaces(questions, survey, inst.samples, folderPath, options);
        const std::size_t surveyed = questions.size();
        // A sample's recorded place is often the place the mode looks at: it
        // is asked once.
        std::vector<std::uint32_t> recordedAt(inst.samples.size(), UINT32_MAX);
        std::string place;
        for (std::size_t i = 0, surveyPlace = 0; i < inst.samples.size(); ++i) {
            const auto& sample = inst.samples[i];
            const bool surveyedHere = !sample.Deleted && !sample.SampleName.empty();
            const std::size_t own = surveyedHere ? surveyPlace++ : SIZE_MAX;
            if (!order.sampleUsed[i] || sample.SampleName.empty()) continue;
            const bool slash = !sample.SamplePath.empty() && sample.SamplePath.back() == '/';
            place.assign(sample.SamplePath).append(slash ? "" : "/").append(sample.SampleName);
            if (own != SIZE_MAX && questions[own] == place) {
                recordedAt[i] = static_cast<std::uint32_t>(own);
                continue;
            }
            recordedAt[i] = static_cast<std::uint32_t>(questions.size());
            questions.add(place);
        }
        if (noInstrument.load(std::memory_order_relaxed)) return;
        model::FileProbe probe;
        auto answers = probe.answerAll(questions);
        CountSamples(survey, inst.samples, {answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(surveyed)});
        // A sample found where it was recorded stays there (its folder ends
        // with "/"); the others are searched for.
        for (std::size_t i = 0; i < inst.samples.size(); ++i) {
            // Data that the listing took for no instrument need no search.
            if (noInstrument.load(std::memory_order_relaxed)) return;
            if (!order.sampleUsed[i]) continue;
            auto& sample = inst.samples[i];
            if (recordedAt[i] != UINT32_MAX) {
                const auto answer = answers[recordedAt[i]];
                if (answer.exists) {
                    if (sample.SamplePath.empty() || sample.SamplePath.back() != '/') sample.SamplePath += '/';
                    located[i] = kFound;
                    continue;
                }
                probe.remember(questions[recordedAt[i]], answer);
            }
            sample.CorrectSamplePath(instrument, probe);
            located[i] = sample.IfFileExists(probe) ? kFound : kMissing;
        }

        // The copy list: a path per written region, in region order, while no
        // region's sample is missing; at the second missing one it is emptied.
        // Regions of one sample share its path.
        std::int64_t& missing = regionsMissing;
        constexpr std::uint32_t kNoPath = UINT32_MAX;
        std::vector<std::uint32_t> pathOf(inst.samples.size(), kNoPath);
        copyList.reserve(order.sample.size());
        copyList.reservePaths(
            static_cast<std::size_t>(std::count(order.sampleUsed.begin(), order.sampleUsed.end(), true)));
        for (const std::uint32_t number : order.sample) {
            if (located[number] == kFound) {
                if (missing == 0) {
                    if (pathOf[number] == kNoPath) {
                        const auto& sample = inst.samples[number];
                        pathOf[number] = copyList.addPath(sample.SamplePath + sample.SampleName);
                    }
                    copyList.pushShared(pathOf[number]);
                }
            } else {
                ++missing;
                if (missing >= 2) copyList.clear();
            }
        }
    });

    r.listingLines = LiesEXSEinLines(bytes);
    if (r.listingLines.empty()) {
        noInstrument = true;
        endWithoutInstrument(r, Outcome::NotAnInstrument);
        return;
    }
    if (hooks.listingReady) hooks.listingReady(r.listingLines);
    r.exportIsDefault = true;
    recordsRead.wait();
    if (readFailure) std::rethrow_exception(readFailure);

    // SFZ header and the loop-tune warning.
    std::string& sfz = r.sfzText;
    sfz.reserve(256 + indexed.zones.size() * 160);
    platform::PreferHugePages(sfz.data(), sfz.capacity());
    WriteSfzHeader(sfz, r.fileName, options.appNameAndVersion);
    if (inst.loopTuneSeen) {
        r.loopTuneWarning = true;
        if (hooks.loopTuneWarning) hooks.loopTuneWarning();
        AppendLoopTuneComment(sfz);
    }

    // The control section, the key-switch range, groups and regions.
    const std::string baseName = model::BaseName(r.fileName);
    AppendControlSection(sfz, survey, baseName, options);
    AppendKeySwitchRange(sfz, inst.groups);
    if (parallel)
        parallel->appendInOrder(sfz, hooks.afterEachRegion);
    else
        appendRegions(sfz, bytes, indexed, order, options, 0, static_cast<std::uint32_t>(order.zone.size()),
                      &hooks.afterEachRegion);
    beside.wait();

    r.copyList = std::move(copyList);
    r.regionsMissing = regionsMissing;
    r.surveyWritten = true;
    r.fullPath = survey.fullPath;
    r.topFolder = survey.topFolder;
    r.samplesFound = survey.found;
    r.samplesMissing = survey.missing;
    r.statusText = survey.statusText();

    // The copy option.
    const bool mode1 = options.pathMode == SamplePathMode::NoPathOffset;
    r.copyOptionTicked = options.copyOptionTicked;
    if (regionsMissing > 0) {
        r.copyOptionEnabled = false;
        r.copyOptionCaption = std::string(kCopyCaption) + " (" + std::to_string(regionsMissing) + " files not found!)";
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
