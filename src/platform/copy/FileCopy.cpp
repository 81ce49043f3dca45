/*
 * Copies a source into a destination folder, or counts it as not copied, through a fresh Copier
 * per call that adds into one CopyResult. A CopySession keeps its ledger across calls, along with
 * records of how many files went into each destination folder. From those records, copiedOutside
 * works out how many files landed somewhere other than a given folder. A CopyResult keeps the path
 * and reason of its first failure only, beside the running counts.
 */
#include "platform/copy/FileCopy.h"

#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/copy/CopyWalk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

// Only the first failure sets the path and reason; later ones add to the count. For example,
// fail("a", r1, 2) then fail("b", r2, 3) leaves "a", r1 and 5.
void CopyResult::fail(const std::string& path, const IoStatus& why, std::size_t count) {
    if (notCopied == 0) {
        failedPath = path;
        status = why;
    }
    notCopied += count;
}

void CopyResult::add(const CopyResult& other) {
    // Going through fail means the other result's first failure is kept only if this one has none
    // yet.
    if (other.notCopied > 0) fail(other.failedPath, other.status, other.notCopied);
    copied += other.copied;
}

using copying::Copier;
using copying::Into;
using copying::SourceText;
using posix::UniqueFd;

CopyResult CopySession::copyInto(const std::string& source, int destinationFd, const std::string& destinationPath,
                                 int holderFd, bool linked) {
    CopyResult result;
    Copier copier(ledger_, beforeEntry, result, destinationFd);
    Into into = Into::folder(destinationFd, destinationPath, ledger_.topKey(destinationPath));
    copier.judgeTop(into, holderFd);
    into.linked = linked;
    const SourceText at = SourceText::of(source);
    struct stat root;
    // The root holds every destination, so copying it would copy into itself; it counts once under
    // the name "/", or by its text when stat fails.
    if (at.root && ::stat("/", &root) == 0)  // the folder that holds every destination
        copier.failOne(at.path, &root, into, "/", IoStatus::because(kIntoItselfReason));
    else if (at.root)
        result.fail(source, IoStatus::because(kIntoItselfReason));
    else if (at.error != 0)
        copier.failOne(at.path, nullptr, into, at.name, IoStatus::fromErrno(at.error));
    else
        copier.copyTop(at, into);
    if (result.copied > 0) {
        const copying::Ledger::Top* top = copier.top();
        // Consecutive calls usually share a top, so the last record is tried before the search in
        // wroteInto.
        if (top && !written_.empty() && written_.back().held == top)  // mostly the folder of the entry before
            written_.back().copied += result.copied;
        else
            wroteInto(top, destinationFd, result.copied);
    }
    return result;
}

void CopySession::wroteInto(const copying::Ledger::Top* top, int destinationFd, std::size_t copied) {
    // A folder held keeps its number to itself: one record serves it.
    if (top && top->held) {
        for (Written& w : written_)
            if (w.held == top) {
                w.copied += copied;
                return;
            }
        written_.push_back({.held = top, .birth = std::nullopt, .copied = copied});
    } else {
        written_.push_back({.held = nullptr, .birth = posix::birthIdentityOf(destinationFd), .copied = copied});
    }
}

std::size_t CopySession::copiedOutside(int parentFd, const std::string& name) const {
    if (written_.empty()) return 0;
    struct stat st;
    // Flags 0 follow a link, so the folder found is the one a link named here leads to; when
    // nothing is there, every record counts as outside.
    const bool there = ::fstatat(parentFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    const FileIdentity now = there ? posix::identityOf(st) : FileIdentity{};
    std::optional<BirthIdentity> born;  // of the folder there, asked only of a folder not held
    std::size_t outside = 0;
    for (const Written& w : written_) {
        bool same = there && (w.held ? w.held->id == walk::idOf(st) : w.birth->identity == now);
        // A record without a held top matches by identity first, then by birth identity; the
        // latter is asked once per call and reused for later records.
        if (same && w.birth) {
            if (!born) {
                const UniqueFd folder(::openat(parentFd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                born = posix::birthIdentityOf(folder.get());
            }
            same = *born == *w.birth;
        }
        if (!same) outside += w.copied;
    }
    return outside;
}

CopyResult CopySession::notCopied(const std::string& source, int destinationParentFd,
                                  const std::string& destinationPath, const IoStatus& why) {
    CopyResult result;
    Copier copier(ledger_, beforeEntry, result, destinationParentFd);
    const Into into{
        .fd = -1, .path = copying::nameIn(nullptr, destinationPath), .key = ledger_.topKey(destinationPath)};
    const SourceText at = SourceText::of(source);
    struct stat root;
    if (at.root && ::stat("/", &root) == 0)
        copier.failOne(at.path, &root, into, "/", IoStatus::because(kIntoItselfReason));
    else if (at.error != 0 || at.root)
        copier.failOne(at.path, nullptr, into, at.name, why);
    else
        copier.countTop(at, into, why);
    return result;
}

CopyResult copyFileOrFolder(const std::string& source, const std::string& destinationFolder) {
    UniqueFd destination(openFolderToFill(destinationFolder));
    if (!destination) {
        CopyResult result;
        // Empty destination text reports ENOENT; otherwise the errno left after openFolderToFill
        // failed.
        result.fail(source, IoStatus::fromErrno(destinationFolder.empty() ? ENOENT : errno));
        return result;
    }
    CopySession session;
    return session.copyInto(source, destination.get(), destinationFolder);
}

bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder) {
    return copyFileOrFolder(source.path(), destinationFolder.path()).ok();
}

}  // namespace platform
