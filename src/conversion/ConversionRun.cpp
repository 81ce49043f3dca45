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
#include "platform/Memory.h"
#include "platform/Parts.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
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
    r.sfzLines = {.starts = {}};
    r.copyList.clear();
    r.copyOptionEnabled = false;
    r.copyOptionTicked = false;
    r.copyOptionCaption = kCopyCaption;
    r.loopTuneWarning = false;
    r.surveyWritten = false;
}

// A zone's region is written when its group and sample exist and the
// sample is not deleted.
class RegionWritten {
public:
    explicit RegionWritten(const model::Instrument& inst)
        : groups_(static_cast<std::int64_t>(inst.groups.size())), playable_(inst.samples.size()) {
        for (std::size_t i = 0; i < inst.samples.size(); ++i) playable_[i] = !inst.samples[i].Deleted;
    }
    bool operator()(const ZoneChunk& z) const {
        return z.group >= -1 && z.group < groups_ && z.sample >= 0 &&
               static_cast<std::size_t>(z.sample) < playable_.size() && playable_[static_cast<std::size_t>(z.sample)];
    }

private:
    std::int64_t groups_;
    std::vector<char> playable_;  // per sample: whether it is not deleted
};

// The regions in the order they are written: zones without a group first,
// then each group in index order with its zones in file order. They are
// kept as runs of zones that lie one after the other in memory.
struct RegionRun {
    const ZoneChunk* zones;
    std::uint32_t first;  // the region of zones[0]
    std::uint32_t count;
};
struct RegionOrder {
    std::vector<std::uint32_t> firstOfGroup;  // per group slot (0: no group), where its regions begin; then the end
    std::vector<RegionRun> runs;              // in region order, none empty
    std::vector<std::uint32_t> sampleUses;    // per sample: how many regions play it
    // Where the runs' zones lie: the parts' zones ordered by the index, or
    // all zones ordered here.
    std::vector<IndexedInstrument::SlotOrderedZones> ordered;
    std::uint32_t regions() const { return firstOfGroup.empty() ? 0 : firstOfGroup.back(); }
};

// Goes through the regions of `order` from region `from` on; as many calls
// of next() as there are regions from there.
class RegionCursor {
public:
    RegionCursor(const RegionOrder& order, std::uint32_t from)
        : run_(std::upper_bound(order.runs.begin(), order.runs.end(), from,
                                [](std::uint32_t n, const RegionRun& r) { return n < r.first; }) -
               1),
          at_(from - run_->first) {}
    const ZoneChunk& next() {
        if (at_ == run_->count) {
            ++run_;
            at_ = 0;
        }
        return run_->zones[at_++];
    }

private:
    std::vector<RegionRun>::const_iterator run_;
    std::uint32_t at_;
};

