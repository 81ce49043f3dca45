#include "model/SampleLocator.h"

#include "model/EXS24Records.h"
#include "model/FileProbe.h"
#include "platform/FileItem.h"
#include "platform/Text.h"

namespace model {

std::string BaseName(const std::string& instrumentFileName) {
    return platform::removeAllIgnoreCase(instrumentFileName, kInstrumentExtension);
}

std::string SfzFileName(const std::string& baseName) { return baseName + std::string(kSfzExtension); }

std::string SamplesFolderName(const std::string& baseName) { return baseName + " Samples"; }

std::vector<std::string> SampleFolderCandidates(const std::string& B) {
    if (platform::characterCount(B) < 2) return {};
    return {
        SamplesFolderName(B) + "/",
        B + " Multisamples/",
        "Multisamples " + B + "/",
        "Multisamples/",
        "Samples " + B + "/",
        "SFZ Samples " + B + "/",
        "SFZ Samples/",
    };
}

std::string ExistingParentFolder(const std::string& pathText, FileProbe& probe) {
    const auto item = platform::FileItem::fromPath(pathText);
    if (!item) return {};
    const auto parent = item->parent();
    if (!parent || !probe.isFolder(parent->path())) return {};
    return parent->path() == "/" ? std::string("/") : parent->path() + "/";
}

bool EXS24Sample::IfFileExists(FileProbe& probe) const {
    if (SampleName.empty()) return false;
    return probe.exists(SamplePath + SampleName);
}

// The two calls without a probe are the record's own interface; the
// conversion run passes its probe, so only the tests call these.
bool EXS24Sample::IfFileExists() const {
    FileProbe probe;
    return IfFileExists(probe);
}

void EXS24Sample::CorrectSamplePath(const platform::FileItem& instrument) {
    FileProbe probe;
    CorrectSamplePath(instrument, probe);
}

void EXS24Sample::CorrectSamplePath(const platform::FileItem& instrument, FileProbe& probe) {
    // The recorded folder gets its closing "/" before it is tested, so a
    // folder recorded without one still finds its file.
    if (SamplePath.empty() || SamplePath.back() != '/') SamplePath += '/';
    // A sample without a name would name a folder: it is never found.
    if (SampleName.empty() || IfFileExists(probe)) return;

    const auto parent = instrument.parent();
    if (!parent) return;
    const std::string P = parent->nativePath();

    // Beside the instrument.
    const std::string beside = P + "/" + SampleName;
    if (probe.exists(beside)) {
        const std::string folder = ExistingParentFolder(beside, probe);
        if (!folder.empty()) {
            SamplePath = folder;
            return;
        }
    }

    // The sample folders beside the instrument. A folder that exists is
    // settled on, whether or not it holds the file.
    for (const auto& candidate : SampleFolderCandidates(BaseName(instrument.name()))) {
        const std::string folder = ExistingParentFolder(P + "/" + candidate + SampleName, probe);
        if (!folder.empty()) {
            SamplePath = folder;
            return;
        }
    }
}

}  // namespace model
