#pragma once
// The names an instrument gives to what lies beside it, and the helpers of
// the search for a sample file near the instrument when it is not where the
// instrument says. The names serve the export, the folder list and the
// first path mode too; the search itself is the sample record's
// (EXS24Sample::IfFileExists and EXS24Sample::CorrectSamplePath of
// EXS24Records.h, defined in SampleLocator.cpp).

#include <string>
#include <string_view>
#include <vector>

namespace model {

class FileProbe;

// The ending of an instrument file's name, in any letter case: what the
// folder list shows and what the base name leaves out. (A drop and the open
// dialog go by the instrument's file type, app::FileTypes.)
inline constexpr std::string_view kInstrumentExtension = ".exs";

// The instrument file's name with every kInstrumentExtension removed, in any
// letter case.
std::string BaseName(const std::string& instrumentFileName);

// The names an instrument gives, from its base name, to what lies beside it:
// its SFZ file "<base name>.sfz", and its sample folder "<base name>
// Samples", which the export fills, the first path mode's default_path
// names and the sample search tries first.
inline constexpr std::string_view kSfzExtension = ".sfz";
std::string SfzFileName(const std::string& baseName);
std::string SamplesFolderName(const std::string& baseName);

// The sample folders beside the instrument, relative to its folder and each
// ending with "/", in the order they are searched; none when the base name
// has fewer than two characters (counted as UTF-8 characters, not bytes).
std::vector<std::string> SampleFolderCandidates(const std::string& baseName);

// The folder (ending with "/") that holds the item the path text names,
// when an item can be made from the text and that folder exists; "" else.
std::string ExistingParentFolder(const std::string& pathText, FileProbe& probe);

}  // namespace model
