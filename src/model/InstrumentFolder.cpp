#include "model/InstrumentFolder.h"

#include "platform/Text.h"

#include <algorithm>

namespace model {

namespace {

bool endsWithExs(const std::string& lowerName) {
    return lowerName.size() >= 4 && lowerName.compare(lowerName.size() - 4, 4, ".exs") == 0;
}

std::string sfzNameFor(const std::string& name) {
    std::string t = platform::lower(name);
    if (endsWithExs(t)) t.resize(t.size() - 4);
    return t + ".sfz";
}

}  // namespace

bool HasSfzFile(const std::vector<std::string>& lowerNames, const std::string& name) {
    return std::binary_search(lowerNames.begin(), lowerNames.end(), sfzNameFor(name));
}

FolderListing ListInstrumentFolder(std::vector<std::string> fileNames, const std::string& currentName,
                                   bool hideConverted) {
    struct Entry {
        std::string lower;
        std::string name;
    };
    std::vector<Entry> entries;
    entries.reserve(fileNames.size());
    for (auto& n : fileNames) entries.push_back({platform::lower(n), std::move(n)});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.lower != b.lower ? a.lower < b.lower : a.name < b.name;
    });

    std::vector<std::string> lowerNames;
    if (hideConverted) {
        lowerNames.reserve(entries.size());
        for (const auto& e : entries) lowerNames.push_back(e.lower);  // already sorted
    }

    const std::string current = platform::lower(currentName);
    FolderListing listing;
    listing.rows.reserve(entries.size());
    for (auto& e : entries) {
        if (hideConverted && HasSfzFile(lowerNames, e.name)) continue;
        if (!endsWithExs(e.lower)) continue;
        FolderRow row;
        row.text = e.name.substr(0, e.name.size() - 4);
        row.current = e.lower == current;
        if (!row.current) {
            if (listing.nextFilename.empty() && !listing.rows.empty() && listing.rows.back().current)
                listing.nextFilename = e.name;
        } else if (!listing.rows.empty()) {
            listing.previousFilename = listing.rows.back().fileName;
        }
        row.fileName = std::move(e.name);
        listing.rows.push_back(std::move(row));
    }
    return listing;
}

}  // namespace model
