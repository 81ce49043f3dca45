#include "conversion/ConversionRun.h"

#include "conversion/ChunkChain.h"
#include "conversion/ChunkListing.h"
#include "conversion/ExsLayout.h"
#include "conversion/InstrumentReader.h"
#include "conversion/SamplePathModes.h"
#include "conversion/SfzWriter.h"
#include "model/FileProbe.h"
#include "model/SampleLocator.h"
#include "platform/ByteBuffer.h"
#include "platform/Failure.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace conversion {

namespace {

using Outcome = ConversionResult::Outcome;

// Thrown by a stretch's pass when the hook answered Stop, and caught where
// the run ends, as Stopped. No std::exception, so that nothing on the way
// takes it for a failure.
struct StopAsked {};

// The pass of one stretch, given to the code that works through it: none
// without the hook.
std::function<void()> stretchPass(const ConversionHooks& hooks, Stretch stretch) {
    if (!hooks.duringStretch) return {};
    return [&hooks, stretch] {
        if (hooks.duringStretch(stretch) == HookAnswer::Stop) throw StopAsked{};
    };
}

// Stretches whose steps are zones or samples make their pass before each
// this many.
constexpr std::size_t kZonesPerPass = 4096;
constexpr std::size_t kSamplesPerPass = 256;

// The exit for data that is no instrument, and for a run that failed or
// stopped: empty views and text, the copy option disabled and unticked.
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

// The failure's outcome and text. When there is no memory for the text,
// the run failed for want of memory, told in a text that needs none.
void endWithFailure(ConversionResult& r, Outcome outcome, const char* text) noexcept {
    endWithoutInstrument(r, outcome);
    try {
        r.failure = text;
    } catch (...) {
        r.outcome = Outcome::Failed;
        r.failure = "out of memory";  // short enough to need no allocation
    }
}

// The end of a run that threw: a failure of the input or the system ends
// it as Failed, a fault of ours as InternalError, with the exception's text.
void endByFailure(ConversionResult& r, const platform::Failure& failure) noexcept {
    endWithFailure(r, failure.ours ? Outcome::InternalError : Outcome::Failed, failure.text);
}

// Runs `work`; an exception ends the run: a stop asked for by a pass as
// Stopped, the rest as endByFailure tells. True when the work ended
// without one.
template <class Work>
bool runCatching(ConversionResult& r, Work&& work) {
    bool stopped = false;
    const bool ran = platform::catchFailures(
        [&] {
            try {
                work();
            } catch (const StopAsked&) {
                stopped = true;
            }
        },
        [&r](const platform::Failure& failure) { endByFailure(r, failure); });
    if (stopped) endWithoutInstrument(r, Outcome::Stopped);
    return ran && !stopped;
}

// The regions in the order they are written: zones without a group first,
// then each group in index order with its zones in file order. A zone's
// region is written when its group and sample exist and the sample is not
// deleted.
std::vector<const model::EXS24Zone*> orderRegions(const model::Instrument& inst, const std::function<void()>& pass) {
    const auto groups = static_cast<std::int64_t>(inst.groups.size());
    std::vector<const model::EXS24Zone*> regions;
    regions.reserve(inst.zones.size());
    for (std::size_t n = 0; n < inst.zones.size(); ++n) {
        if (pass && n % kZonesPerPass == kZonesPerPass - 1) pass();
        const model::EXS24Zone& z = inst.zones[n];
        const bool written = z.GroupNumber >= -1 && z.GroupNumber < groups && z.SampleNumber >= 0 &&
                             static_cast<std::size_t>(z.SampleNumber) < inst.samples.size() &&
                             !inst.samples[static_cast<std::size_t>(z.SampleNumber)].Deleted;
        if (written) regions.push_back(&z);
    }
    std::stable_sort(regions.begin(), regions.end(), [](const model::EXS24Zone* a, const model::EXS24Zone* b) {
        return a->GroupNumber < b->GroupNumber;
    });
    return regions;
}

// Counts the samples where the mode looks for them (the survey) and finds
// each sample that a region plays: where it was recorded, else by the
// sample search, which leaves its path at the folder settled on. All the
// questions known beforehand are answered at once, a folder read once for
// many of them. Gives per sample whether its file was found.
std::vector<char> locateSamples(model::Instrument& inst, const platform::FileItem& instrument,
                                const std::vector<const model::EXS24Zone*>& regions, const ConversionOptions& options,
                                SampleSurvey& survey, const std::function<void()>& pass) {
    if (pass) pass();
    std::vector<char> played(inst.samples.size(), false);
    for (const model::EXS24Zone* z : regions) played[static_cast<std::size_t>(z->SampleNumber)] = true;
    const auto folder = instrument.parent();
    std::vector<std::string> questions;
    AddSurveyPlaces(questions, survey, inst.samples, folder ? folder->nativePath() : std::string("/"), options);
    const std::size_t surveyed = questions.size();
    // A sample's recorded place is often the place the mode looks at: it is
    // asked once.
    constexpr std::size_t kNotAsked = SIZE_MAX;
    std::vector<std::size_t> recordedAt(inst.samples.size(), kNotAsked);
    std::string place;
    for (std::size_t i = 0, surveyPlace = 0; i < inst.samples.size(); ++i) {
        if (pass && i % kSamplesPerPass == kSamplesPerPass - 1) pass();
        const auto& sample = inst.samples[i];
        const bool surveyedHere = !sample.Deleted && !sample.SampleName.empty();
        const std::size_t own = surveyedHere ? surveyPlace++ : kNotAsked;
        if (!played[i] || sample.SampleName.empty()) continue;
        const bool slash = !sample.SamplePath.empty() && sample.SamplePath.back() == '/';
        place.assign(sample.SamplePath).append(slash ? "" : "/").append(sample.SampleName);
        if (own != kNotAsked && questions[own] == place) {
            recordedAt[i] = own;
            continue;
        }
        recordedAt[i] = questions.size();
        questions.push_back(place);
    }
    model::FileProbe probe;
    const auto answers = probe.answerAll(questions);
    CountSamples(survey, inst.samples, {answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(surveyed)});

    // A sample found where it was recorded stays there (its folder ends
    // with "/"); the others are searched for.
    std::vector<char> found(inst.samples.size(), false);
    for (std::size_t i = 0; i < inst.samples.size(); ++i) {
        if (pass && i % kSamplesPerPass == kSamplesPerPass - 1) pass();
        if (!played[i]) continue;
        auto& sample = inst.samples[i];
        if (recordedAt[i] != kNotAsked) {
            const auto answer = answers[recordedAt[i]];
            if (answer.exists) {
                if (sample.SamplePath.empty() || sample.SamplePath.back() != '/') sample.SamplePath += '/';
                found[i] = true;
                continue;
            }
            probe.remember(questions[recordedAt[i]], answer);
        }
        sample.CorrectSamplePath(instrument, probe);
        found[i] = sample.IfFileExists(probe);
    }
    return found;
}

// Written one after the other, this many regions make one call of the
// afterRegions hook.
constexpr std::uint32_t kRegionsPerHookCall = 64;

// The group and region lines, and with each region the copy list: a path
// per written region, in region order, while no region's sample is missing;
// at the second missing one it is emptied. False when the afterRegions hook
// asked to stop.
bool writeRegions(std::string& sfz, const model::Instrument& inst, const std::vector<const model::EXS24Zone*>& regions,
                  const std::vector<char>& found, const ConversionOptions& options, const ConversionHooks& hooks,
                  std::vector<std::string>& copyList, std::int64_t& missing) {
    copyList.reserve(regions.size());
    std::uint32_t unreported = 0;  // regions written since the hook's last call
    for (std::size_t n = 0; n < regions.size(); ++n) {
        const model::EXS24Zone& zone = *regions[n];
        if (n == 0 || zone.GroupNumber != regions[n - 1]->GroupNumber)
            AppendGroupLine(sfz, zone.GroupNumber, inst.groups);
        const auto number = static_cast<std::size_t>(zone.SampleNumber);
        const model::EXS24Sample& sample = inst.samples[number];
        AppendRegionLine(sfz, zone, sample, options.usePitchKeycenter, options.includeLoopInfo);
        sfz += platform::kLineEnding;
        if (!found[number]) {
            if (++missing >= 2) copyList.clear();
        } else if (missing == 0) {
            copyList.push_back(platform::concat({sample.SamplePath, sample.SampleName}));
        }
        if (++unreported == kRegionsPerHookCall || n + 1 == regions.size()) {
            if (hooks.afterRegions && hooks.afterRegions(unreported) == HookAnswer::Stop) return false;
            unreported = 0;
        }
    }
    return true;
}

// The copy option after the run, and the copy-folder note of mode 1.
void setCopyOption(ConversionResult& r, const ConversionOptions& options) {
    const bool mode1 = options.pathMode == SamplePathMode::NoPathOffset;
    r.copyOptionTicked = options.copyOptionTicked;
    if (r.regionsMissing > 0) {
        r.copyOptionEnabled = false;
        r.copyOptionCaption =
            std::string(kCopyCaption) + " (" + std::to_string(r.regionsMissing) + " files not found!)";
    } else {
        r.copyOptionEnabled = mode1;
        r.copyOptionCaption = kCopyCaption;
    }
    if (!r.copyOptionEnabled)
        r.copyOptionTicked = false;
    else if (mode1 && r.copyOptionTicked)
        r.statusText = "Your files will be copied to " + model::SamplesFolderName(model::BaseName(r.fileName)) + "/";
}

// Bytes that most region lines stay within.
constexpr std::size_t kUsualRegionLine = 160;

void convert(ConversionResult& r, const platform::FileItem& instrument, std::string_view bytes,
             const ConversionOptions& options, const ConversionHooks& hooks) {
    // The listing, which also tells whether the data are an instrument. The
    // walk makes its passes too: data that are no instrument may hold a
    // long chain all the same.
    const std::function<void()> listingPass = stretchPass(hooks, Stretch::Listing);
    const ChunkChain chain = WalkChunks(bytes, listingPass);
    r.listingLines = ListingLines(bytes, chain, listingPass);
    if (r.listingLines.empty()) {
        endWithoutInstrument(r, Outcome::NotAnInstrument);
        return;
    }
    if (hooks.listingReady) hooks.listingReady(r.listingLines);
    r.exportIsDefault = true;

    // The records, and the regions they make.
    const std::function<void()> recordsPass = stretchPass(hooks, Stretch::Records);
    model::Instrument inst = ReadInstrument(bytes, chain, recordsPass);
    const std::vector<const model::EXS24Zone*> regions = orderRegions(inst, recordsPass);

    // The SFZ header, then the loop-tune warning.
    std::string sfz;
    sfz.reserve(256 + regions.size() * kUsualRegionLine);
    WriteSfzHeader(sfz, r.fileName, options.appNameAndVersion);
    if (inst.loopTuneSeen) {
        r.loopTuneWarning = true;
        if (hooks.loopTuneWarning) hooks.loopTuneWarning();
        AppendLoopTuneComment(sfz);
    }

    // The sample folders and counts, and the control section.
    SampleSurvey survey = SurveySampleFolders(inst.samples);
    const std::vector<char> found =
        locateSamples(inst, instrument, regions, options, survey, stretchPass(hooks, Stretch::SampleSearch));
    if (hooks.surveyReady) hooks.surveyReady(survey);
    platform::faultPoint("survey shown");
    AppendControlSection(sfz, survey, model::BaseName(r.fileName), options);

    AppendKeySwitchRange(sfz, inst.groups);
    std::vector<std::string> copyList;
    std::int64_t regionsMissing = 0;
    if (!writeRegions(sfz, inst, regions, found, options, hooks, copyList, regionsMissing)) {
        endWithoutInstrument(r, Outcome::Stopped);
        return;
    }

    // The run's results, once it has come to its end.
    r.sfzText = std::move(sfz);
    r.copyList = std::move(copyList);
    r.regionsMissing = regionsMissing;
    r.surveyWritten = true;
    r.fullPath = survey.fullPath;
    r.topFolder = survey.topFolder;
    r.samplesFound = survey.found;
    r.samplesMissing = survey.missing;
    r.statusText = survey.statusText();
    setCopyOption(r, options);
}

// The opening and end that both entries share: `work` runs on the
// instrument at `instrumentPath` with the result holding its file name,
// every failure caught into the result; without a current instrument
// nothing runs and nothing changes. A run that ends on no other outcome
// converted.
template <class Work>
ConversionResult runOnInstrument(const std::string& instrumentPath, Work&& work) {
    ConversionResult r;
    runCatching(r, [&] {
        const auto instrument = platform::FileItem::fromPath(instrumentPath);
        if (!instrument) return;  // no current instrument: nothing changes
        r.fileName = instrument->name();
        work(r, *instrument);
        if (r.outcome == Outcome::NoInstrument) r.outcome = Outcome::Converted;
    });
    return r;
}

}  // namespace