// Orders the zones by group slot, each group's in file order. Where the
// index counted the zones and ordered each part's, the runs are those
// parts' slots, slot after slot. Else the zones whose regions are written
// are counted and put in order here: a counting sort by group slot, each
// part by a thread.
RegionOrder orderRegions(IndexedInstrument& indexed) {
    const model::Instrument& inst = indexed.records;
    const std::vector<std::vector<ZoneChunk>>& zoneParts = indexed.zoneParts;
    const std::size_t slots = inst.groups.size() + 1;  // no group, then each group
    const std::size_t samples = inst.samples.size();
    const std::size_t parts = zoneParts.size();
    const RegionWritten regionWritten(inst);
    std::vector<std::uint32_t> count(parts * slots, 0);   // per part and slot (0: no group)
    std::vector<std::uint32_t> uses(parts * samples, 0);  // per part and sample
    const auto eachPart = [&](const auto& work) {
        if (parts == 1)
            work(0);
        else
            platform::RunInParts(parts, work);
    };
    // The index counted the zones that name a group and a sample of the
    // header's counts: where those are the groups and samples read and no
    // sample is deleted, those are the zones whose regions are written.
    const bool counted =
        !indexed.slotCounts.empty() && indexed.slotCounts.size() == parts &&
        static_cast<std::int64_t>(inst.groups.size()) == indexed.countedGroups &&
        static_cast<std::int64_t>(samples) == indexed.countedSamples &&
        std::none_of(inst.samples.begin(), inst.samples.end(), [](const model::EXS24Sample& s) { return s.Deleted; });
    if (counted) {
        for (std::size_t part = 0; part < parts; ++part) {
            std::copy(indexed.slotCounts[part].begin(), indexed.slotCounts[part].end(), count.data() + part * slots);
            std::copy(indexed.sampleCounts[part].begin(), indexed.sampleCounts[part].end(),
                      uses.data() + part * samples);
        }
    } else {
        eachPart([&](std::size_t part) {
            std::uint32_t* perSlot = count.data() + part * slots;
            std::uint32_t* perSample = uses.data() + part * samples;
            for (const ZoneChunk& z : zoneParts[part]) {
                if (!regionWritten(z)) continue;
                ++perSlot[static_cast<std::size_t>(z.group + 1)];
                ++perSample[static_cast<std::size_t>(z.sample)];
            }
        });
    }
    RegionOrder o;
    o.sampleUses.assign(samples, 0);
    for (std::size_t part = 0; part < parts; ++part)
        for (std::size_t i = 0; i < samples; ++i) o.sampleUses[i] += uses[part * samples + i];
    o.firstOfGroup.assign(slots + 1, 0);
    std::vector<std::uint32_t> next(parts * slots);  // per part and slot: where its next zone goes
    std::uint32_t at = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        o.firstOfGroup[slot] = at;
        for (std::size_t part = 0; part < parts; ++part) {
            next[part * slots + slot] = at;
            at += count[part * slots + slot];
        }
    }
    o.firstOfGroup[slots] = at;

    if (counted && indexed.slotOrdered.size() == parts) {
        o.ordered = std::move(indexed.slotOrdered);
        std::vector<std::uint32_t> localAt(parts, 0);  // per part: where its next slot begins
        for (std::size_t slot = 0; slot < slots; ++slot)
            for (std::size_t part = 0; part < parts; ++part) {
                const std::uint32_t n = count[part * slots + slot];
                if (n == 0) continue;
                o.runs.push_back({o.ordered[part].data() + localAt[part], next[part * slots + slot], n});
                localAt[part] += n;
            }
        return o;
    }
    auto& zones = o.ordered.emplace_back();
    zones.resize(at);
    platform::PreferHugePages(zones.data(), zones.size() * sizeof(ZoneChunk));
    eachPart([&](std::size_t part) {
        std::uint32_t* nextOf = next.data() + part * slots;
        for (const ZoneChunk& z : zoneParts[part]) {
            if (!regionWritten(z)) continue;
            zones[nextOf[static_cast<std::size_t>(z.group + 1)]++] = z;
        }
    });
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::uint32_t first = o.firstOfGroup[slot], end = o.firstOfGroup[slot + 1];
        if (first < end) o.runs.push_back({zones.data() + first, first, end - first});
    }
    return o;
}

// The hooks' calls after regions written: one per several regions.
using AfterRegions = std::function<void(std::uint32_t regions)>;

AfterRegions afterRegionsOf(const ConversionHooks& hooks) {
    if (hooks.afterRegions) return hooks.afterRegions;
    if (!hooks.afterEachRegion) return {};
    return [&each = hooks.afterEachRegion](std::uint32_t regions) {
        for (std::uint32_t i = 0; i < regions; ++i) each();
    };
}

// Written one after the other, this many regions make one call of the hook.
constexpr std::uint32_t kRegionsPerHookCall = 64;

