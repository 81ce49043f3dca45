#include "conversion/Export.h"

#include "model/SampleLocator.h"
#include "platform/Failure.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/Text.h"
#include "platform/TextOutput.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace conversion {

namespace {

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

// Copies every entry into the folder `folderName` inside the open folder
// `parentFd` (the instrument's folder). The folder is made before every
// entry (an entry that cannot be copied too); an existing one stays with its
// content. An entry whose text was met before in this export is passed over
// at once: it was copied, or counted, the first time.
void copyEach(const std::vector<std::string>& entries, int parentFd, const std::string& folderName,
              const ExportHooks& hooks, platform::CopySession& session, ExportResult& result) {
    session.beforeEntry = [&hooks] { return !hooks.beforeEntry || hooks.beforeEntry() != HookAnswer::Stop; };
    std::unordered_set<std::string_view> met;
    // Made in another user's folder, the sample folder takes no ACL of theirs.
    const bool othersFolder = platform::isAnotherUsersFolder(parentFd);
    const uid_t user = platform::exportingUser();
    for (const std::string& entry : entries) {
        if (!met.insert(entry).second) continue;
        platform::IoStatus status;
        bool linked = false;
        platform::posix::UniqueFd destination(
            platform::openDestinationFolder(parentFd, folderName, status, 0777, nullptr, othersFolder, &linked, user));
        if (status.refused()) {
            result.samplesFolderRefused = true;
            result.samplesFolderStatus = status;
            return;
        }
        platform::CopyResult copied;
        if (!platform::FileItem::fromPath(entry)) {
            copied = session.notCopied(entry, parentFd, result.samplesFolder, platform::IoStatus::fromErrno(ENOENT));
        } else if (!destination) {
            // a folder entry counts its files
            copied = session.notCopied(entry, parentFd, result.samplesFolder, status);
        } else {
            if (hooks.beforeEntry && hooks.beforeEntry() == HookAnswer::Stop) {
                result.stopped = true;
                return;
            }
            copied = session.copyInto(entry, destination.get(), result.samplesFolder, parentFd, linked);
        }
        result.copy.add(copied);
        if (session.stopped()) {
            result.stopped = true;
            return;
        }
        destination.reset();
        platform::faultPoint("sample folder closed");
    }
}

// The copy, and then the look whether its files are where the SFZ file's
// paths lead: files copied into a folder that `folderName` no longer names
// (moved away or replaced meanwhile, by a user who may write the
// instrument's folder) count as not copied. They stay where they are.
void copyEntries(const std::vector<std::string>& entries, int parentFd, const std::string& folderName,
                 const ExportHooks& hooks, ExportResult& result) {
    result.samplesFolder = platform::FileItem::fromPath(result.folderPath + "/" + folderName)->path();
    platform::CopySession session;
    copyEach(entries, parentFd, folderName, hooks, session, result);
    if (const std::size_t away = session.copiedOutside(parentFd, folderName); away > 0) {
        result.copy.copied -= away;
        result.copy.fail(result.samplesFolder, platform::IoStatus::because(kSamplesFolderMovedReason), away);
    }
}

// The export up to its end, told in `result`.
void exportInto(ExportResult& result, const ExportRequest& request, const ExportHooks& hooks) {
    const std::optional<platform::FileItem> instrument = platform::FileItem::fromPath(request.instrumentPath);
    std::optional<platform::FileItem> folder;
    if (instrument) folder = instrument->parent();
    if (!platform::hasMoreCharactersThan(request.sfzText, kLongestTextNotExported) || !folder) return;

    // Worked out once: serves both the SFZ file and the sample folder.
    result.baseName = model::BaseName(instrument->name());
    result.folderPath = folder->path();
    const std::string sfzName = model::SfzFileName(result.baseName);
    result.sfzPath = platform::FileItem::fromPath(result.folderPath + "/" + sfzName)->path();

    // The folder is looked up by its path once; everything is written
    // through this descriptor, and only when it is the very folder that the
    // conversion read the instrument through.
    const platform::posix::UniqueFd folderFd(platform::openFolderToFill(result.folderPath));
    if (!folderFd) {
        result.sfzStatus = platform::IoStatus::fromErrno(errno);
        result.sfz = ExportResult::Sfz::Failed;
        return;
    }
    // Device, inode, birth time and generation alike: a folder made later
    // that was given the freed inode number is another folder.
    const platform::BirthIdentity opened = platform::posix::birthIdentityOf(folderFd.get());
    if (!request.instrumentFolder.known() || opened != request.instrumentFolder) {
        result.sfz = ExportResult::Sfz::FolderReplaced;
        return;
    }

    // The text's bytes as they are: names exactly as the instrument gives
    // them; no more open than the instrument as it was read, nor than it
    // stands now (looked at again, unopened, on the same way).
    const platform::MadeFrom madeFrom{request.instrumentRights, instrument->rightsNow()};
    result.sfzStatus = platform::writeFileAtomically(folderFd.get(), sfzName, request.sfzText, &madeFrom);
    if (!result.sfzStatus.ok()) {
        result.sfz = result.sfzStatus.refused() ? ExportResult::Sfz::Refused : ExportResult::Sfz::Failed;
        return;
    }
    result.sfz = ExportResult::Sfz::Written;

    if (!request.copySamples) return;
    result.copyRan = true;
    call(hooks.copyStarts);
    copyEntries(request.copyList, folderFd.get(), model::SamplesFolderName(result.baseName), hooks, result);
    call(hooks.copyEnds);
}

}  // namespace

ExportResult exportInstrument(const ExportRequest& request, const ExportHooks& hooks) {
    ExportResult result;
    platform::catchFailures([&] { exportInto(result, request, hooks); },
                            [&result](const platform::Failure& failure) {
                                if (!failure.ours) throw;  // the input's and the system's pass on
                                result.outcome = ExportResult::Outcome::InternalError;
                                result.failure = failure.text;
                            });
    return result;
}

const char* nameOf(ExportResult::Sfz sfz) {
    using Sfz = ExportResult::Sfz;
    switch (sfz) {
    case Sfz::NotExported: return "NotExported";
    case Sfz::Failed: return "Failed";
    case Sfz::Refused: return "Refused";
    case Sfz::FolderReplaced: return "FolderReplaced";
    case Sfz::Written: return "Written";
    }
    return "?";
}

const char* nameOf(ExportResult::Outcome outcome) {
    return outcome == ExportResult::Outcome::InternalError ? "InternalError" : "Ended";
}

std::string ExportResult::failureText() const {
    std::string text = std::string("SFZ ") + nameOf(sfz);
    if (!sfzStatus.ok()) text += " (" + sfzStatus.reason() + ")";
    if (samplesFolderRefused) text += "; samples folder refused (" + samplesFolderStatus.reason() + ")";
    if (copyRan) text += "; " + std::to_string(copy.copied) + " copied";
    if (!copy.ok())
        text += ", " + std::to_string(copy.notCopied) + " not copied, first " + copy.failedPath + ": " +
                copy.status.reason();
    if (stopped) text += "; stopped";
    if (outcome == Outcome::InternalError) text += "; ended by an internal error: " + failure;
    return text;
}

}  // namespace conversion
