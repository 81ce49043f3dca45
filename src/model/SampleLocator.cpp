#include "model/EXS24Records.h"
#include "platform/FileItem.h"
#include "platform/Text.h"

#include <array>

namespace model {

std::string BaseName(const std::string& instrumentFileName) {
    return platform::removeAllIgnoreCase(instrumentFileName, ".exs");
}

namespace {

bool itemExists(const std::string& pathText) {
    const auto item = platform::FileItem::fromPath(pathText);
    return item && item->exists();
}

// Accepts a candidate when the item can be made and its parent is a
// folder; gives the parent's native path then.
bool acceptParent(const std::string& pathText, std::string& folder) {
    const auto item = platform::FileItem::fromPath(pathText);
    if (!item) return false;
    const auto parent = item->parent();
    if (!parent || !parent->isFolder()) return false;
    folder = parent->nativePath();
    return true;
}

}  // namespace

bool EXS24Sample::IfFileExists() const {
    if (SampleName.empty()) return false;
    return itemExists(SamplePath + SampleName);
}

void EXS24Sample::CorrectSamplePath(const platform::FileItem& instrument) {
    // The recorded folder gets its closing "/" before it is tested, so a
    // folder recorded without one still finds its file.
    if (SamplePath.empty() || SamplePath.back() != '/') SamplePath += '/';
    if (SampleName.empty() || IfFileExists()) return;

    const auto parent = instrument.parent();
    if (!parent) return;
    const std::string P = parent->nativePath();

    std::string folder;
    const auto existingFile = platform::FileItem::fromPath(P + "/" + SampleName);
    if (existingFile && existingFile->exists() && acceptParent(P + "/" + SampleName, folder)) {
        SamplePath = folder;
        return;
    }

    const std::string B = BaseName(instrument.name());
    if (B.size() < 2) return;
    const std::array<std::string, 7> candidates = {
        B + " Samples/",   B + " Multisamples/", "Multisamples " + B + "/", "Multisamples/",
        "Samples " + B + "/", "SFZ Samples " + B + "/", "SFZ Samples/",
    };
    for (const auto& candidate : candidates) {
        if (acceptParent(P + "/" + candidate + SampleName, folder)) {
            SamplePath = folder;
            return;
        }
    }
}

}  // namespace model