// Appends regions [from, to) of the written order, each followed by the
// line ending; a group's line goes before its first region. `afterRegions`,
// when set, is called after every kRegionsPerHookCall regions' lines and
// after the last.
void appendRegions(std::string& sfz, std::string_view bytes, const IndexedInstrument& indexed, const RegionOrder& order,
                   const ConversionOptions& options, std::uint32_t from, std::uint32_t to,
                   const AfterRegions* afterRegions) {
    if (from >= to) return;
    const auto& first = order.firstOfGroup;
    const auto& inst = indexed.records;
    // The group slot that holds `from`: the last one that begins at or before it.
    auto slot = static_cast<std::size_t>(std::upper_bound(first.begin(), first.end() - 1, from) - first.begin()) - 1;
    // Regions go by group, so their zones lie far apart in the file: the
    // zone a few regions ahead is asked for before it is read. (Written
    // out in the loop: a prefetch in a lambda of its own was dropped by the
    // compiler.)
    constexpr std::uint32_t kAhead = 16;
    RegionCursor cursor(order, from), ahead(order, from);
    std::uint32_t fetched = from;  // the zones of the regions before this one are asked for
    std::uint32_t unreported = 0;  // regions written since the hook's last call
    for (std::uint32_t n = from; n < to; ++n) {
        for (const std::uint32_t until = std::min(to, n + kAhead); fetched < until; ++fetched) {
            const char* zone = bytes.data() + ahead.next().start;
            __builtin_prefetch(zone + exs::zone::kFlags);
            __builtin_prefetch(zone + exs::zone::kLoopOn);
            __builtin_prefetch(zone + exs::zone::kCoarseTune);
            __builtin_prefetch(zone + exs::zone::kSample);
        }
        const ZoneChunk& chunk = cursor.next();
        while (first[slot + 1] <= n) ++slot;
        if (n == first[slot]) AppendGroupLine(sfz, static_cast<std::int64_t>(slot) - 1, inst.groups);
        const model::EXS24Zone zone = ReadZoneWithoutName(bytes, indexed.littleEndian, chunk.start);
        AppendRegionLine(sfz, zone, inst.samples[static_cast<std::size_t>(chunk.sample)], options.usePitchKeycenter,
                         options.includeLoopInfo);
        sfz += platform::kLineEnding;
        if (++unreported == kRegionsPerHookCall || n + 1 == to) {
            if (afterRegions && *afterRegions) (*afterRegions)(unreported);
            unreported = 0;
        }
    }
}

// From this many regions on, the regions are formatted by several threads
// (below it, one thread formats them in less time than it takes the others
// to start, and mostly while the samples are searched for).
constexpr std::size_t kRegionsInParallelFrom = 70000;
constexpr std::uint32_t kRegionsPerBlock = 2048;
// Bytes that most region lines stay within.
constexpr std::size_t kUsualRegionLine = 160;
constexpr unsigned kMostThreads = 8;

// The regions of a large instrument, written straight into the SFZ text by
// several threads. The text is first made as long as the regions' lines can
// be at most. Each thread takes the next block of kRegionsPerBlock regions
// and formats it into a buffer of its own; a block is copied to its place,
// the end of the block before it, as soon as that place is known: by the
// thread that formatted it when the block before is in place already, else
// by the thread that puts the block before in place. No thread waits for
// another's block, so one that is held up holds up only the copies after
// it; threads take blocks at most mostBlocksAhead_ past the last one in
// place. The caller's thread takes blocks too and calls the hook for each
// region, in order, once its block is in place.
class ParallelRegions {
public:
    // The lines go to `start`, which has room for `room` bytes.
    ParallelRegions(std::string_view bytes, const IndexedInstrument& indexed, const RegionOrder& order,
                    const ConversionOptions& options, char* start, std::size_t room)
        : bytes_(bytes),
          indexed_(indexed),
          order_(order),
          options_(options),
          start_(start),
          room_(room),
          regions_(order.regions()),
          blocks_((regions_ + kRegionsPerBlock - 1) / kRegionsPerBlock),
          mostBlocksAhead_(std::clamp(blocks_ / 4, kFewestBlocksAhead, kMostBlocksAhead)),
          lines_(blocks_),
          blockLines_(options.findLines ? blocks_ : 0),
          errors_(blocks_),
          state_(std::make_unique<std::atomic<int>[]>(blocks_)),
          end_(std::make_unique<std::atomic<std::size_t>[]>(blocks_)) {
        for (std::uint32_t b = 0; b < blocks_; ++b) {
            state_[b].store(kTaken, std::memory_order_relaxed);
            end_[b].store(kNoPlace, std::memory_order_relaxed);
        }
        spare_.reserve(kMostThreads);  // keepBuffer never needs to allocate
        // Made here, so putting a block in place never allocates.
        roomTooSmall_ = std::make_exception_ptr(std::length_error("region lines longer than their room"));
    }

