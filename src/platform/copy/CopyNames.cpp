/*
 * Keeps destination paths as chains of shared Named levels, one name each, writing their text out
 * only when asked. It records the copies made of each source file, at most one for each device and
 * mount. It links further names of the file to such a copy. The folder of an earlier copy is
 * reopened from the held destination descriptor, one level down at a time, each level checked by
 * device and inode. linkCopy links under a temporary name and checks that name before renaming it
 * into place.
 */
#include "platform/copy/CopyNames.h"

#include "platform/TempName.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform::copying {

Named::~Named() {
    // Taking `up` out first leaves this level's own member empty. The loop stops at the first
    // level still shared, which stays alive for its other holders.
    std::shared_ptr<const Named> next = std::move(up);
    // A level that only this chain holds gives up its own level above
    // before it goes, so its destructor finds nothing left to release.
    while (next && next.use_count() == 1) next = std::move(next->up);
}

NamedPtr nameIn(const NamedPtr& up, std::string_view name, const FileId& id) {
    return std::make_shared<const Named>(Named{up, std::string(name), id});
}

std::string textOf(const Named* folder) {
    std::vector<const Named*> levels;
    std::size_t size = 0;
    for (; folder; folder = folder->up.get()) {
        levels.push_back(folder);
        size += folder->name.size() + 1;
    }
    std::string text;
    text.reserve(size);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        // A '/' goes between levels unless the text already ends with one: a top "/dst/" with
        // levels "a" and "b" gives "/dst/a/b", and a top "/" gives "/a/b".
        if (level != levels.rbegin() && (text.empty() || text.back() != '/')) text += '/';
        text += (*level)->name;
    }
    return text;
}

std::string textOf(const Named* folder, std::string_view name) {
    std::string text = textOf(folder);
    if (text.empty() || text.back() != '/') text += '/';
    text += name;
    return text;
}

const MadeCopy* MadeCopies::on(dev_t device, std::uint64_t mount,
                               const std::function<std::uint64_t(const MadeCopy&)>& mountOfCopy) {
    // Empty slots and copies on another device never match. A copy's mount is asked of
    // `mountOfCopy` at most once, then kept in the copy through mountKnown.
    const auto there = [&](MadeCopy& copy) {
        if (!copy.folder || copy.id.first != device) return false;
        if (!copy.mountKnown) {
            copy.mount = mountOfCopy(copy);
            copy.mountKnown = true;
        }
        return copy.mount == mount;
    };
    if (there(first_)) return &first_;
    for (MadeCopy& copy : more_)
        if (there(copy)) return &copy;
    return nullptr;
}

bool MadeCopies::liesAt(const FileId& folder, const std::string& name) const {
    if (first_.folder && first_.folder->id == folder && first_.name == name) return true;
    for (const MadeCopy& copy : more_)
        if (copy.folder->id == folder && copy.name == name) return true;
    return false;
}

std::optional<MadeCopy> MadeCopies::put(MadeCopy copy) {
    const auto sameMount = [&](const MadeCopy& other) {
        return other.id.first == copy.id.first && other.mount == copy.mount;
    };
    // The slot taken is `first_` while it is empty or on the same device and mount, else the first
    // such entry of `more_`. With none, the copy is appended and nothing is replaced.
    MadeCopy* there = first_.folder && !sameMount(first_) ? nullptr : &first_;
    for (MadeCopy& other : more_)
        if (!there && sameMount(other)) there = &other;
    if (!there) {
        more_.push_back(std::move(copy));
        return std::nullopt;
    }
    std::optional<MadeCopy> replaced;
    if (there->folder) replaced = std::move(*there);
    *there = std::move(copy);
    return replaced;
}

posix::UniqueFd reachCopyFolder(const Named& folder, int topFd, const FileId& topId) {
    std::vector<const Named*> down;
    for (const Named* level = &folder; level; level = level->up.get()) down.push_back(level);
    if (topFd < 0 || down.back()->id != topId) return {};
    // The top level must be the destination held. The duplicate leaves the caller's `topFd` open,
    // and it is what comes back when `folder` is the top itself.
    posix::UniqueFd at(::fcntl(topFd, F_DUPFD_CLOEXEC, 0));
    // Walks down from just below the top; a failed open or a differing id empties `at` and ends
    // the loop.
    for (std::size_t i = down.size() - 1; at && i-- > 0;) {
        at.reset(::openat(at.get(), down[i]->name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (at && (::fstat(at.get(), &st) != 0 || idOf(st) != down[i]->id)) at.reset();
    }
    return at;
}

std::uint64_t mountOf(int fd) {
    struct statx sx;
    // Asked of the descriptor itself through an empty path; a mask without STATX_MNT_ID yields 0.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return 0;
    return sx.stx_mnt_id;
}

posix::UniqueFd holdCopy(int procFds, int file) {
    return holdWithinReserve(posix::UniqueFd(procFds >= 0
                                                 ? ::openat(procFds, std::to_string(file).c_str(), O_PATH | O_CLOEXEC)
                                                 : ::fcntl(file, F_DUPFD_CLOEXEC, 0)));
}

posix::UniqueFd holdWithinReserve(posix::UniqueFd held) {
    rlimit files;
    // The descriptor number is compared, not a count: with a soft limit of 1024, descriptors 256
    // and above are closed. A failing getrlimit drops the descriptor too.
    if (held && (::getrlimit(RLIMIT_NOFILE, &files) != 0 || static_cast<rlim_t>(held.get()) >= files.rlim_cur / 4))
        held.reset();
    return held;
}

bool linkCopy(const MadeCopy& copy, int procFds, int copyFolder, int into, const std::string& name) {
    // Another user may have put anything at its name or its number since.
    if (copy.othersWrite && !copy.held) {
        errno = ESTALE;
        return false;
    }
    struct stat there;
    if (::fstatat(into, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && idOf(there) == copy.id) return true;
    const std::string temp = makeTempName();
    const bool fromHeld = copy.held && procFds >= 0;
    const int linked =
        fromHeld ? ::linkat(procFds, std::to_string(copy.held.get()).c_str(), into, temp.c_str(), AT_SYMLINK_FOLLOW)
                 : ::linkat(copyFolder, copy.name.c_str(), into, temp.c_str(), 0);
    if (linked != 0) return false;
    // Only the very copy is kept: one whose folder no other user may write,
    // or one held, whose number no other file can get while it is held.
    const bool same = ::fstatat(into, temp.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && idOf(there) == copy.id;
    if (same && ::renameat(into, temp.c_str(), into, name.c_str()) == 0) return true;
    // errno is taken before unlinkat can change it.
    const int error = same ? errno : ESTALE;
    ::unlinkat(into, temp.c_str(), 0);
    errno = error;
    return false;
}

}  // namespace platform::copying
