/*
 * Works out the bits, group and ACL handling of copies by whether the source is open to all, then
 * holds made copies to them. openCopyRights and privateRights give the target modes. checkRights
 * compares a made copy with them, only clearing group and other bits or giving a folder's owner
 * full rights back. File copies go through madeFileRights, then giveFileRights. A folder copy is
 * made by makeFolderCopy, and an existing folder is judged by hiddenCopy and mayHoldCopy.
 */
#include "platform/copy/CopyRights.h"

#include "platform/AccessRights.h"
#include "platform/copy/FileCopy.h"

#include <unistd.h>

#include <cerrno>

namespace platform::copying {

Into Into::folder(int fd, const std::string& path, const FileId& key) {
    Into into{.fd = fd, .key = key};
    struct stat st;
    // Without a descriptor or on a failed fstat, id, group and defaultAcl keep their defaults.
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        into.id = idOf(st);
        into.group = groupOfNewEntries(st);
        into.defaultAcl = hasDefaultAcl(fd);
    }
    into.path = nameIn(nullptr, path, into.id);
    return into;
}

namespace {

// fchmod, also on a folder open with O_PATH (through its /proc path).
bool changeMode(int fd, mode_t mode) {
    // Only EBADF, as fchmod gives on an O_PATH descriptor, leads to chmod through the /proc path.
    if (::fchmod(fd, mode) == 0) return true;
    return errno == EBADF && procFdUsable() && ::chmod(procFdPath(fd).c_str(), mode) == 0;
}

}  // namespace

gid_t groupOfNewEntries(const struct stat& st) { return (st.st_mode & S_ISGID) ? st.st_gid : ::getegid(); }

mode_t openCopyRights(const struct stat& source, gid_t group) {
    const bool folder = S_ISDIR(source.st_mode);
    mode_t rights = source.st_mode & (folder ? 0777 | S_ISVTX : 0777);
    // The group keeps only the bits others also have: a source of 0775 under another group gives
    // 0755.
    if (group != source.st_gid) rights = (rights & ~S_IRWXG) | (rights & S_IRWXG & ((rights & S_IRWXO) << 3));
    if (folder) rights |= S_IRWXU;
    return rights;
}

mode_t privateRights(const struct stat& source) { return S_ISDIR(source.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR; }

bool checkRights(int out, const struct stat& source, bool open, gid_t* group) {
    struct stat made;
    if (::fstat(out, &made) != 0) return false;
    if (group) *group = made.st_gid;
    const mode_t rights = open ? openCopyRights(source, made.st_gid) : privateRights(source);
    const mode_t beyond = made.st_mode & (S_IRWXG | S_IRWXO) & ~rights;
    const bool ownerShort = S_ISDIR(made.st_mode) && (made.st_mode & S_IRWXU) != S_IRWXU;
    if (!beyond && !ownerShort) return true;
    // Only the bits beyond are cleared, and special bits stay; a folder gets its owner's rwx back.
    // A private file made 0664 becomes 0600.
    return changeMode(out, ((made.st_mode & 07777) & ~beyond) | (S_ISDIR(made.st_mode) ? S_IRWXU : 0));
}

mode_t madeFileRights(const Into& into, const struct stat& st, bool open) {
    if (into.defaultAcl || !open) return privateRights(st);
    return openCopyRights(st, into.group);
}

bool giveFileRights(int out, const Into& into, const struct stat& st, bool open) {
    // What was made decides: a private copy loses whatever ACL it took, also
    // from a default ACL given to its folder after that folder was looked at
    // (which only its owner may give: where no other user may write it and
    // none was seen, the copy took none).
    if (!open) return (!into.defaultAcl && !into.othersWrite) || removeAcls(out, false);
    // Under a default ACL, madeFileRights made the copy owner-only, so its open bits are set here.
    if (into.defaultAcl && ::fchmod(out, bitsOfNewEntry(into.fd, openCopyRights(st, into.group))) != 0) return false;
    // Once a copy in this folder got the foreseen group, later copies skip the check.
    if (into.groupSeen) return true;
    gid_t group = 0;
    if (!checkRights(out, st, open, &group)) return false;
    into.groupSeen = group == into.group;
    return true;
}

posix::UniqueFd makeFolderCopy(const Into& into, const std::string& name, const struct stat& src, bool open, uid_t user,
                               IoStatus& status, bool& made, bool& linked) {
    posix::UniqueFd copy(openDestinationFolder(into.fd, name, status,
                                               open ? openCopyRights(src, into.group) : privateRights(src), &made,
                                               !open, &linked, user));
    // Only a folder made here is checked. errno is kept across the fstat and the removal, which
    // needs the made folder's device and inode.
    if (copy && made && !checkRights(copy.get(), src, open)) {
        const int error = errno;
        struct stat madeSt;
        const bool known = ::fstat(copy.get(), &madeSt) == 0;
        copy.reset();
        if (known) removeMadeFolder(into.fd, name, madeSt);
        errno = error;
    }
    return copy;
}

bool hiddenCopy(const WayPtr& way, const struct stat& src) {
    // A null way, or a source lacking read for its group or for others, makes the copy hidden.
    return !(way && way->open && (src.st_mode & S_IRGRP) && (src.st_mode & S_IROTH));
}

bool mayHoldCopy(int copy, const Into& into, const struct stat& src, bool open, bool hidden, bool linked, uid_t user,
                 IoStatus& status) {
    if (!hidden) return true;
    struct stat st;
    if (::fstat(copy, &st) != 0) {
        status = IoStatus::fromErrno(errno);
        return false;
    }
    if (st.st_uid != user) {
        status = IoStatus::because(kOthersFolderReason);
        return false;
    }
    if (!into.othersWriteOnWay) return true;
    // Narrowed only inside the sample folder: never a link's target.
    if (linked) {
        status = IoStatus::because(kLinkedFolderReason);
        return false;
    }
    // A private copy loses its ACLs before its bits are narrowed; an open one only has its bits
    // checked.
    if ((open || removeAcls(copy, true)) && checkRights(copy, src, open)) return true;
    status = IoStatus::fromErrno(errno);
    return false;
}

}  // namespace platform::copying
