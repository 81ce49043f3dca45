#include "model/InstrumentFolder.h"

#include "model/SampleLocator.h"
#include "platform/FileItem.h"
#include "platform/NameCase.h"
#include "platform/Posix.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace model {

namespace {

constexpr std::string_view kExs = ".exs";

bool isInstrumentName(std::string_view name) { return platform::endsWithAsciiIgnoringCase(name, kExs); }

// The part of a name that its SFZ file shares: the name without its final
// ".exs" (in any case) when it has one. kept-for-design: only SfzNameFor
// calls it.
std::string_view stemOf(std::string_view name) {
    return isInstrumentName(name) ? name.substr(0, name.size() - kExs.size()) : name;
}

// A row of the folder list: its name's order key and index.
struct Row {
    std::string_view key;
    std::uint32_t index;  // its name in the folder's names
};

}  // namespace

FolderNames::FolderNames(std::initializer_list<std::string_view> names) {
    for (const auto n : names) add(n);
}

void FolderNames::add(std::string_view name) {
    bytes_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

FolderNames FolderNames::read(const std::string& folderPath, bool (*keep)(std::string_view name)) {
    namespace posix = platform::posix;
    const posix::UniqueFd folder = posix::openFolder(folderPath);
    FolderNames names;
    const bool listed = folder && posix::listEntries(folder.get(), [&](const char* n, posix::Listed type) {
                            const std::string_view name(n);
                            if (keep && !keep(name)) return true;
                            // Links and unknown types count as what a look finds.
                            const bool isFolder = type == posix::Listed::Unknown
                                                      ? posix::lookUp(folder.get(), n) == posix::Found::Folder
                                                      : type == posix::Listed::Folder;
                            if (!isFolder) names.add(name);
                            return true;
                        });
    if (!listed)
        throw platform::FileError("cannot list folder " + folderPath + ": " + platform::posix::errnoText(errno));
    return names;
}

bool MattersToListing(std::string_view name) {
    return isInstrumentName(name) || platform::endsWithAsciiIgnoringCase(name, kSfzExtension);
}

std::string SfzNameFor(std::string_view name) { return SfzFileName(platform::lowerName(stemOf(name))); }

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

    // Only instruments can become rows, and only SFZ files can hide them.
    // Each such name's order key is made once, all of them into one text:
    // the sort compares keys, and an instrument's key without its ending is
    // its stem's, which an SFZ file of the same stem in any letter case has.
    std::string keys;
    // Keys of ASCII names are as long as the names: room for all of them.
    keys.reserve(all.bytes());
    struct Instrument {
        std::uint32_t begin, size;  // its key in `keys`
        std::uint32_t index;        // its name in `all`
    };
    std::vector<Instrument> instruments;
    instruments.reserve(all.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sfzStems;  // their stems' keys in `keys`
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        const std::string_view name = all[i];
        const bool instrument = isInstrumentName(name);
        if (!instrument && !(hideConverted && platform::endsWithAsciiIgnoringCase(name, kSfzExtension))) continue;
        const auto begin = static_cast<std::uint32_t>(keys.size());
        platform::appendOrderKeyIgnoringCase(keys,
                                             instrument ? name : name.substr(0, name.size() - kSfzExtension.size()));
        const auto size = static_cast<std::uint32_t>(keys.size()) - begin;
        if (instrument)
            instruments.push_back({begin, size, i});
        else
            sfzStems.emplace_back(begin, size);
    }
    // Views of the keys once all are made.
    const std::string_view allKeys = keys;
    std::vector<Row> sorted;
    sorted.reserve(instruments.size());
    for (const Instrument& x : instruments) sorted.push_back({allKeys.substr(x.begin, x.size), x.index});
    if (!sfzStems.empty()) {
        std::unordered_set<std::string_view> converted;
        converted.reserve(sfzStems.size());
        for (const auto& [begin, size] : sfzStems) converted.insert(allKeys.substr(begin, size));
        std::erase_if(sorted,
                      [&](const Row& x) { return converted.contains(x.key.substr(0, x.key.size() - kExs.size())); });
    }
    // Names equal but for letter case in the order of their bytes.
    std::sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : all[a.index] < all[b.index];
    });

    const std::string currentKey = platform::orderKeyIgnoringCase(currentName);
    listing.rows.reserve(sorted.size());
    for (std::uint32_t row = 0; row < sorted.size(); ++row) {
        listing.rows.push_back(sorted[row].index);
        if (sorted[row].key != currentKey) {
            if (listing.nextFilename.empty() && !listing.currentRows.empty() && listing.currentRows.back() == row - 1)
                listing.nextFilename = listing.fileName(row);
            continue;
        }
        if (row > 0) listing.previousFilename = listing.fileName(row - 1);
        listing.currentRows.push_back(row);
    }
    return listing;
}

}  // namespace model
