/*
 * Keeps copy paths as chains of shared levels and writes their text out only on demand. It records
 * one made copy per device, and reaches or links copies through descriptors checked against
 * recorded device and inode ids. reachCopyFolder descends from the top descriptor one level at a
 * time. linkCopy hard-links a recorded copy under a temporary name and renames it into place only
 * after checking that it is the same file.
 */
#include "platform/CopyNames.h"

#include "platform/TempName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::copying {

Named::~Named() {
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
        // A slash joins two levels except before the top or after a level that already ends in
        // '/'. A top of "/" followed by "a" gives "/a", not "//a".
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

const MadeCopy* MadeCopies::on(dev_t device) const {
    if (first_.folder && first_.id.first == device) return &first_;
    for (const MadeCopy& copy : more_)
        if (copy.id.first == device) return &copy;
    return nullptr;
}

std::optional<MadeCopy> MadeCopies::put(MadeCopy copy) {
    // The first slot is used when it is empty or already holds this device. Otherwise the first
    // extra entry on the same device is used, and if there is none the copy is appended. A
    // replaced copy is handed back only when it had a folder.
    MadeCopy* there = first_.folder && first_.id.first != copy.id.first ? nullptr : &first_;
    for (MadeCopy& other : more_)
        if (!there && other.id.first == copy.id.first) there = &other;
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
    // The chain must end at the level the top descriptor holds. Each step opens with O_NOFOLLOW
    // and is dropped when its id differs, so any mismatch on the way yields an empty descriptor.
    if (topFd < 0 || down.back()->id != topId) return {};
    posix::UniqueFd at(::fcntl(topFd, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = down.size() - 1; at && i-- > 0;) {
        at.reset(::openat(at.get(), down[i]->name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (at && (::fstat(at.get(), &st) != 0 || idOf(st) != down[i]->id)) at.reset();
    }
    return at;
}

bool linkCopy(const MadeCopy& copy, int copyFolder, int into, const std::string& name) {
    struct stat there;
    if (::fstatat(into, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && idOf(there) == copy.id) return true;
    const std::string temp = makeTempName();
    if (::linkat(copyFolder, copy.name.c_str(), into, temp.c_str(), 0) != 0) return false;
    // Linked by its name: only the very copy is kept.
    const bool same = ::fstatat(into, temp.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && idOf(there) == copy.id;
    if (same && ::renameat(into, temp.c_str(), into, name.c_str()) == 0) return true;
    const int error = same ? errno : ESTALE;
    ::unlinkat(into, temp.c_str(), 0);
    errno = error;
    return false;
}

}  // namespace platform::copying
