#include "platform/FileCopy.h"

#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/TempName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform {

void CopyResult::fail(const std::string& path, const IoStatus& why, std::size_t count) {
    if (notCopied == 0) {
        failedPath = path;
        status = why;
    }
    notCopied += count;
}

void CopyResult::add(const CopyResult& other) {
    if (other.notCopied > 0) fail(other.failedPath, other.status, other.notCopied);
    copied += other.copied;
}

namespace {

using posix::UniqueFd;
using FileId = std::pair<dev_t, ino_t>;
FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

constexpr const char* kNotRegular = "not a regular file";

// Whether the open folder `fd` lies on a file system of the system's own,
// whose folders are never walked: their links make webs without end
// (sysfs), they show the whole system (proc), or their files are no data.
bool onSystemsOwnFileSystem(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x9fa0u:      // proc
    case 0x62656572u:  // sysfs
    case 0x64626720u:  // debugfs
    case 0x74726163u:  // tracefs
    case 0x73636673u:  // securityfs
    case 0x0027e0ebu:  // cgroup
    case 0x63677270u:  // cgroup2
    case 0x62656570u:  // configfs
    case 0x6165676cu:  // pstore
    case 0xcafe4a11u:  // bpf
    case 0xde5e81e4u:  // efivarfs
    case 0x00001cd1u:  // devpts
        return true;
    default: return false;
    }
}

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

// The rights that the folders from `holding` up to the root take from a
// copy of the group `group`: those of others when one of them denies search
// to others, those of the group when one denies search to that group (its
// group bits when its group is `group`, else its bits for others). All of
// them when the way up cannot be followed.
mode_t hiddenByTheWayUp(int holding, gid_t group) {
    mode_t hidden = 0;
    UniqueFd current(::fcntl(holding, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current && depth < 4096 && hidden != kGroupAndOthers; ++depth) {
        struct stat st, up;
        if (::fstat(current.get(), &st) != 0) break;
        if (!(st.st_mode & S_IXOTH)) hidden |= S_IRWXO;
        if (!(st.st_mode & (st.st_gid == group ? S_IXGRP : S_IXOTH))) hidden |= S_IRWXG;
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent || ::fstat(parent.get(), &up) != 0) break;
        if (idOf(up) == idOf(st)) return hidden;  // the root
        current = std::move(parent);
    }
    return kGroupAndOthers;
}

// The folder that really holds the open file `fileFd` (`file`), whatever
// links led to it; none when that cannot be told.
UniqueFd holdingFolderOfFile(int fileFd, const struct stat& file) {
    const std::string real = posix::realPath("/proc/self/fd/" + std::to_string(fileFd));
    const auto slash = real.rfind('/');
    if (real.empty() || slash == std::string::npos) return {};
    const std::string folderPath = slash == 0 ? std::string("/") : real.substr(0, slash);
    UniqueFd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!folder || ::fstatat(folder.get(), real.substr(slash + 1).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        idOf(st) != idOf(file))
        return {};
    return folder;
}

// Copies the first `size` bytes of `in` to `out`: the size the source had
// when it was opened, so bytes past it are never copied, and a source that
// ends sooner fails. Every method advances both file positions, so a later
// method goes on where an earlier one gave up.
IoStatus copyContents(int in, int out, off_t size) {
    constexpr off_t kChunk = off_t{1} << 30;
    off_t done = 0;
    const auto left = [&] { return static_cast<size_t>(std::min(size - done, kChunk)); };
    // Runs one kernel method until the file is done (Done), it cannot be
    // used here or stops short (Unusable: the next method goes on) or it
    // fails.
    enum class Step { Done, Unusable, Failed };
    const auto run = [&](const auto& method, const auto& unusable) {
        while (done < size) {
            const ssize_t n = method();
            if (n > 0) {
                done += n;
                faultPoint("copy chunk");
                continue;
            }
            if (n == 0) return Step::Unusable;
            if (errno == EINTR) continue;
            return unusable() ? Step::Unusable : Step::Failed;
        }
        return Step::Done;
    };
    // Another file system, an old kernel, ...: copy_file_range gives way
    // to sendfile on any error.
    const Step byRange =
        run([&] { return ::copy_file_range(in, nullptr, out, nullptr, left(), 0); }, [] { return true; });
    if (byRange == Step::Done) return {};
    const Step bySendfile =
        run([&] { return ::sendfile(out, in, nullptr, left()); }, [] { return errno == EINVAL || errno == ENOSYS; });
    if (bySendfile == Step::Done) return {};
    if (bySendfile == Step::Failed) return IoStatus::fromErrno(errno);
    // What no kernel method could copy; only here does an early end count.
    std::vector<char> buffer(std::min(left(), size_t{1} << 20));
    while (done < size) {
        const ssize_t got = ::read(in, buffer.data(), std::min(buffer.size(), left()));
        if (got == 0) return IoStatus::because(kShorterReason);
        if (got < 0) {
            if (errno == EINTR) continue;
            return IoStatus::fromErrno(errno);
        }
        if (!posix::writeAll(out, std::string_view(buffer.data(), static_cast<size_t>(got))))
            return IoStatus::fromErrno(errno);
        done += got;
        faultPoint("copy chunk");
    }
    return {};
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

// Whether the open folder `folderFd` is the folder `id` or lies below it.
bool isSameOrBelow(int folderFd, const FileId& id) {
    UniqueFd current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current && depth < 4096; ++depth) {
        struct stat st, up;
        if (::fstat(current.get(), &st) != 0) return false;
        if (idOf(st) == id) return true;
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent || ::fstat(parent.get(), &up) != 0 || idOf(up) == idOf(st)) return false;  // the root
        current = std::move(parent);
    }
    return false;
}