    // A helper's part: formats blocks until none is left to take.
    void help() { formatBlocks(true); }

    // The caller's part: waits for each block in order, formatting blocks
    // itself while it waits, and calls `afterRegions` once for the regions
    // of each block in place. Where the options ask for the lines, `lines`
    // holds those of the `textBefore` bytes before the regions and is given
    // each block's as it comes in place. Throws what formatting a block
    // threw, the first block's first. Whatever way it ends, the helpers stop.
    void waitInOrder(const AfterRegions& afterRegions, platform::LineIndex& lines, std::size_t textBefore) {
        struct StopAtEnd {
            ParallelRegions& p;
            ~StopAtEnd() { p.stop(); }
        } stopAtEnd{*this};
        for (std::uint32_t b = 0; b < blocks_; ++b) {
            for (int state; (state = state_[b].load(std::memory_order_acquire)) != kInPlace;)
                if (!formatBlocks(false)) state_[b].wait(state, std::memory_order_acquire);
            if (errors_[b]) std::rethrow_exception(errors_[b]);
            if (!blockLines_.empty()) {
                const std::size_t from = b == 0 ? 0 : end_[b - 1].load();
                platform::AppendLines(lines, textBefore + from, blockLines_[b], end_[b].load() - from);
                std::vector<std::size_t>().swap(blockLines_[b].starts);  // its memory goes back
            }
            if (afterRegions) afterRegions(std::min(regions_ - b * kRegionsPerBlock, kRegionsPerBlock));
        }
    }

    std::size_t room() const { return room_; }
    // How many bytes the lines take, once waitInOrder has returned.
    std::size_t written() const { return blocks_ == 0 ? 0 : end_[blocks_ - 1].load(); }

    // Lets every thread end after the block it formats.
    void stop() {
        stopped_.store(true);
        placed_.store(UINT32_MAX);
        placed_.notify_all();
    }

private:
    // The blocks formatted ahead of their place wait in memory: about a
    // quarter of the text's blocks at most, but never so few that threads
    // wait for others' blocks to find their place, nor more than those.
    static constexpr std::uint32_t kFewestBlocksAhead = 12, kMostBlocksAhead = 64;
    // A block's state: taken (or not yet), formatted, being put in place, in place.
    static constexpr int kTaken = 0, kFormatted = 1, kPlacing = 2, kInPlace = 3;
    static constexpr std::size_t kNoPlace = SIZE_MAX;          // the block's end is not known yet
    static constexpr std::size_t kFailedPlace = SIZE_MAX - 1;  // the block or one before it failed
    static constexpr std::uint32_t kNoBlock = UINT32_MAX;

    bool stopped() const { return stopped_.load(); }

    // The next block, when one is left and it is not too far ahead of the
    // blocks in place; waits for them to catch up when `mayWait`.
    std::uint32_t take(bool mayWait) {
        for (;;) {
            if (stopped()) return kNoBlock;
            std::uint32_t next = nextBlock_.load();
            if (next >= blocks_) return kNoBlock;
            const std::uint32_t placed = placed_.load();
            if (next - std::min(next, placed) >= mostBlocksAhead_) {
                if (!mayWait) return kNoBlock;
                placed_.wait(placed);
                continue;
            }
            if (nextBlock_.compare_exchange_weak(next, next + 1)) return next;
        }
    }

