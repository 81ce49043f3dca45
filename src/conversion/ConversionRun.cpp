#include "conversion/ConversionRun.h"

#include "conversion/ChunkChain.h"
#include "conversion/ChunkListing.h"
#include "conversion/ExsLayout.h"
#include "conversion/InstrumentReader.h"
#include "conversion/SamplePathModes.h"
#include "conversion/SfzWriter.h"
#include "model/FileProbe.h"
#include "model/SampleLocator.h"
#include "platform/FileItem.h"
#include "platform/Text.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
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

// One walk of the chunk chain, then one pass over its chunks that lists each
// one and reads its record. False when the data are no instrument. What the
// reader throws counts only for an instrument and only once the listing is
// whole: it is kept in `readFailure` and the pass lists the rest.
bool listAndRead(std::string_view bytes, TextLines& listingLines, IndexedInstrument& indexed,
                 std::exception_ptr& readFailure) {
    const ChunkChain chain = WalkChunks(bytes);
    ChunkListing listing(bytes, chain);
    if (!listing.isInstrument()) return false;
    std::optional<RecordReader> reader;
    try {
        reader.emplace(bytes, chain);
    } catch (const platform::ReadOutsideData&) {
        readFailure = std::current_exception();
    }
    for (std::size_t i = 0; i < chain.starts.size(); ++i) {
        if (i > 0) listing.add(i);
        if (readFailure) continue;
        try {
            reader->read(i);
        } catch (const platform::ReadOutsideData&) {
            readFailure = std::current_exception();
        }
    }
    listingLines = std::move(listing).lines();
    if (!readFailure) indexed = std::move(*reader).finish();
    return true;
}

// The regions in the order they are written: zones without a group first,
// then each group in index order with its zones in file order. A zone's
// region is written when its group and sample exist and the sample is not
// deleted.
struct RegionOrder {
    std::vector<ZoneChunk> zones;            // the written regions' zones, in region order
    std::vector<std::uint32_t> firstOfSlot;  // per group slot (0: no group), where its regions begin; then the end
    std::vector<std::uint32_t> sampleUses;   // per sample: how many regions play it
};

RegionOrder orderRegions(const IndexedInstrument& indexed) {
    const model::Instrument& inst = indexed.records;
    const auto groups = static_cast<std::int64_t>(inst.groups.size());
    const std::size_t slots = inst.groups.size() + 1;
    const auto written = [&](const ZoneChunk& z) {
        return z.group >= -1 && z.group < groups && z.sample >= 0 &&
               static_cast<std::size_t>(z.sample) < inst.samples.size() &&
               !inst.samples[static_cast<std::size_t>(z.sample)].Deleted;
    };
    // A counting sort by group slot: each slot's count, where each slot
    // begins, then each zone to the next place of its slot.
    RegionOrder o;
    o.sampleUses.assign(inst.samples.size(), 0);
    o.firstOfSlot.assign(slots + 1, 0);
    for (const ZoneChunk& z : indexed.zones) {
        if (!written(z)) continue;
        ++o.firstOfSlot[static_cast<std::size_t>(z.group + 1) + 1];
        ++o.sampleUses[static_cast<std::size_t>(z.sample)];
    }
    for (std::size_t slot = 1; slot <= slots; ++slot) o.firstOfSlot[slot] += o.firstOfSlot[slot - 1];
    std::vector<std::uint32_t> next(o.firstOfSlot.begin(), o.firstOfSlot.end() - 1);
    o.zones.resize(o.firstOfSlot.back());
    for (const ZoneChunk& z : indexed.zones)
        if (written(z)) o.zones[next[static_cast<std::size_t>(z.group + 1)]++] = z;
    return o;
}