// The key of a source that cannot be found: its path as a file item
// writes it (repeated and final "/" taken out), else its text.
std::string plainText(const std::string& path) {
    const auto item = FileItem::fromPath(path);
    return item ? item->path() : path;
}

// A source path split into its open parent folder and its name.
struct SourceAt {
    UniqueFd parent;
    std::string path;  // without final "/"
    std::string name;
    bool root = false;  // the root folder, which holds every destination
    int error = 0;      // why it could not be split or opened
};

SourceAt sourceAt(const std::string& text) {
    SourceAt at;
    at.path = text;
    while (at.path.size() > 1 && at.path.back() == '/') at.path.pop_back();
    bool folderOnly = at.path.size() < text.size();  // a final "/" names a folder
    if (at.path.empty() || at.path.front() != '/' || at.path.find('\0') != std::string::npos) {
        at.error = ENOENT;
        return at;
    }
    at.name = at.path.substr(at.path.rfind('/') + 1);
    // ".../smp/." is the folder smp, under that name (a link there is
    // followed as any entry's is).
    while (at.name == "." && at.path.size() > 1) {
        at.path.resize(at.path.size() - 2);
        while (at.path.size() > 1 && at.path.back() == '/') at.path.pop_back();
        if (at.path.empty()) at.path = "/";
        at.name = at.path.substr(at.path.rfind('/') + 1);
        folderOnly = true;
    }
    if (at.name == "..") {
        // As the system resolves it: ".../C3.wav/.." is no folder.
        const std::string real = posix::realPath(at.path);
        if (real.empty()) {
            at.error = errno;
            return at;
        }
        at.path = real;
        at.name = at.path.substr(at.path.rfind('/') + 1);
    }
    if (at.name.empty()) {
        at.root = true;
        return at;
    }
    const auto slash = at.path.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : at.path.substr(0, slash);
    at.parent.reset(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!at.parent)
        at.error = errno;
    else if (folderOnly && ::fstatat(at.parent.get(), at.name.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode))
        at.error = ENOTDIR;  // as the system's lookup of the text says
    return at;
}

}  // namespace

class Copier {
public:
    // A destination folder: open as `fd` (-1 while only counting), its path
    // in results, and its key (CopySession::Place).
    struct Into {
        int fd;
        std::string path;
        FileId key;
    };

    // `topFd`: the destination given by the caller, or the folder it would
    // lie in; -1 when there is none.
    Copier(CopySession& session, CopyResult& result, int topFd) : session_(session), result_(result), topFd_(topFd) {}

    // The source named by `at`, followed when it is a link.
    void copyTop(const SourceAt& at, const Into& into) {
        struct stat st;
        if (::fstatat(at.parent.get(), at.name.c_str(), &st, 0) != 0) {
            // missing, or a link that leads nowhere
            failOne(at.path, nullptr, into, at.name, IoStatus::fromErrno(errno));
        } else if (!S_ISDIR(st.st_mode)) {
            copyEntry(at.parent.get(), at.path, at.name, DT_UNKNOWN, into);
        } else if (holdsDestination(into, idOf(st))) {
            failOne(at.path, &st, into, at.name, IoStatus::because(kIntoItselfReason));
        } else {
            copyFolder(at.parent.get(), at.path, at.name, into, true);
        }
    }

