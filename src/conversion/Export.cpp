#include "conversion/Export.h"

#include "model/SampleLocator.h"
#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/Text.h"
#include "platform/TextOutput.h"

#include <cerrno>
#include <optional>
#include <set>

namespace conversion {

namespace {

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

// Copies every entry into the folder `folderName` inside the instrument's
// folder. The folder is made before every entry (an entry that cannot be
// copied too); an existing one stays with its content.
void copyEntries(const std::vector<std::string>& entries, const std::string& instrumentFolder,
                 const std::string& folderName, const ExportHooks& hooks, ExportResult& result) {
    result.samplesFolder = platform::FileItem::fromPath(instrumentFolder + "/" + folderName)->path();
    platform::posix::UniqueFd parent = platform::posix::openFolder(instrumentFolder);
    const int parentError = errno;
    platform::CopySession session;
    std::set<std::string> failed;
    for (const std::string& entry : entries) {
        platform::IoStatus status = platform::IoStatus::fromErrno(parentError);
        platform::posix::UniqueFd destination;
        if (parent) destination.reset(platform::openDestinationFolder(parent.get(), folderName, status));
        if (status.refused()) {
            result.samplesFolderRefused = true;
            result.samplesFolderStatus = status;
            return;
        }
        if (failed.count(entry)) continue;  // told once
        platform::CopyResult copied;
        if (!platform::FileItem::fromPath(entry)) {
            copied = session.notCopied(entry, result.samplesFolder, platform::IoStatus::fromErrno(ENOENT));
        } else if (!destination) {
            copied = session.notCopied(entry, result.samplesFolder, status);  // a folder entry counts its files
        } else {
            if (hooks.beforeEntry && hooks.beforeEntry() == HookAnswer::Stop) {
                result.stopped = true;
                return;
            }
            copied = session.copyInto(entry, destination.get(), result.samplesFolder);
        }
        if (!copied.ok()) failed.insert(entry);
        result.copy.add(copied);
    }
}

}  // namespace

ExportResult exportInstrument(const ExportRequest& request, const ExportHooks& hooks) {
    ExportResult result;
    const std::optional<platform::FileItem> instrument = platform::FileItem::fromPath(request.instrumentPath);
    std::optional<platform::FileItem> folder;
    if (instrument) folder = instrument->parent();
    if (platform::characterCount(request.sfzText) <= kLongestTextNotExported || !folder) return result;

    // Worked out once: serves both the SFZ file and the sample folder.
    result.baseName = model::BaseName(instrument->name());
    const std::string folderPath = folder->path();
    result.sfzPath = platform::FileItem::fromPath(folderPath + "/" + model::SfzFileName(result.baseName))->path();
    // The text's bytes as they are: names exactly as the instrument gives them.
    result.sfzStatus = platform::writeFileAtomically(result.sfzPath, request.sfzText);
    if (!result.sfzStatus.ok()) {
        result.sfz = result.sfzStatus.refused() ? ExportResult::Sfz::Refused : ExportResult::Sfz::Failed;
        return result;
    }
    result.sfz = ExportResult::Sfz::Written;

    if (!request.copySamples) return result;
    result.copyRan = true;
    call(hooks.copyStarts);
    copyEntries(request.copyList, folderPath, model::SamplesFolderName(result.baseName), hooks, result);
    call(hooks.copyEnds);
    return result;
}

}  // namespace conversion
