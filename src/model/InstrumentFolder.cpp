#include "model/InstrumentFolder.h"

#include "platform/FileItem.h"
#include "platform/NameCase.h"
#include "platform/Posix.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace model {

namespace {

constexpr std::string_view kExs = ".exs";
constexpr std::string_view kSfz = ".sfz";

bool isInstrumentName(std::string_view name) { return platform::endsWithAsciiIgnoringCase(name, kExs); }

// The part of a name that its SFZ file shares: the name without its final
// ".exs" (in any case) when it has one.
std::string_view stemOf(std::string_view name) {
    return isInstrumentName(name) ? name.substr(0, name.size() - kExs.size()) : name;
}

// The SFZ files of a folder by the hash of their lower-cased stems: open
// addressing over a power-of-two table of at least twice their number. A
// slot holds the hash's high half and where the stem lies among the names,
// so that a look-up touches the slot and the stem's bytes and nothing else.
// Large folders make a table far larger than the caches: each look-up is
// then a wait for memory, so the look-ups of many names are asked for
// ahead (`prefetch`) and run while the earlier ones are answered.
class SfzIndex {
public:
    // A stem, and the hash of it in lower case.
    struct Stem {
        std::uint64_t hash;
        std::uint32_t begin, size;  // in FolderNames' bytes
    };

    SfzIndex(const char* bytes, const std::vector<Stem>& sfzStems) : bytes_(bytes) {
        std::size_t capacity = 16;
        while (capacity < sfzStems.size() * 2) capacity *= 2;
        slots_.assign(capacity, {});
        mask_ = capacity - 1;
        for (std::size_t k = 0; k < sfzStems.size(); ++k) {
            if (k + kAhead < sfzStems.size()) prefetch(sfzStems[k + kAhead].hash);
            const Stem& stem = sfzStems[k];
            std::size_t s = stem.hash & mask_;
            while (slots_[s].used) s = (s + 1) & mask_;
            slots_[s] = {static_cast<std::uint32_t>(stem.hash >> 32), stem.begin, stem.size, 1};
        }
    }

    // Asks for the slot where a look-up of `hash` begins.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    // Asks for the bytes that a look-up of `hash` compares first (its slot
    // should have been asked for earlier).
    void prefetchStem(std::uint64_t hash) const {
        const Slot& slot = slots_[hash & mask_];
        if (slot.used && slot.tag == static_cast<std::uint32_t>(hash >> 32)) __builtin_prefetch(bytes_ + slot.begin);
    }

    bool holds(std::string_view stem, std::uint64_t hash) const {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t s = hash & mask_; slots_[s].used; s = (s + 1) & mask_) {
            const Slot& slot = slots_[s];
            if (slot.tag == tag && platform::equalIgnoringCase({bytes_ + slot.begin, slot.size}, stem)) return true;
        }
        return false;
    }

    // How many names ahead the slots are asked for; the stems half as many.
    static constexpr std::size_t kAhead = 16;

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t begin = 0, size = 0;
        std::uint32_t used = 0;
    };
    const char* bytes_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace

FolderNames::FolderNames(std::initializer_list<std::string_view> names) {
    for (const auto n : names) add(n);
}