    // Formats blocks until none is left (or, unless `all`, a single block);
    // false when there was none to take.
    bool formatBlocks(bool all) {
        bool took = false;
        for (std::uint32_t b; (b = take(all)) != kNoBlock;) {
            took = true;
            formatBlock(b);
            if (!all) break;
        }
        return took;
    }

    void formatBlock(std::uint32_t b) {
        std::string lines = spareBuffer();
        try {
            // Room for lines of the usual length (as the text before the
            // regions has): a buffer that needs more grows and keeps it.
            lines.reserve(std::size_t{kRegionsPerBlock} * kUsualRegionLine);
            appendRegions(lines, bytes_, indexed_, order_, options_, b * kRegionsPerBlock,
                          std::min(regions_, (b + 1) * kRegionsPerBlock), nullptr);
            // The block's own lines, as if it were a text of its own, while
            // its bytes are at hand.
            if (!blockLines_.empty()) platform::FindLines(lines, 0, blockLines_[b]);
        } catch (...) {
            errors_[b] = std::current_exception();
        }
        lines_[b] = std::move(lines);
        state_[b].store(kFormatted);
        // Whoever sees both this block formatted and the one before in place
        // puts this one in place.
        if (b == 0 || end_[b - 1].load() != kNoPlace) placeFrom(b);
    }

    // Puts block b in place, then each block after it that is formatted.
    void placeFrom(std::uint32_t b) {
        for (; b < blocks_; ++b) {
            int formatted = kFormatted;
            if (!state_[b].compare_exchange_strong(formatted, kPlacing)) return;
            const std::size_t from = b == 0 ? 0 : end_[b - 1].load();
            std::string& lines = lines_[b];
            std::size_t end = kFailedPlace;
            if (from != kFailedPlace && !errors_[b]) {
                if (lines.size() <= room_ - from)
                    end = from + lines.size();
                else
                    errors_[b] = roomTooSmall_;
            }
            // The next block's place is known before this one is copied.
            end_[b].store(end);
            if (end != kFailedPlace) std::memcpy(start_ + from, lines.data(), lines.size());
            keepBuffer(std::move(lines));
            state_[b].store(kInPlace, std::memory_order_release);
            state_[b].notify_all();
            // Blocks may be put in place by two threads at once: the count only grows.
            for (std::uint32_t seen = placed_.load(); seen < b + 1 && !placed_.compare_exchange_weak(seen, b + 1);) {
            }
            placed_.notify_all();
        }
    }

    // The buffers of blocks in place are formatted into again, so only as
    // many are made as there are blocks formatted and not yet in place.
    std::string spareBuffer() {
        std::lock_guard lock(spareMutex_);
        if (spare_.empty()) return {};
        std::string buffer = std::move(spare_.back());
        spare_.pop_back();
        buffer.clear();
        return buffer;
    }
    void keepBuffer(std::string&& buffer) {
        std::string kept = std::move(buffer);
        std::lock_guard lock(spareMutex_);
        if (spare_.size() < kMostThreads) spare_.push_back(std::move(kept));
    }