ConversionResult ConvertBytes(const std::string& instrumentPath, std::string_view bytes,
                              const ConversionOptions& options,
                              const ConversionHooks& hooks) noexcept(!platform::kFaultsEscape) {
    return runOnInstrument(instrumentPath, [&](ConversionResult& r, const platform::FileItem& instrument) {
        convert(r, instrument, bytes, options, hooks);
    });
}

ConversionResult DoTheConversion(const std::string& instrumentPath, const ConversionOptions& options,
                                 const ConversionHooks& hooks) noexcept(!platform::kFaultsEscape) {
    return runOnInstrument(instrumentPath, [&](ConversionResult& r, const platform::FileItem& instrument) {
        platform::BirthIdentity folder;
        platform::ReadRights rights;
        const std::optional<std::string> bytes = instrument.readAllIf(exs::kMinimumFileSize, MayBeInstrument, &folder,
                                                                      stretchPass(hooks, Stretch::Reading), &rights);
        if (!bytes) {
            endWithoutInstrument(r, Outcome::NotAnInstrument);
            return;
        }
        r.instrumentFolder = folder;
        r.instrumentRights = rights;
        convert(r, instrument, *bytes, options, hooks);
    });
}

const char* nameOf(ConversionResult::Outcome outcome) {
    switch (outcome) {
    case Outcome::NoInstrument: return "NoInstrument";
    case Outcome::NotAnInstrument: return "NotAnInstrument";
    case Outcome::Failed: return "Failed";
    case Outcome::Stopped: return "Stopped";
    case Outcome::InternalError: return "InternalError";
    case Outcome::Converted: return "Converted";
    }
    return "?";
}

std::string ConversionResult::failureText() const {
    return failure.empty() ? nameOf(outcome) : std::string(nameOf(outcome)) + ": " + failure;
}

}  // namespace conversion
