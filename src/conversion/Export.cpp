#include "conversion/Export.h"

#include "model/EXS24Records.h"
#include "platform/FileCopy.h"
#include "platform/FileItem.h"
#include "platform/TextOutput.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace conversion {

std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

// Copies every entry into the folder at `folderPath`. The folder is asked
// for before every entry (an entry that cannot be copied too); an existing
// one stays with its content.
void copyEntries(const std::vector<std::string>& entries, const std::string& folderPath, const ExportHooks& hooks,
                 ExportResult& result) {
    const std::optional<platform::FileItem> destination = platform::FileItem::fromPath(folderPath);
    if (destination) result.samplesFolder = destination->path();
    for (const std::string& entry : entries) {
        std::error_code ignored;
        if (destination) std::filesystem::create_directory(destination->path(), ignored);
        const std::optional<platform::FileItem> source = platform::FileItem::fromPath(entry);
        bool ok = false;
        if (source && destination) {
            call(hooks.beforeEntry);
            ok = platform::copyFileOrFolder(*source, *destination);
        }
        if (ok) {
            ++result.copied;
        } else {
            if (result.notCopied == 0) result.firstFailure = entry;
            ++result.notCopied;
        }
    }
}

}  // namespace

ExportResult exportInstrument(const ExportRequest& request, const ExportHooks& hooks) {
    ExportResult result;
    std::optional<platform::FileItem> folder;
    if (const auto instrument = platform::FileItem::fromPath(request.instrumentPath)) folder = instrument->parent();
    if (characterCount(request.sfzText) <= kLongestTextNotExported || !folder) return result;

    // Worked out once: serves both the SFZ file and the sample folder.
    result.baseName = model::BaseName(platform::FileItem::fromPath(request.instrumentPath)->name());
    const std::string folderPath = folder->nativePath();
    const std::optional<platform::FileItem> sfzFile = platform::FileItem::fromPath(folderPath + "/" + result.baseName + ".sfz");
    if (sfzFile) result.sfzPath = sfzFile->path();
    if (!sfzFile || !platform::writeWindows1252File(sfzFile->path(), request.sfzText)) {
        result.sfz = ExportResult::Sfz::Failed;
        return result;
    }
    result.sfz = ExportResult::Sfz::Written;

    if (!request.copySamples) return result;
    result.copyRan = true;
    call(hooks.copyStarts);
    copyEntries(request.copyList, folderPath + "/" + result.baseName + " Samples/", hooks, result);
    call(hooks.copyEnds);
    return result;
}

}  // namespace conversion