    std::string_view bytes_;
    const IndexedInstrument& indexed_;
    const RegionOrder& order_;
    const ConversionOptions& options_;
    char* const start_;       // where the region lines begin
    const std::size_t room_;  // at most this many bytes of region lines
    const std::uint32_t regions_;
    const std::uint32_t blocks_;
    const std::uint32_t mostBlocksAhead_;
    std::vector<std::string> lines_;  // per block: its lines, until they are in place
    // Per block, where the options ask for the lines: where its lines begin,
    // from the block's first byte, until the caller has taken them.
    std::vector<platform::LineIndex> blockLines_;
    std::vector<std::exception_ptr> errors_;
    std::exception_ptr roomTooSmall_;
    std::unique_ptr<std::atomic<int>[]> state_;
    std::unique_ptr<std::atomic<std::size_t>[]> end_;  // per block: where its lines end, from start_
    std::atomic<std::uint32_t> nextBlock_ = 0;         // the first block nobody has taken
    std::atomic<std::uint32_t> placed_ = 0;            // blocks in place, in order
    std::atomic<bool> stopped_ = false;
    std::mutex spareMutex_;
    std::vector<std::string> spare_;
};

// The SFZ text up to its first group: header, loop-tune comment, control
// section and key-switch range, in room made for the regions to come.
void writeSfzStart(std::string& sfz, const std::string& fileName, const IndexedInstrument& indexed,
                   const SampleSurvey& survey, const ConversionOptions& options, std::size_t regions) {
    if (regions < kRegionsInParallelFrom) {
        sfz.reserve(256 + regions * kUsualRegionLine);
        platform::PreferHugePages(sfz.data(), sfz.capacity());
    }
    WriteSfzHeader(sfz, fileName, options.appNameAndVersion);
    if (indexed.records.loopTuneSeen) AppendLoopTuneComment(sfz);
    AppendControlSection(sfz, survey, model::BaseName(fileName), options);
    AppendKeySwitchRange(sfz, indexed.records.groups);
}

// At most how long the group and region lines of `order` can be: their
// numbers come from 32-bit fields at most.
std::size_t regionLinesMost(const model::Instrument& inst, const RegionOrder& order) {
    std::size_t most = 0;
    for (std::size_t slot = 0; slot + 1 < order.firstOfGroup.size(); ++slot)
        if (order.firstOfGroup[slot] < order.firstOfGroup[slot + 1])
            most += GroupLineMost(static_cast<std::int64_t>(slot) - 1, inst.groups, kFileNumberMost);
    for (std::size_t i = 0; i < inst.samples.size(); ++i)
        most += std::size_t{order.sampleUses[i]} * RegionLineMost(inst.samples[i], kFileNumberMost);
    return most;
}

// A thread lists this many chunks, then reads the same chunks' records.
constexpr std::size_t kChunksAtHand = 256;

