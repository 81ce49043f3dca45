#pragma once
// The list of the instruments that lie beside the current one: sorted rows,
// the current one marked, and its two neighbours for Previous and Next.

#include <string>
#include <vector>

namespace model {

struct FolderRow {
    std::string text;      // the file name without its last four characters
    std::string fileName;  // the real name of the file, as the folder gives it
    bool current = false;  // shown in bold
};

struct FolderListing {
    std::vector<FolderRow> rows;
    std::string previousFilename;  // real name of the row above the current one, or ""
    std::string nextFilename;      // real name of the row below the current one, or ""
};

// Whether `name` has a converted SFZ file among `folderNames`: the name in
// lower case without its final ".exs", then ".sfz", compared without regard
// to letter case. `lowerNames` are the folder's names, lower-cased and sorted.
bool HasSfzFile(const std::vector<std::string>& lowerNames, const std::string& name);

// Builds the listing from the names of a folder's entries that are not
// folders. Names ending in ".exs" in any letter case are listed, sorted
// without regard to case; with `hideConverted`, names that have an SFZ file
// beside them are left out.
FolderListing ListInstrumentFolder(std::vector<std::string> fileNames, const std::string& currentName,
                                   bool hideConverted);

}  // namespace model
