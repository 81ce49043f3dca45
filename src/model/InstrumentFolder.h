#pragma once
// The list of the instruments that lie beside the current one: sorted rows,
// the current one marked, and its two neighbours for Previous and Next.
// Names are compared by lower-casing both sides, every letter (see
// platform/NameCase.h). The folder's names are kept in one buffer; rows
// refer to them, so no name is copied per row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The names of a folder's entries that are not folders (links to files
// count as files), in the folder's own order.
class FolderNames {
public:
    FolderNames() = default;
    FolderNames(std::initializer_list<std::string_view> names);  // test-seam

    // Throws platform::FileError when the folder cannot be listed. With
    // `keep`, only the names for which it answers true are kept (and only
    // those are looked at further).
    static FolderNames read(const std::string& folderPath, bool (*keep)(std::string_view name) = nullptr);

    void add(std::string_view name);
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The names' bytes, one name after the other, and how many there are.
    const char* data() const { return bytes_.data(); }
    std::size_t bytes() const { return bytes_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return {bytes_.data() + begin, ends_[i] - begin};
    }

private:
    std::string bytes_;                // the names one after the other
    std::vector<std::uint32_t> ends_;  // where each name ends in bytes_
};

struct FolderListing {
    FolderNames names;                       // the folder's names
    std::vector<std::uint32_t> rows;         // per row, in order: its name's index in `names`
    std::vector<std::uint32_t> currentRows;  // the rows shown in bold, ascending
    std::string previousFilename;            // real name of the row above the current one, or ""
    std::string nextFilename;                // real name of the row below the current one, or ""

    std::size_t rowCount() const { return rows.size(); }
    // The real name of the row's file, as the folder gives it.
    std::string_view fileName(std::size_t row) const { return names[rows[row]]; }
    // The row's text: the file name without its last four characters.
    std::string_view rowText(std::size_t row) const {
        const std::string_view n = fileName(row);
        return n.substr(0, n.size() - 4);
    }
};

// kept-for-design: only Window1::GibtEsHierzuSFZFile and _Fast call these
// two (the folder list finds SFZ files in ListInstrumentFolder).
// The name of an instrument's SFZ file: the name lower-cased, without its
// final ".exs" when it has one, then ".sfz" ("Drums.exs.exs" → "drums.exs.sfz").
std::string SfzNameFor(std::string_view name);
// Whether `names` hold the SFZ file of `name`: an entry whose lower-cased
// name is SfzNameFor(name). Goes through the names one by one.
bool HasSfzFile(const FolderNames& names, std::string_view name);

// Whether a name can matter to the listing: an instrument's or an SFZ
// file's (a filter for FolderNames::read).
bool MattersToListing(std::string_view name);

// Builds the listing from the names of a folder's entries that are not
// folders. Names ending in ".exs" in any letter case are listed in the order
// of platform::compareIgnoringCase, names equal but for letter case in the
// order of their bytes; with `hideConverted`, names that have an SFZ file
// beside them (as HasSfzFile tells) are left out. Rows whose name equals
// `currentName` but for letter case are the current ones.
FolderListing ListInstrumentFolder(FolderNames names, std::string_view currentName, bool hideConverted);

}  // namespace model