void convert(ConversionResult& r, const platform::FileItem& instrument, std::string_view bytes,
             const ConversionOptions& options, const ConversionHooks& hooks, ChunkWalkWhileRead* walked) {
    // Whether the data are an instrument at all is told by the listing: what
    // the reader threw counts only then. Beside the listing's last steps, a
    // thread of its own finishes the records and orders the regions, then,
    // while the text is written, searches for the sample files and makes the
    // copy list: the samples are counted where the mode looks, then each
    // sample that a region plays is searched for once, and its answer holds
    // for all its regions. Only the samples' paths change during the search;
    // the text needs their names and lengths. Then, for a large instrument,
    // it writes regions with the other threads.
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
    // The SFZ text is begun beside the listing and given to the result once
    // every thread that writes into it has ended.
    std::string sfz;
    // A large instrument's regions are formatted by helper threads as well.
    // However the run ends, they stop before they are joined.
    std::optional<ParallelRegions> parallel;
    std::optional<platform::PartsStarted> helpers;
    struct StopHelpers {
        std::optional<ParallelRegions>& p;
        ~StopHelpers() {
            if (p) p->stop();
        }
    } stopHelpers{parallel};
    // The chunks are found once; the listing and the records are read from
    // them in one pass, each part of the chain by a thread, a few chunks of
    // the listing, then the same chunks of the records, while they are at
    // hand. The records are read only where the data are an instrument.
    ChunkChain chain = walked ? walked->finish(bytes) : WalkChunks(bytes);
    const std::size_t parts = platform::PartsFor(chain.starts.size(), kChunksPerPart);
    ListingInParts listing(bytes, chain, parts, true);
    if (!listing.isInstrument()) {
        endWithoutInstrument(r, Outcome::NotAnInstrument);
        return;
    }
    std::optional<IndexInParts> index;
    try {
        index.emplace(bytes, chain, parts);
    } catch (...) {
        readFailure = std::current_exception();
    }
    platform::RunInParts(parts, [&](std::size_t part) {
        const auto [begin, end] = platform::RangeOfPart(part, parts, chain.starts.size());
        for (std::size_t from = begin; from < end; from += kChunksAtHand) {
            const std::size_t to = std::min(end, from + kChunksAtHand);
            listing.list(part, from, to);
            if (index) index->read(part, from, to);
        }
        if (index) index->orderPart(part);
    });

    platform::WorkBeside beside([&] {
        if (readFailure) {
            recordsRead.count_down();
            return;
        }
        try {
            indexed = index->finish(false);
            std::vector<std::int64_t>().swap(chain.starts);  // read to its end: its memory goes back
            survey = SurveySampleFolders(inst.samples);
            order = orderRegions(indexed);
            std::vector<std::vector<ZoneChunk>>().swap(indexed.zoneParts);  // ordered: their memory goes back
            located.assign(inst.samples.size(), kNotSearched);
            writeSfzStart(sfz, r.fileName, indexed, survey, options, order.regions());
            if (order.regions() >= kRegionsInParallelFrom) {
                // The text is made as long as the regions can be at most,
                // without filling it; it is cut to what they take at the end.
                const std::size_t before = sfz.size(), room = regionLinesMost(inst, order);
                sfz.resize_and_overwrite(before + room, [](char*, std::size_t size) { return size; });
                platform::PreferHugePages(sfz.data(), sfz.size());
                parallel.emplace(bytes, indexed, order, options, sfz.data() + before, room);
                // This thread formats blocks too once it has searched for
                // the samples: with the caller's, one helper fewer than the
                // threads to use keeps them all busy.
                helpers.emplace(std::max<std::size_t>(std::min<std::size_t>(platform::Cores(), kMostThreads), 2) - 2,
                                [regions = &*parallel](std::size_t) { regions->help(); });
            }
        } catch (...) {
            readFailure = std::current_exception();
        }
        recordsRead.count_down();
        if (readFailure) return;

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
            if (order.sampleUses[i] == 0 || sample.SampleName.empty()) continue;
            const bool slash = !sample.SamplePath.empty() && sample.SamplePath.back() == '/';
            place.assign(sample.SamplePath).append(slash ? "" : "/").append(sample.SampleName);
            if (own != SIZE_MAX && questions[own] == place) {
                recordedAt[i] = static_cast<std::uint32_t>(own);
                continue;
            }
            recordedAt[i] = static_cast<std::uint32_t>(questions.size());
            questions.add(place);
        }
        model::FileProbe probe;
        auto answers = probe.answerAll(questions);
        CountSamples(survey, inst.samples, {answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(surveyed)});
        // A sample found where it was recorded stays there (its folder ends
        // with "/"); the others are searched for.
        for (std::size_t i = 0; i < inst.samples.size(); ++i) {
            if (order.sampleUses[i] == 0) continue;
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
        copyList.reserve(order.regions());
        {
            std::size_t paths = 0, pathBytes = 0;
            for (std::size_t i = 0; i < inst.samples.size(); ++i)
                if (order.sampleUses[i] != 0) {
                    ++paths;
                    pathBytes += inst.samples[i].SamplePath.size() + inst.samples[i].SampleName.size();
                }
            copyList.reservePaths(paths, pathBytes);
        }
        for (const RegionRun& run : order.runs)
            for (std::uint32_t k = 0; k < run.count; ++k) {
                const auto number = static_cast<std::uint32_t>(run.zones[k].sample);
                if (located[number] == kFound) {
                    if (missing == 0) {
                        if (pathOf[number] == kNoPath) {
                            const auto& sample = inst.samples[number];
                            pathOf[number] = copyList.addPath(sample.SamplePath, sample.SampleName);
                        }
                        copyList.pushShared(pathOf[number]);
                    }
                } else {
                    ++missing;
                    if (missing >= 2) copyList.clear();
                }
            }
        if (parallel) parallel->help();
    });

    r.listingLines = listing.lines();
    if (hooks.listingReady) hooks.listingReady(r.listingLines);
    r.exportIsDefault = true;
    recordsRead.wait();
    if (readFailure) std::rethrow_exception(readFailure);

    // The warning follows the SFZ header; then the regions.
    if (inst.loopTuneSeen) {
        r.loopTuneWarning = true;
        if (hooks.loopTuneWarning) hooks.loopTuneWarning();
    }
    const AfterRegions afterRegions = afterRegionsOf(hooks);
    // The lines of a text written by several threads are found in each
    // block by the thread that wrote it; the others' once they are written
    // (while the samples are searched for, where that takes longer).
    platform::LineIndex lines;
    if (parallel) {
        const std::size_t before = sfz.size() - parallel->room();
        if (options.findLines) {
            lines.starts.reserve(std::size_t{order.regions()} + order.firstOfGroup.size() * 2 + 64);
            platform::FindLines(std::string_view(sfz.data(), before), 0, lines);
        }
        parallel->waitInOrder(afterRegions, lines, before);
        helpers->wait();
        sfz.resize(before + parallel->written());
    } else {
        appendRegions(sfz, bytes, indexed, order, options, 0, order.regions(), &afterRegions);
        if (options.findLines) platform::FindLines(sfz, 0, lines);
    }
    beside.wait();
    r.sfzText = std::move(sfz);
    if (options.findLines) r.sfzLines = std::move(lines);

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
        r.statusText = "Your files will be copied to " + model::BaseName(r.fileName) + " Samples/";
}

}  // namespace