    // Counts the source named by `at` as not copied into `into`: a folder
    // as the files the walk would find in it.
    void countTop(const SourceAt& at, const Into& into, const IoStatus& why) {
        struct stat st;
        const bool found = ::fstatat(at.parent.get(), at.name.c_str(), &st, 0) == 0;
        if (!found || !S_ISDIR(st.st_mode)) {
            failOne(at.path, found ? &st : nullptr, into, at.name, why);
            return;
        }
        if (holdsDestination(into, idOf(st))) {
            failOne(at.path, &st, into, at.name, IoStatus::because(kIntoItselfReason));
            return;
        }
        const Counting counting{at.path, why};
        counting_ = &counting;
        UniqueFd folder(::openat(at.parent.get(), at.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            failOne(at.path, &st, into, at.name, why);
        else if (mayWalk(folder.get(), st, at.path, into, at.name))
            countFolder(folder.get(), st, into, at.name);
        counting_ = nullptr;
    }

    // Counts `path` as one file not copied to `name` in `into`, unless this
    // session counted the same file (`st`; by its path text when there is
    // none) to the same place before: as a copy is counted, once for every
    // destination file. While counting a folder, the count is that
    // folder's, with its reason.
    void failOne(const std::string& path, const struct stat* st, const Into& into, const std::string& name,
                 const IoStatus& why) {
        CopySession::Place place{into.key, st ? name : plainText(path)};
        if (!session_.failed_.emplace(st ? idOf(*st) : FileId{0, 0}, std::move(place)).second) return;
        if (counting_)
            result_.fail(counting_->path, counting_->why);
        else
            result_.fail(path, why);
    }

private:
    // An entry of a folder being walked. `type` as readdir gives it
    // (DT_UNKNOWN when not known).
    void copyEntry(int sourceDir, const std::string& sourcePath, const std::string& name, unsigned char type,
                   const Into& into) {
        if (type == DT_REG) {
            copyFile(sourceDir, sourcePath, name, into, false);
            return;
        }
        struct stat st;
        if (::fstatat(sourceDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            failOne(sourcePath, nullptr, into, name, IoStatus::fromErrno(errno));
        } else if (S_ISDIR(st.st_mode)) {
            copyFolder(sourceDir, sourcePath, name, into, false);
        } else if (S_ISREG(st.st_mode)) {
            copyFile(sourceDir, sourcePath, name, into, false);
        } else if (S_ISLNK(st.st_mode)) {
            copyThroughLink(sourceDir, sourcePath, name, st, into);
        } else {
            failOne(sourcePath, &st, into, name, IoStatus::because(kNotRegular));  // devices, pipes, sockets
        }
    }

    // Whether the folder `id` holds the destination `into` (or is it).
    bool holdsDestination(const Into& into, const FileId& id) const {
        const int fd = into.fd >= 0 ? into.fd : topFd_;
        return fd >= 0 && isSameOrBelow(fd, id);
    }

    // Whether a link to the folder `id` in the open folder `sourceDir` would
    // lead the walk into itself: to a folder that the walk is inside, to
    // the folder that holds the link or one above it, or to a folder that
    // holds the destination.
    bool leadsIntoItself(int sourceDir, const Into& into, const FileId& id) const {
        return ancestors_.count(id) || isSameOrBelow(sourceDir, id) || holdsDestination(into, id);
    }

    // The link `link` (its own status) inside a folder being walked.
    void copyThroughLink(int sourceDir, const std::string& sourcePath, const std::string& name, const struct stat& link,
                         const Into& into) {
        struct stat target;
        if (::fstatat(sourceDir, name.c_str(), &target, 0) != 0) return;  // leads nowhere: passed over
        if (S_ISREG(target.st_mode)) {
            copyFile(sourceDir, sourcePath, name, into, true);
        } else if (!S_ISDIR(target.st_mode)) {
            failOne(sourcePath, &target, into, name, IoStatus::because(kNotRegular));
        } else if (leadsIntoItself(sourceDir, into, idOf(target))) {
            failOne(sourcePath, &link, into, name, IoStatus::because(kIntoItselfReason));
        } else {
            copyFolder(sourceDir, sourcePath, name, into, true);
        }
    }

    // The rights the way up from the open folder `holding` takes from a
    // copy of the group `group` (all of them without a way up); worked out
    // once per folder and group.
    mode_t hiddenFrom(int holding, gid_t group) {
        struct stat st;
        if (holding < 0 || ::fstat(holding, &st) != 0) return kGroupAndOthers;
        const auto key = std::make_pair(idOf(st), group);
        const auto found = session_.hidden_.find(key);
        if (found != session_.hidden_.end()) return found->second;
        return session_.hidden_[key] = hiddenByTheWayUp(holding, group);
    }

    // The rights of a copy of `source`, which lies in the folder `holding`,
    // when the copy's group is `group`: the source's permission bits, less
    // what the way up to the source hides from others or from that group,
    // and, when that group is not the source's (a folder that hands its own
    // group down), giving it no more than everyone; a folder copy's owner may
    // always fill it.
    mode_t copyRights(const struct stat& source, int holding, gid_t group) {
        mode_t rights = source.st_mode & 0777 & ~hiddenFrom(holding, group);
        if (group != source.st_gid) rights = (rights & ~S_IRWXG) | (rights & S_IRWXG & ((rights & S_IRWXO) << 3));
        if (S_ISDIR(source.st_mode)) rights |= S_IRWXU;
        return rights;
    }

    // The group a new entry of the folder `into` gets.
    static gid_t groupOfNewEntries(const struct stat& into) {
        return (into.st_mode & S_ISGID) ? into.st_gid : ::getegid();
    }

    // A new copy is made with its rights (the system applies the umask or
    // the folder's default ACL), so it is never more open than they allow,
    // not even while it fills under a temporary name. Where the system gave
    // it another group than foreseen, or took its owner's rights to a
    // folder, it is set right here. False (errno set) when that fails.
    bool checkRights(int out, const struct stat& source, int holding) {
        struct stat made;
        if (::fstat(out, &made) != 0) return false;
        const mode_t rights = copyRights(source, holding, made.st_gid);
        const mode_t beyond = made.st_mode & (S_IRWXG | S_IRWXO) & ~rights;
        const bool ownerShort = S_ISDIR(made.st_mode) && (made.st_mode & S_IRWXU) != S_IRWXU;
        if (!beyond && !ownerShort) return true;
        return ::fchmod(out, ((made.st_mode & 07777) & ~beyond) | (S_ISDIR(made.st_mode) ? S_IRWXU : 0)) == 0;
    }

    // `follow`: `name` may be a link to the file.
    void copyFile(int sourceDir, const std::string& sourcePath, const std::string& name, const Into& into,
                  bool follow) {
        struct stat src, dst;
        if (::fstatat(sourceDir, name.c_str(), &src, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstat(into.fd, &dst) != 0) {
            failOne(sourcePath, nullptr, into, name, IoStatus::fromErrno(errno));
            return;
        }
        if (!follow && S_ISLNK(src.st_mode)) {  // changed into a link since it was listed
            copyThroughLink(sourceDir, sourcePath, name, src, into);
            return;
        }
        if (!S_ISREG(src.st_mode)) {
            failOne(sourcePath, &src, into, name, IoStatus::because(kNotRegular));
            return;
        }
        auto key = std::make_tuple(src.st_dev, src.st_ino, dst.st_dev, dst.st_ino, name);
        if (session_.copied_.count(key)) return;  // copied before in this session

        // The entry itself, never what a link there leads to: a link is
        // replaced by the copy, whoever owns it and wherever it leads.
        struct stat existing;
        if (::fstatat(into.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            if (idOf(existing) == idOf(src)) {  // the very file lies there already: kept, not opened
                session_.copied_.insert(std::move(key));
                ++result_.copied;
                return;
            }
            if (S_ISDIR(existing.st_mode)) {
                failOne(sourcePath, &src, into, name, IoStatus::fromErrno(EISDIR));
                return;
            }
        }
        UniqueFd in(::openat(sourceDir, name.c_str(),
                             O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW)));
        struct stat opened;
        if (!in || ::fstat(in.get(), &opened) != 0) {
            failOne(sourcePath, &src, into, name, IoStatus::fromErrno(errno));
            return;
        }
        if (!S_ISREG(opened.st_mode)) {  // swapped since it was looked at
            failOne(sourcePath, &opened, into, name, IoStatus::because(kNotRegular));
            return;
        }
        if (session_.cleaned_.insert(idOf(dst)).second) removeStaleTempFiles(into.fd);
        // Through a link, the file may lie anywhere: its own folder counts.
        const UniqueFd target = follow ? holdingFolderOfFile(in.get(), opened) : UniqueFd();
        const int holding = follow ? target.get() : sourceDir;
        const mode_t rights = copyRights(opened, holding, groupOfNewEntries(dst));
        PendingFile out(into.fd, rights);
        IoStatus status = out.valid() && checkRights(out.fd(), opened, holding)
                              ? copyContents(in.get(), out.fd(), opened.st_size)
                              : IoStatus::fromErrno(errno);
        if (status.ok() && !out.commit(name, false)) status = IoStatus::fromErrno(errno);
        if (!status.ok()) {
            failOne(sourcePath, &opened, into, name, status);
            return;
        }
        session_.copied_.insert(std::move(key));
        ++result_.copied;
    }

    // Whether the folder `src` (open as `folder`), met at `name` in `into`,
    // is walked now. A folder of the system's own, one the walk is inside
    // and one walked into another place before count as one file not
    // copied; one walked into this very place before, and a folder copy
    // this session made, add nothing.
    bool mayWalk(int folder, const struct stat& src, const std::string& path, const Into& into,
                 const std::string& name) {
        const FileId id = idOf(src);
        if (session_.own_.count(id)) return false;
        if (ancestors_.count(id)) {  // a loop of mounts
            failOne(path, &src, into, name, IoStatus::because(kIntoItselfReason));
            return false;
        }
        if (onSystemsOwnFileSystem(folder)) {
            failOne(path, &src, into, name, IoStatus::because(kSystemFolderReason));
            return false;
        }
        CopySession::Place place{into.key, name};
        const auto [walked, first] = session_.walked_.try_emplace(id, place);
        if (first) return true;
        if (walked->second != place) failOne(path, &src, into, name, IoStatus::because(kCopiedOnceReason));
        return false;
    }

    // `follow`: `name` may be a link to the folder.
    void copyFolder(int sourceDir, const std::string& sourcePath, const std::string& name, const Into& into,
                    bool follow) {
        UniqueFd source(
            ::openat(sourceDir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
        struct stat src;
        if (!source || ::fstat(source.get(), &src) != 0) {
            failOne(sourcePath, nullptr, into, name, IoStatus::fromErrno(errno));
            return;
        }
        if (!S_ISDIR(src.st_mode)) {  // swapped since it was looked at
            failOne(sourcePath, &src, into, name, IoStatus::fromErrno(ENOTDIR));
            return;
        }
        if (!mayWalk(source.get(), src, sourcePath, into, name)) return;
        ancestors_.insert(idOf(src));
        copyFolderContents(source.get(), src, sourcePath, name, into);
        ancestors_.erase(idOf(src));
    }

    // `source`: the folder, opened with O_PATH.
    void copyFolderContents(int source, const struct stat& src, const std::string& sourcePath, const std::string& name,
                            const Into& into) {
        const std::string copyPath = joined(into.path, name);
        // The folder copy comes first: a folder that cannot be read leaves it
        // empty. A new one gets the source's permission bits (the umask
        // applied), narrowed as a file copy's are, and its owner may always
        // write into it, so that the copy can be made.
        IoStatus status;
        bool made = false;
        const UniqueFd holding(::openat(source, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat intoSt;
        const mode_t rights =
            ::fstat(into.fd, &intoSt) == 0 ? copyRights(src, holding.get(), groupOfNewEntries(intoSt)) : S_IRWXU;
        UniqueFd copy(openDestinationFolder(into.fd, name, status, rights, &made));
        struct stat madeSt;
        if (copy && ::fstat(copy.get(), &madeSt) == 0 && idOf(madeSt) == idOf(src)) return;  // its own copy
        if (copy && made && !checkRights(copy.get(), src, holding.get())) {
            // Removed again while it is empty, and only when it is still the one made.
            const int error = errno;
            struct stat there;
            const bool same = ::fstat(copy.get(), &madeSt) == 0 &&
                              ::fstatat(into.fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                              idOf(there) == idOf(madeSt);
            copy.reset();
            if (same) ::unlinkat(into.fd, name.c_str(), AT_REMOVEDIR);
            errno = error;
        }
        if (!copy || ::fstat(copy.get(), &madeSt) != 0) {
            if (status.ok()) status = IoStatus::fromErrno(errno);
            // A refused folder is named by where the copy would have gone.
            const Counting counting{status.refused() ? copyPath : sourcePath, status};
            const Counting* outer = counting_;
            if (!outer) counting_ = &counting;
            countFolder(source, src, into, name);
            counting_ = outer;
            return;
        }
        session_.own_.insert(idOf(madeSt));

        std::vector<std::pair<std::string, unsigned char>> entries;
        UniqueFd readable(::openat(source, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!readable || !posix::listFolder(readable.get(), [&](const char* n, unsigned char type) {
                entries.emplace_back(n, type);
            })) {
            failOne(sourcePath, &src, into, name, IoStatus::fromErrno(errno));
            return;
        }
        const Into inside{copy.get(), copyPath, idOf(src)};
        for (const auto& [entry, type] : entries) {
            if (!session_.goOn()) return;
            copyEntry(readable.get(), joined(sourcePath, entry), entry, type, inside);
        }
    }

    // Counts as not copied the files inside the folder `folder` (`self`,
    // any open descriptor of it, let in by mayWalk) as the walk would find
    // them, its copy being `name` in `into`. A folder that cannot be read
    // counts as one file. Only while counting_ is set.
    void countFolder(int folder, const struct stat& self, const Into& into, const std::string& name) {
        if (!session_.goOn()) return;
        UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::vector<std::string> names;
        if (!readable ||
            !posix::listFolder(readable.get(), [&](const char* n, unsigned char) { names.emplace_back(n); })) {
            failOne({}, &self, into, name, {});
            return;
        }
        ancestors_.insert(idOf(self));
        const Into inside{-1, {}, idOf(self)};
        for (const std::string& entry : names) {
            if (session_.stopped_) break;
            struct stat link, st;
            if (::fstatat(readable.get(), entry.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
            st = link;
            if (S_ISLNK(link.st_mode) && ::fstatat(readable.get(), entry.c_str(), &st, 0) != 0) continue;  // nowhere
            if (!S_ISDIR(st.st_mode)) {
                failOne({}, &st, inside, entry, {});
            } else if (S_ISLNK(link.st_mode) && leadsIntoItself(readable.get(), inside, idOf(st))) {
                failOne({}, &link, inside, entry, {});  // a loop: not followed
            } else {
                UniqueFd sub(::openat(readable.get(), entry.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!sub)
                    failOne({}, &st, inside, entry, {});
                else if (mayWalk(sub.get(), st, {}, inside, entry))
                    countFolder(sub.get(), st, inside, entry);
            }
        }
        ancestors_.erase(idOf(self));
    }

    // While a folder is counted: the path and reason each file counts with.
    struct Counting {
        std::string path;
        IoStatus why;
    };

    CopySession& session_;
    CopyResult& result_;
    int topFd_;
    std::set<FileId> ancestors_;  // the folders the walk is inside
    const Counting* counting_ = nullptr;
};

bool CopySession::goOn() {
    if (!stopped_ && beforeEntry && !beforeEntry()) stopped_ = true;
    return !stopped_;
}

CopySession::FileId CopySession::topKey(const std::string& destinationPath) {
    // Not a device and inode of any folder.
    const FileId next{static_cast<dev_t>(-1), static_cast<ino_t>(tops_.size())};
    return tops_.try_emplace(destinationPath, next).first->second;
}

CopyResult CopySession::copyInto(const std::string& source, int destinationFd, const std::string& destinationPath) {
    CopyResult result;
    Copier copier(*this, result, destinationFd);
    const Copier::Into into{destinationFd, destinationPath, topKey(destinationPath)};
    const SourceAt at = sourceAt(source);
    struct stat root;
    if (at.root && ::stat("/", &root) == 0)  // the folder that holds every destination
        copier.failOne(at.path, &root, into, "/", IoStatus::because(kIntoItselfReason));
    else if (at.root)
        result.fail(source, IoStatus::because(kIntoItselfReason));
    else if (at.error != 0)
        copier.failOne(at.path, nullptr, into, at.name, IoStatus::fromErrno(at.error));
    else
        copier.copyTop(at, into);
    return result;
}

CopyResult CopySession::notCopied(const std::string& source, int destinationParentFd,
                                  const std::string& destinationPath, const IoStatus& why) {
    CopyResult result;
    Copier copier(*this, result, destinationParentFd);
    const Copier::Into into{-1, destinationPath, topKey(destinationPath)};
    const SourceAt at = sourceAt(source);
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
    UniqueFd destination(::open(destinationFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destination) {
        CopyResult result;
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