void FolderNames::add(std::string_view name) {
    bytes_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

void FolderNames::reserve(std::size_t names, std::size_t bytes) {
    ends_.reserve(names);
    bytes_.reserve(bytes);
}

FolderNames FolderNames::read(const std::string& folderPath, bool (*keep)(std::string_view name)) {
    const platform::posix::UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FolderNames names;
    // The folder's own size is about that of its names: room for them at
    // once instead of growing (and copying) the buffers as they come.
    struct stat folderStat;
    if (folder && ::fstat(folder.get(), &folderStat) == 0 && folderStat.st_size > 0) {
        const auto bytes = static_cast<std::size_t>(std::min<off_t>(folderStat.st_size, off_t{64} << 20));
        names.reserve(bytes / 24, bytes);
    }
    const bool listed = folder && platform::posix::listFolder(folder.get(), [&](const char* n, unsigned char type) {
                            const std::string_view name(n);
                            if (keep && !keep(name)) return;
                            bool isFolder = type == DT_DIR;
                            if (type == DT_LNK || type == DT_UNKNOWN) {
                                struct stat st;
                                isFolder = ::fstatat(folder.get(), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
                            }
                            if (!isFolder) names.add(name);
                        });
    if (!listed)
        throw platform::FileError("cannot list folder " + folderPath + ": " + platform::posix::errnoText(errno));
    return names;
}

bool MattersToListing(std::string_view name) {
    return isInstrumentName(name) || platform::endsWithAsciiIgnoringCase(name, kSfz);
}

std::string SfzNameFor(std::string_view name) { return platform::lowerName(stemOf(name)) + std::string(kSfz); }

bool HasSfzFile(const FolderNames& names, std::string_view name) {
    const std::string candidate = SfzNameFor(name);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (platform::equalIgnoringCase(names[i], candidate)) return true;
    return false;
}

FolderListing ListInstrumentFolder(FolderNames names, std::string_view currentName, bool hideConverted) {
    FolderListing listing;
    listing.names = std::move(names);
    const FolderNames& all = listing.names;

    // Only instruments can become rows, and only SFZ files can hide them, so
    // nothing below looks at any other name. The names are gone through in
    // the folder's order, which is their order in memory; everything that
    // each instrument needs is taken then, and so are the SFZ files' stems
    // with their hashes.
    std::vector<std::uint32_t> instruments;
    std::vector<SfzIndex::Stem> sfzStems;
    instruments.reserve(all.size());
    std::size_t shared = std::string_view::npos;  // what all instruments begin with, in ASCII
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        const std::string_view name = all[i];
        if (isInstrumentName(name)) {
            if (instruments.empty())
                shared = name.size();
            else if (shared > 0)
                shared = std::min(shared, platform::asciiCommonPrefixIgnoringCase(all[instruments.front()], name));
            instruments.push_back(i);
        } else if (hideConverted && platform::endsWithAsciiIgnoringCase(name, kSfz)) {
            const std::string_view stem = name.substr(0, name.size() - kSfz.size());
            sfzStems.push_back({platform::hashIgnoringCase(stem), static_cast<std::uint32_t>(stem.data() - all.data()),
                                static_cast<std::uint32_t>(stem.size())});
        }
    }

    // Each instrument with its order key (its eight bytes after what all of
    // them share, so that most comparisons of the sort compare two numbers)
    // and whether it is the current one; converted ones left out.
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
        bool current;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(instruments.size());
    const std::optional<SfzIndex> converted =
        sfzStems.empty() ? std::nullopt : std::optional<SfzIndex>(std::in_place, all.data(), sfzStems);
    std::vector<std::uint64_t> instrumentHashes;
    if (converted) {
        instrumentHashes.reserve(instruments.size());
        for (const std::uint32_t i : instruments)
            instrumentHashes.push_back(platform::hashIgnoringCase(stemOf(all[i])));
    }
    constexpr std::size_t ahead = SfzIndex::kAhead;
    for (std::size_t k = 0; k < instruments.size(); ++k) {
        const std::string_view name = all[instruments[k]];
        if (converted) {
            if (k + ahead < instruments.size()) converted->prefetch(instrumentHashes[k + ahead]);
            if (k + ahead / 2 < instruments.size()) converted->prefetchStem(instrumentHashes[k + ahead / 2]);
            if (converted->holds(stemOf(name), instrumentHashes[k])) continue;
        }
        keyed.push_back({platform::orderKeyIgnoringCase(name, shared), instruments[k],
                         platform::equalIgnoringCase(name, currentName)});
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        const std::string_view x = all[a.index], y = all[b.index];
        const int order = platform::compareIgnoringCase(x, y);
        return order != 0 ? order < 0 : x < y;
    });

    listing.rows.resize(keyed.size());
    for (std::uint32_t row = 0; row < keyed.size(); ++row) {
        listing.rows[row] = keyed[row].index;
        if (!keyed[row].current) {
            if (listing.nextFilename.empty() && row > 0 && keyed[row - 1].current)
                listing.nextFilename = listing.fileName(row);
            continue;
        }
        if (row > 0) listing.previousFilename = listing.fileName(row - 1);
        listing.currentRows.push_back(row);
    }
    return listing;
}

}  // namespace model