namespace {

// ConvertBytes, with the chain walked while the bytes were read (if any).
ConversionResult convertBytes(const std::string& instrumentPath, std::string_view bytes,
                              const ConversionOptions& options, const ConversionHooks& hooks,
                              ChunkWalkWhileRead* walked) {
    ConversionResult r;
    const auto instrument = platform::FileItem::fromPath(instrumentPath);
    if (!instrument) return r;  // no current instrument: nothing changes
    r.fileName = instrument->name();
    try {
        convert(r, *instrument, bytes, options, hooks, walked);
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

}  // namespace

ConversionResult ConvertBytes(const std::string& instrumentPath, std::string_view bytes,
                              const ConversionOptions& options, const ConversionHooks& hooks) {
    return convertBytes(instrumentPath, bytes, options, hooks, nullptr);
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
    // The chunks are walked by the threads that read the file, while each
    // piece of it is at hand.
    ChunkWalkWhileRead walk;
    platform::ReadWatch watch;
    watch.begin = [&](const std::vector<std::size_t>& bounds) { walk.begin(bounds); };
    watch.piece = [&](std::size_t part, const char* block, std::size_t from, std::size_t to) {
        walk.piece(part, block, from, to);
    };
    const auto wanted = [&](std::string_view head) {
        walk.expect(head);
        return MayBeInstrument(head);
    };
    std::optional<platform::FileBytes> bytes;
    try {
        bytes = instrument->readAllIf(exs::kMinimumFileSize, wanted, watch);
    } catch (const std::bad_alloc&) {
        return endedEarly(Outcome::Failed, "out of memory");
    } catch (const std::exception& e) {
        return endedEarly(Outcome::Failed, e.what());
    }
    if (!bytes) return endedEarly(Outcome::NotAnInstrument, {});
    return convertBytes(instrumentPath, bytes->view(), options, hooks, &walk);
}

}  // namespace conversion