// Counts the samples where the mode looks for them (the survey) and finds
// each sample that a region plays: where it was recorded, else by the
// sample search, which leaves its path at the folder settled on. All the
// questions known beforehand are answered at once, a folder read once for
// many of them. Gives per sample whether its file was found.
std::vector<char> locateSamples(model::Instrument& inst, const platform::FileItem& instrument,
                                const std::vector<std::uint32_t>& sampleUses, const ConversionOptions& options,
                                SampleSurvey& survey) {
    const auto folder = instrument.parent();
    model::PathTexts questions;
    AddSurveyPlaces(questions, survey, inst.samples, folder ? folder->nativePath() : std::string("/"), options);
    const std::size_t surveyed = questions.size();
    // A sample's recorded place is often the place the mode looks at: it is
    // asked once.
    constexpr std::size_t kNotAsked = SIZE_MAX;
    std::vector<std::size_t> recordedAt(inst.samples.size(), kNotAsked);
    std::string place;
    for (std::size_t i = 0, surveyPlace = 0; i < inst.samples.size(); ++i) {
        const auto& sample = inst.samples[i];
        const bool surveyedHere = !sample.Deleted && !sample.SampleName.empty();
        const std::size_t own = surveyedHere ? surveyPlace++ : kNotAsked;
        if (sampleUses[i] == 0 || sample.SampleName.empty()) continue;
        const bool slash = !sample.SamplePath.empty() && sample.SamplePath.back() == '/';
        place.assign(sample.SamplePath).append(slash ? "" : "/").append(sample.SampleName);
        if (own != kNotAsked && questions[own] == place) {
            recordedAt[i] = own;
            continue;
        }
        recordedAt[i] = questions.size();
        questions.add(place);
    }
    model::FileProbe probe;
    const auto answers = probe.answerAll(questions);
    CountSamples(survey, inst.samples, {answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(surveyed)});

    // A sample found where it was recorded stays there (its folder ends
    // with "/"); the others are searched for.
    std::vector<char> found(inst.samples.size(), false);
    for (std::size_t i = 0; i < inst.samples.size(); ++i) {
        if (sampleUses[i] == 0) continue;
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
// at the second missing one it is emptied. Regions of one sample share its
// path.
void writeRegions(std::string& sfz, std::string_view bytes, const IndexedInstrument& indexed, const RegionOrder& order,
                  const std::vector<char>& found, const ConversionOptions& options, const ConversionHooks& hooks,
                  CopyList& copyList, std::int64_t& missing) {
    const model::Instrument& inst = indexed.records;
    constexpr std::uint32_t kNoPath = UINT32_MAX;
    std::vector<std::uint32_t> pathOf(inst.samples.size(), kNoPath);
    copyList.reserve(order.zones.size());
    std::uint32_t unreported = 0;  // regions written since the hook's last call
    const auto report = [&] {
        if (hooks.afterRegions)
            hooks.afterRegions(unreported);
        else if (hooks.afterEachRegion)
            for (std::uint32_t k = 0; k < unreported; ++k) hooks.afterEachRegion();
        unreported = 0;
    };
    for (std::size_t slot = 0; slot + 1 < order.firstOfSlot.size(); ++slot) {
        const std::uint32_t first = order.firstOfSlot[slot], end = order.firstOfSlot[slot + 1];
        if (first < end) AppendGroupLine(sfz, static_cast<std::int64_t>(slot) - 1, inst.groups);
        for (std::uint32_t n = first; n < end; ++n) {
            const ZoneChunk& chunk = order.zones[n];
            const auto number = static_cast<std::size_t>(chunk.sample);
            const model::EXS24Sample& sample = inst.samples[number];
            AppendRegionLine(sfz, ReadZoneWithoutName(bytes, indexed.littleEndian, chunk.start), sample,
                             options.usePitchKeycenter, options.includeLoopInfo);
            sfz += platform::kLineEnding;
            if (!found[number]) {
                if (++missing >= 2) copyList.clear();
            } else if (missing == 0) {
                if (pathOf[number] == kNoPath) pathOf[number] = copyList.addPath(sample.SamplePath, sample.SampleName);
                copyList.pushShared(pathOf[number]);
            }
            if (++unreported == kRegionsPerHookCall) report();
        }
    }
    if (unreported > 0) report();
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
        r.statusText = "Your files will be copied to " + model::BaseName(r.fileName) + " Samples/";
}

// Bytes that most region lines stay within.
constexpr std::size_t kUsualRegionLine = 160;

void convert(ConversionResult& r, const platform::FileItem& instrument, std::string_view bytes,
             const ConversionOptions& options, const ConversionHooks& hooks) {
    // The listing and the records.
    IndexedInstrument indexed;
    std::exception_ptr readFailure;
    if (!listAndRead(bytes, r.listingLines, indexed, readFailure)) {
        endWithoutInstrument(r, Outcome::NotAnInstrument);
        return;
    }
    if (hooks.listingReady) hooks.listingReady(r.listingLines);
    r.exportIsDefault = true;
    if (readFailure) std::rethrow_exception(readFailure);
    model::Instrument& inst = indexed.records;
    const RegionOrder order = orderRegions(indexed);

    // The SFZ header, then the loop-tune warning.
    std::string sfz;
    sfz.reserve(256 + order.zones.size() * kUsualRegionLine);
    WriteSfzHeader(sfz, r.fileName, options.appNameAndVersion);
    if (inst.loopTuneSeen) {
        r.loopTuneWarning = true;
        if (hooks.loopTuneWarning) hooks.loopTuneWarning();
        AppendLoopTuneComment(sfz);
    }

    // The sample folders and counts, and the control section.
    SampleSurvey survey = SurveySampleFolders(inst.samples);
    const std::vector<char> found = locateSamples(inst, instrument, order.sampleUses, options, survey);
    if (hooks.surveyReady) hooks.surveyReady(survey);
    AppendControlSection(sfz, survey, model::BaseName(r.fileName), options);

    AppendKeySwitchRange(sfz, inst.groups);
    CopyList copyList;
    std::int64_t regionsMissing = 0;
    writeRegions(sfz, bytes, indexed, order, found, options, hooks, copyList, regionsMissing);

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

// A run that ends before the instrument's bytes are read.
ConversionResult endedEarly(const platform::FileItem& instrument, Outcome outcome, std::string failure) {
    ConversionResult r;
    r.fileName = instrument.name();
    endWithoutInstrument(r, outcome);
    r.failure = std::move(failure);
    return r;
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
    std::optional<platform::FileBytes> bytes;
    try {
        bytes = instrument->readAllIf(exs::kMinimumFileSize, MayBeInstrument);
    } catch (const std::bad_alloc&) {
        return endedEarly(*instrument, Outcome::Failed, "out of memory");
    } catch (const std::exception& e) {
        return endedEarly(*instrument, Outcome::Failed, e.what());
    }
    if (!bytes) return endedEarly(*instrument, Outcome::NotAnInstrument, {});
    return ConvertBytes(instrumentPath, bytes->view(), options, hooks);
}

}  // namespace conversion
