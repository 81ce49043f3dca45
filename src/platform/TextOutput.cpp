/*
 * writeFileAtomically resolves the destination folder and sweeps its stale temporary files. It
 * then writes the bytes into a PendingFile, commits it under the final name and flushes the
 * folder. The two withheldFrom overloads compute which group and other permission bits a file made
 * from a source must lack, so that it is no more readable than that source.
 */
#include "platform/TextOutput.h"

#include "platform/AccessRights.h"
#include "platform/Posix.h"
#include "platform/TempName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

IoStatus writeFileAtomically(int folderFd, const std::string& name, std::string_view bytes, const MadeFrom* madeFrom) {
    if (name.empty() || name.find('/') != std::string::npos) return IoStatus::fromErrno(EISDIR);
    int resolved = -1;
    std::string finalName;
    const IoStatus where = resolveDestinationFile(folderFd, name, resolved, finalName);
    if (!where.ok()) return where;
    posix::UniqueFd folder(resolved);
    removeStaleTempFiles(folder.get());

    struct stat existing;
    const bool replacing = ::fstatat(folder.get(), finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return IoStatus::fromErrno(EISDIR);

    // Only the user's own file hands its bits on, and only its permission bits.
    const bool keepBits = replacing && S_ISREG(existing.st_mode) && existing.st_uid == ::geteuid();
    // With a source, the file starts at 0600 so that nobody else can open it before its bits are
    // set below.
    PendingFile file(folder.get(), madeFrom ? 0600 : 0666);
    if (!file.valid()) return IoStatus::fromErrno(errno);
    if (madeFrom) {
        // Its bits before its content: what the system or the old file would
        // give it, less what its source withholds; withheld, no ACL either.
        struct stat made;
        if (::fstat(file.fd(), &made) != 0) return IoStatus::fromErrno(errno);
        const mode_t withheld = withheldFrom(*madeFrom, made.st_gid);
        // For example, kept bits 0664 with 0007 withheld give 0660.
        const mode_t bits = (keepBits ? existing.st_mode & 0777 : bitsOfNewEntry(folder.get(), 0666)) & ~withheld;
        if (withheld && !removeAcls(file.fd(), false)) return IoStatus::fromErrno(errno);
        if ((made.st_mode & 07777) != bits && ::fchmod(file.fd(), bits) != 0) return IoStatus::fromErrno(errno);
    }
    if (!posix::writeAll(file.fd(), bytes)) return IoStatus::fromErrno(errno);
    // Without a source, kept bits are set after writing; a replaced file of another user leaves
    // the umask-applied default.
    if (keepBits && !madeFrom && ::fchmod(file.fd(), existing.st_mode & 0777) != 0) return IoStatus::fromErrno(errno);
    if (!file.commit(finalName, true)) return IoStatus::fromErrno(errno);
    ::fsync(folder.get());  // the new name on the disk; some file systems refuse this
    return {};
}

mode_t withheldFrom(const ReadRights& source, gid_t group) {
    constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
    if (!source.known || source.aclBeyondMode || (source.throughLink && !source.openToAll)) return kOthers;
    const bool othersRead = (source.mode & S_IROTH) != 0;
    const mode_t fromOthers = othersRead ? 0 : S_IRWXO;
    // For another group, a source of 0644 gives others' 04, shifted to 040, so 030 is withheld and
    // that group may at most read.
    if (group != source.group) return fromOthers | (S_IRWXG & ~((source.mode & S_IRWXO) << 3));
    return fromOthers | ((source.mode & S_IRGRP) ? 0 : S_IRWXG);
}

mode_t withheldFrom(const MadeFrom& source, gid_t group) {
    const ReadRights& atRead = source.atRead;
    const ReadRights& now = source.now;
    // An unknown look, or different files found by the two looks, withholds all group and other
    // bits.
    if (!atRead.known || !now.known || atRead.file != now.file) return S_IRWXG | S_IRWXO;
    return withheldFrom(atRead, group) | withheldFrom(now, group);
}

}  // namespace platform
