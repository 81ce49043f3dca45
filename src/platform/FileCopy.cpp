#include "platform/FileCopy.h"

#include "platform/AccessRights.h"
#include "platform/FaultPoint.h"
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
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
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

// Whether the open file or folder `fd` lies on a file system of the
// system's own, whose folders are never walked nor passed: their links make
// webs without end (sysfs), they show the whole system and every other
// mount namespace (proc), or their files are no data.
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

// The same for `fd` (`st`) met in a folder on the device `holder`: only a
// mount point can lie on another file system than its folder.
bool onSystemsOwnFileSystem(int fd, const struct stat& st, dev_t holder) {
    return st.st_dev != holder && onSystemsOwnFileSystem(fd);
}

// Whether the system follows another user's link in a sticky folder that
// all may write to only for that folder's owner (fs.protected_symlinks).
bool protectedLinks() {
    static const bool on = [] {
        char value = '1';
        const int fd = ::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::read(fd, &value, 1) != 1) value = '1';
        if (fd >= 0) ::close(fd);
        return value != '0';
    }();
    return on;
}

// The way from the root to a folder: whether every user may pass all of it
// (search for its group and for others alike on every folder, and no ACL
// entry beyond the bits on any). A folder's way is its parent's and one
// step; the nodes are shared.
struct Way {
    bool open;
    FileId id;
    std::shared_ptr<const Way> up;  // none above the root, nor above a folder whose way is not known
};
using WayPtr = std::shared_ptr<const Way>;

// The way into the folder `st` (open as `fd`) from `up` (none: not known).
WayPtr stepInto(const WayPtr& up, const struct stat& st, int fd) {
    const bool open = up && up->open && (st.st_mode & S_IXOTH) && (st.st_mode & S_IXGRP) && !hasAclBeyondMode(fd);
    return std::make_shared<const Way>(Way{open, idOf(st), up});
}

bool wayHolds(const Way* way, const FileId& id) {
    for (; way; way = way->up.get())
        if (way->id == id) return true;
    return false;
}

// Whether every user may read the file `st` (open as `fd`) that lies at the
// end of `way`: its group and others alike, and no ACL entry beyond its bits.
bool openToAll(const WayPtr& way, const struct stat& st, int fd) {
    return way && way->open && (st.st_mode & S_IROTH) && (st.st_mode & S_IRGRP) && !hasAclBeyondMode(fd);
}

// Copies `size` bytes of `in` to `out` from their file positions, so
// bytes past them are never copied, and a source that ends sooner fails.
// Every method advances both file positions, so a later method goes on
// where an earlier one gave up.
IoStatus copyBytes(int in, int out, off_t size) {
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

// Copies the first `st.st_size` bytes of `in` to `out` (the size the source
// had when it was opened). The holes of a sparse file stay holes: only its
// data is copied, and the copy is given its size at the end.
IoStatus copyContents(int in, int out, const struct stat& st) {
    const off_t size = st.st_size;
    if (st.st_blocks * 512 >= size) return copyBytes(in, out, size);
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // holes to the end
        if (data < 0 && at == 0) {              // holes not told here
            if (::lseek(in, 0, SEEK_SET) != 0) return IoStatus::fromErrno(errno);
            return copyBytes(in, out, size);
        }
        if (data < 0) return IoStatus::fromErrno(errno);
        if (data >= size) break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || ::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0)
            return IoStatus::fromErrno(errno);
        if (const IoStatus copied = copyBytes(in, out, std::min(hole, size) - data); !copied.ok()) return copied;
        at = hole;
    }
    struct stat now;
    if (::fstat(in, &now) != 0) return IoStatus::fromErrno(errno);
    if (now.st_size < size) return IoStatus::because(kShorterReason);
    if (::ftruncate(out, size) != 0) return IoStatus::fromErrno(errno);
    return {};
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

// The key of a source that cannot be found: its path as a file item
// writes it (repeated and final "/" taken out), else its text.
std::string plainText(const std::string& path) {
    const auto item = FileItem::fromPath(path);
    return item ? item->path() : path;
}

// A source's path text: the absolute path without final "/" and the name
// its copy gets.
struct SourceText {
    std::string path;
    std::string name;
    bool root = false;        // the root folder, which holds every destination
    bool folderOnly = false;  // a final "/" names a folder
    int error = 0;            // why the text names nothing
};

SourceText sourceText(const std::string& text) {
    SourceText at;
    at.path = text;
    while (at.path.size() > 1 && at.path.back() == '/') at.path.pop_back();
    at.folderOnly = at.path.size() < text.size();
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
        at.folderOnly = true;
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
    if (at.name.empty()) at.root = true;
    return at;
}

// The group a new entry of the folder `st` gets.
gid_t groupOfNewEntries(const struct stat& st) { return (st.st_mode & S_ISGID) ? st.st_gid : ::getegid(); }

// The rights of a copy of a source open to all (`source`) whose group is
// `group`: the source's permission bits (and a folder's sticky bit), giving
// the group no more than everyone when it is not the source's (a folder that
// hands its own group down); a folder copy's owner may always fill it.
mode_t openCopyRights(const struct stat& source, gid_t group) {
    const bool folder = S_ISDIR(source.st_mode);
    mode_t rights = source.st_mode & (folder ? 0777 | S_ISVTX : 0777);
    if (group != source.st_gid) rights = (rights & ~S_IRWXG) | (rights & S_IRWXG & ((rights & S_IRWXO) << 3));
    if (folder) rights |= S_IRWXU;
    return rights;
}

// The rights of a private copy.
mode_t privateRights(const struct stat& source) { return S_ISDIR(source.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR; }

// Where a made copy stands: the system applied the umask or the folder's
// default ACL to its rights. Where it gave the copy another group than
// foreseen, or took its owner's rights to a folder, the copy is set right
// here. False (errno set) when that fails.
bool checkRights(int out, const struct stat& source, bool open, gid_t* group = nullptr) {
    struct stat made;
    if (::fstat(out, &made) != 0) return false;
    if (group) *group = made.st_gid;
    const mode_t rights = open ? openCopyRights(source, made.st_gid) : privateRights(source);
    const mode_t beyond = made.st_mode & (S_IRWXG | S_IRWXO) & ~rights;
    const bool ownerShort = S_ISDIR(made.st_mode) && (made.st_mode & S_IRWXU) != S_IRWXU;
    if (!beyond && !ownerShort) return true;
    return ::fchmod(out, ((made.st_mode & 07777) & ~beyond) | (S_ISDIR(made.st_mode) ? S_IRWXU : 0)) == 0;
}

// Reopens for reading the very file that the O_PATH descriptor `file`
// (`st`, a regular file) holds, so that nothing swapped in its place is ever
// opened: through `procFds` (/proc/self/fd). Without /proc, the name `name`
// in the folder `holder` is opened without blocking and must still be that
// file.
UniqueFd openForReading(int procFds, int file, const struct stat& st, int holder, const std::string& name) {
    if (procFds >= 0)
        return UniqueFd(::openat(procFds, std::to_string(file).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    UniqueFd in(::openat(holder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    struct stat opened;
    if (in && (::fstat(in.get(), &opened) != 0 || idOf(opened) != idOf(st))) {
        errno = ENOENT;  // swapped since it was looked at
        return {};
    }
    return in;
}

}  // namespace

struct CopySession::Start {
    UniqueFd procFds;  // /proc/self/fd, where /proc is mounted
    UniqueFd root;
    FileId rootId{};
    WayPtr rootWay;
    // The way into a folder, by the way into its parent and the folder:
    // each folder's answer is worked out once per session.
    std::map<std::pair<const Way*, FileId>, WayPtr> ways;
};

class Copier {
public:
    // A destination folder: open as `fd` (-1 while only counting), its path
    // in results, and its key (CopySession::Place); and, when it is open,
    // its device and inode, the group its new entries get and whether they
    // take its default ACL.
    struct Into {
        int fd = -1;
        std::string path;
        FileId key;
        FileId id{};
        gid_t group = 0;
        bool defaultAcl = false;
        bool fresh = false;  // made by this session: nothing lies in it but its copies
        // Whether a copy made in it was seen to get `group`, as every later one will.
        mutable bool groupSeen = false;
    };

    static Into intoFolder(int fd, const std::string& path, const FileId& key) {
        Into into{fd, path, key};
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0) {
            into.id = idOf(st);
            into.group = groupOfNewEntries(st);
            into.defaultAcl = hasDefaultAcl(fd);
        }
        return into;
    }

    // `topFd`: the destination given by the caller, or the folder it would
    // lie in; -1 when there is none.
    Copier(CopySession& session, CopyResult& result, int topFd)
        : session_(session),
          result_(result),
          start_(startOf(session)),
          procFds_(start_.procFds),
          root_(start_.root),
          rootId_(start_.rootId),
          rootWay_(start_.rootWay) {
        findAbove(topFd);
    }

    // The source named by `text`, followed when it is a link.
    void copyTop(const SourceText& at, const Into& into) {
        Reached r = reach(root_.get(), rootWay_, at.path, true);
        if (!r.fd) {
            failOne(at.path, nullptr, into, at.name, r.status);
        } else if (!S_ISDIR(r.st.st_mode)) {
            if (at.folderOnly)
                failOne(at.path, nullptr, into, at.name, IoStatus::fromErrno(ENOTDIR));
            else
                copyFile(r, at.path, at.name, into);
        } else {
            enterFolder(std::move(r.fd), r.st, r.way, at.path, at.name, into);
            run();
        }
    }

    // Counts the source named by `at` as not copied into `into`: a folder
    // as the files the walk would find in it.
    void countTop(const SourceText& at, const Into& into, const IoStatus& why) {
        Reached r = reach(root_.get(), rootWay_, at.path, true);
        if (!r.fd || !S_ISDIR(r.st.st_mode)) {
            failOne(at.path, r.fd && !at.folderOnly ? &r.st : nullptr, into, at.name, why);
            return;
        }
        if (holdsDestination(idOf(r.st))) {
            failOne(at.path, &r.st, into, at.name, IoStatus::because(kIntoItselfReason));
            return;
        }
        const Counting counting{at.path, why};
        counting_ = &counting;
        enterFolder(std::move(r.fd), r.st, r.way, at.path, at.name, into);
        run();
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
    // While a folder is counted: the path and reason each file counts with.
    struct Counting {
        std::string path;
        IoStatus why;
    };

    // What a path leads to.
    struct Reached {
        UniqueFd fd;  // opened with O_PATH, the last link followed when asked
        struct stat st {};
        UniqueFd holder;   // the folder that holds it
        std::string name;  // its name there
        WayPtr way;        // the holder's way
        IoStatus status;   // why nothing was reached
    };

    // Follows `text` from the open folder `startFd` (whose way is
    // `startWay`), or from the root when it is absolute, one name at a
    // time, links too (at most 40), so that the way is known and no folder
    // of the system's own is passed: what lies on one counts as reached
    // through it. `followLast`: a link at the end is followed too.
    Reached reach(int startFd, const WayPtr& startWay, const std::string& text, bool followLast) {
        Reached r;
        UniqueFd current(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
        WayPtr way = startWay;
        struct stat here;
        if (!current || ::fstat(current.get(), &here) != 0) {
            r.status = IoStatus::fromErrno(errno);
            return r;
        }
        std::vector<std::string> rest;  // the names still to follow, the next one last
        const auto follow = [&](const std::string& path) {
            posix::pushNames(path, rest);
            if (!path.empty() && path.front() == '/') {
                current.reset(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
                way = rootWay_;
                if (current && ::fstat(current.get(), &here) != 0) current.reset();
            }
        };
        // The text ends in the folder `current` itself ("/", "..").
        const auto endHere = [&] {
            r.st = here;
            r.fd = std::move(current);
            r.holder.reset(::openat(r.fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            r.way = way ? way->up : nullptr;
        };
        follow(text);
        if (rest.empty()) endHere();
        int links = 0;
        while (current && !rest.empty()) {
            const std::string name = std::move(rest.back());
            rest.pop_back();
            if (name == "..") {
                if (idOf(here) != rootId_) {
                    UniqueFd up(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (!up || ::fstat(up.get(), &here) != 0) break;
                    way = way && way->up && way->up->id == idOf(here)
                              ? way->up
                              : std::make_shared<const Way>(Way{false, idOf(here), nullptr});
                    current = std::move(up);
                }
                if (rest.empty()) endHere();
                continue;
            }
            UniqueFd fd(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat st;
            if (!fd || ::fstat(fd.get(), &st) != 0) break;
            if (S_ISLNK(st.st_mode) && (!rest.empty() || followLast)) {
                // As the system's lookup, where links are protected: in a
                // sticky folder that all may write to, only the links of its
                // owner and the user's own.
                const bool shared = protectedLinks() && (here.st_mode & S_ISVTX) && (here.st_mode & S_IWOTH);
                if (shared && st.st_uid != here.st_uid && st.st_uid != ::geteuid()) {
                    errno = EACCES;
                    break;
                }
                std::vector<char> target(PATH_MAX + 1);
                const ssize_t n =
                    ++links > 40 ? (errno = ELOOP, -1) : ::readlinkat(fd.get(), "", target.data(), target.size());
                if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
                    if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
                    break;
                }
                follow(std::string(target.data(), static_cast<size_t>(n)));
                if (rest.empty()) endHere();
                continue;
            }
            if (onSystemsOwnFileSystem(fd.get(), st, here.st_dev) && (!rest.empty() || !S_ISDIR(st.st_mode))) {
                r.status = IoStatus::because(kThroughSystemReason);
                return r;
            }
            if (rest.empty()) {
                r.fd = std::move(fd);
                r.st = st;
                r.holder = std::move(current);
                r.name = name;
                r.way = way;
                return r;
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                break;
            }
            way = step(way, st, fd.get());
            current = std::move(fd);
            here = st;
        }
        if (!r.fd) r.status = IoStatus::fromErrno(errno ? errno : ENOENT);
        return r;
    }

    // A file reached (`r`), copied to `name` in `into`.
    void copyFile(const Reached& r, const std::string& sourcePath, const std::string& name, const Into& into) {
        copyFile(r.fd.get(), r.st, r.holder.get(), r.name, r.way, sourcePath, name, into);
    }

    // The file `st`, open with O_PATH as `file`, which lies under the name
    // `nameThere` in the folder `holder` (whose way is `way`).
    void copyFile(int file, const struct stat& st, int holder, const std::string& nameThere, const WayPtr& way,
                  const std::string& sourcePath, const std::string& name, const Into& into) {
        if (!S_ISREG(st.st_mode)) {
            failOne(sourcePath, &st, into, name, IoStatus::because(kNotRegular));
            return;
        }
        auto key = std::make_tuple(st.st_dev, st.st_ino, into.id.first, into.id.second, name);
        if (session_.copied_.count(key)) return;  // copied before in this session

        // The entry itself, never what a link there leads to: a link is
        // replaced by the copy, whoever owns it and wherever it leads.
        struct stat existing;
        if (!into.fresh && ::fstatat(into.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            if (idOf(existing) == idOf(st)) {  // the very file lies there already: kept, not opened
                session_.copied_.insert(std::move(key));
                ++result_.copied;
                return;
            }
            if (S_ISDIR(existing.st_mode)) {
                failOne(sourcePath, &st, into, name, IoStatus::fromErrno(EISDIR));
                return;
            }
        }
        faultPoint("source checked");
        const UniqueFd in = openForReading(procFds_.get(), file, st, holder, nameThere);
        if (!in) {
            failOne(sourcePath, &st, into, name, IoStatus::fromErrno(errno));
            return;
        }
        if (!into.fresh && session_.cleaned_.insert(into.id).second) removeStaleTempFiles(into.fd);
        // Private unless all may read it. Under a default ACL every copy is
        // made owner-only (its named entries get an empty mask): a private
        // one loses the ACL, an open one gets its bits, as the ACL gives
        // them, before anything is written.
        const bool open = openToAll(way, st, in.get());
        const mode_t rights = open ? openCopyRights(st, into.group) : privateRights(st);
        PendingFile out(into.fd, into.defaultAcl ? privateRights(st) : rights);
        const auto aclDone = [&] {
            if (!into.defaultAcl) return true;
            return open ? ::fchmod(out.fd(), bitsOfNewEntry(into.fd, rights)) == 0 : removeAcls(out.fd(), false);
        };
        // A private copy's bits are the system's at most; an open copy's
        // group is looked at once per folder.
        gid_t group = 0;
        const bool ready =
            out.valid() && aclDone() && (!open || into.groupSeen || checkRights(out.fd(), st, open, &group));
        if (ready && open && !into.groupSeen) into.groupSeen = group == into.group;
        IoStatus status = ready ? copyContents(in.get(), out.fd(), st) : IoStatus::fromErrno(errno);
        if (status.ok() && !out.commit(name, false)) status = IoStatus::fromErrno(errno);
        if (!status.ok()) {
            failOne(sourcePath, &st, into, name, status);
            return;
        }
        session_.copied_.insert(std::move(key));
        ++result_.copied;
    }

    // One folder of the walk: the source, open for reading, its copy and
    // the entries still to copy.
    struct Frame {
        UniqueFd source;
        struct stat st {};
        WayPtr way;
        std::string path;  // "" while counting
        std::vector<std::pair<std::string, unsigned char>> entries;
        std::size_t next = 0;
        UniqueFd copy;                       // closed while a deeper copy holds the way back to it
        bool copyAbove = false;              // ... which is then ".." of the deeper copy
        IoStatus lost;                       // why the copy could not be opened again
        Into inside;                         // where the entries go
        std::unique_ptr<Counting> counting;  // the reason its files count with, when its copy failed
        const Counting* countingBefore = nullptr;
    };

    // Whether the folder `src` (open as `folder`), met at `name` in `into`
    // in a folder on the device `holder`, is walked now. A folder that the
    // walk is inside or that holds the destination, a folder of the
    // system's own and one walked into another place before count as one
    // file not copied; one walked into this very place before, and a folder
    // copy this session made, add nothing.
    bool mayWalk(int folder, const struct stat& src, dev_t holder, const std::string& path, const Into& into,
                 const std::string& name) {
        const FileId id = idOf(src);
        if (session_.own_.count(id)) return false;
        if (ancestors_.count(id) || holdsDestination(id)) {
            failOne(path, &src, into, name, IoStatus::because(kIntoItselfReason));
            return false;
        }
        if (onSystemsOwnFileSystem(folder, src, holder)) {
            failOne(path, &src, into, name, IoStatus::because(kSystemFolderReason));
            return false;
        }
        CopySession::Place place{into.key, name};
        const auto [walked, first] = session_.walked_.try_emplace(id, place);
        if (first) return true;
        if (walked->second != place) failOne(path, &src, into, name, IoStatus::because(kCopiedOnceReason));
        return false;
    }

    // The folder `src`, open with O_PATH as `folder`, whose holder's way is
    // `holderWay`: its copy is made as `name` in `into` (counted only, when
    // `into` is not open), and it goes on the walk's stack.
    void enterFolder(UniqueFd folder, const struct stat& src, const WayPtr& holderWay, const std::string& sourcePath,
                     const std::string& name, const Into& into) {
        const dev_t holder = holderWay ? holderWay->id.first : dev_t(-1);
        if (!mayWalk(folder.get(), src, holder, sourcePath, into, name)) return;
        Frame f;
        f.st = src;
        f.way = step(holderWay, src, folder.get());
        f.countingBefore = counting_;
        bool counting = into.fd < 0;
        if (!counting) {
            // The folder copy comes first: a folder that cannot be read
            // leaves it empty. Private unless all may pass it; its owner may
            // always write into it, so that the copy can be made.
            const std::string copyPath = joined(into.path, name);
            IoStatus status;
            bool made = false;
            const bool open = f.way->open;
            UniqueFd copy(openDestinationFolder(
                into.fd, name, status, open ? openCopyRights(src, into.group) : privateRights(src), &made, !open));
            struct stat madeSt;
            if (copy && ::fstat(copy.get(), &madeSt) == 0 && idOf(madeSt) == idOf(src)) return;  // its own copy
            if (copy && made && !checkRights(copy.get(), src, open)) {
                const int error = errno;
                const bool known = ::fstat(copy.get(), &madeSt) == 0;
                copy.reset();
                if (known) removeMadeFolder(into.fd, name, madeSt);
                errno = error;
            }
            if (!copy || ::fstat(copy.get(), &madeSt) != 0) {
                if (status.ok()) status = IoStatus::fromErrno(errno);
                // A refused folder is named by where the copy would have gone.
                f.counting = std::make_unique<Counting>(Counting{status.refused() ? copyPath : sourcePath, status});
                if (!counting_) counting_ = f.counting.get();
                counting = true;
            } else {
                session_.own_.insert(idOf(madeSt));
                f.copy = std::move(copy);
                // A folder made here takes a default ACL only from its
                // folder, and keeps it only when open.
                f.inside = Into{f.copy.get(),
                                copyPath,
                                idOf(src),
                                idOf(madeSt),
                                groupOfNewEntries(madeSt),
                                made ? into.defaultAcl && open : hasDefaultAcl(f.copy.get()),
                                made};
                f.path = sourcePath;
            }
        }
        if (counting) {
            f.inside = Into{-1, {}, idOf(src)};
            if (!session_.goOn()) {
                counting_ = f.countingBefore;
                return;
            }
        }
        f.source.reset(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.reset();
        if (!f.source || !posix::listFolder(f.source.get(), [&](const char* n, unsigned char type) {
                f.entries.emplace_back(n, type);
            })) {
            if (counting)
                failOne({}, &src, into, name, {});
            else
                failOne(sourcePath, &src, into, name, IoStatus::fromErrno(errno));
            counting_ = f.countingBefore;
            return;
        }
        // At most one descriptor a level: the copy above is closed while
        // this one fills when it is this one's "..", and opened from there
        // again.
        if (f.copy && !stack_.empty() && stack_.back().copy) {
            Frame& above = stack_.back();
            struct stat up;
            if (::fstatat(f.copy.get(), "..", &up, 0) == 0 && idOf(up) == above.inside.id) {
                above.copy.reset();
                above.inside.fd = -1;
                above.copyAbove = true;
            }
        }
        ancestors_.insert(idOf(src));
        stack_.push_back(std::move(f));
    }

    // Leaves the deepest folder of the walk.
    void leaveFolder() {
        Frame& f = stack_.back();
        ancestors_.erase(idOf(f.st));
        counting_ = f.countingBefore;
        if (stack_.size() >= 2) {
            Frame& above = stack_[stack_.size() - 2];
            if (above.copyAbove) {
                UniqueFd up(::openat(f.copy.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat st;
                if (up && ::fstat(up.get(), &st) == 0 && idOf(st) == above.inside.id) {
                    above.copy = std::move(up);
                    above.inside.fd = above.copy.get();
                } else {
                    above.lost = IoStatus::fromErrno(up ? ENOENT : errno);
                }
                above.copyAbove = false;
            }
        }
        stack_.pop_back();
    }

    // Walks the folders on the stack, deepest first, until it is empty.
    void run() {
        const Counting* base = counting_;
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (session_.stopped_) {
                stack_.clear();
                ancestors_.clear();
                break;
            }
            if (f.next == f.entries.size()) {
                leaveFolder();
                continue;
            }
            const bool counting = !f.copy && !f.lost.error;
            if (!counting && !session_.goOn()) continue;
            const std::string name = f.entries[f.next].first;
            ++f.next;
            const std::string path = counting ? std::string() : joined(f.path, name);
            if (f.lost.error) {
                failOne(path, nullptr, f.inside, name, f.lost);
                continue;
            }
            entry(f, name, path);
        }
        counting_ = base;
    }

    // An entry of the folder `f`.
    void entry(Frame& f, const std::string& name, const std::string& path) {
        const bool counting = path.empty();
        UniqueFd fd(::openat(f.source.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!fd || ::fstat(fd.get(), &st) != 0) {
            if (!counting) failOne(path, nullptr, f.inside, name, IoStatus::fromErrno(errno));
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            throughLink(f, name, path, st);
        } else if (S_ISDIR(st.st_mode)) {
            enterFolder(std::move(fd), st, f.way, path, name, f.inside);
        } else if (counting) {
            failOne({}, &st, f.inside, name, {});
        } else if (onSystemsOwnFileSystem(fd.get(), st, f.st.st_dev)) {
            failOne(path, &st, f.inside, name, IoStatus::because(kThroughSystemReason));
        } else {
            copyFile(fd.get(), st, f.source.get(), name, f.way, path, name, f.inside);  // devices, pipes, sockets too
        }
    }

    // The link `link` (its own status) inside the folder `f`. One that
    // leads nowhere is passed over.
    void throughLink(Frame& f, const std::string& name, const std::string& path, const struct stat& link) {
        const bool counting = path.empty();
        Reached r = reach(f.source.get(), f.way, name, true);
        if (!r.fd) {
            if (r.status.note == kThroughSystemReason) failOne(path, &link, f.inside, name, r.status);
            return;
        }
        if (S_ISDIR(r.st.st_mode)) {
            // A link to a folder that the walk is inside, to the folder that
            // holds the link or one above it, or to one that holds the
            // destination: the copy would never end.
            const FileId id = idOf(r.st);
            if (ancestors_.count(id) || wayHolds(f.way.get(), id) || holdsDestination(id))
                failOne(path, &link, f.inside, name, IoStatus::because(kIntoItselfReason));
            else
                enterFolder(std::move(r.fd), r.st, r.way, path, name, f.inside);
        } else if (counting) {
            failOne({}, &r.st, f.inside, name, {});
        } else {
            copyFile(r, path, name, f.inside);
        }
    }

    // Works out the folders above the open folder `fd` (and it) once per
    // session: a walk enters none of them.
    void findAbove(int fd) {
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) return;
        const auto [found, first] = session_.above_.try_emplace(idOf(st));
        above_ = &found->second;
        if (!first) return;
        UniqueFd current(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        while (current && ::fstat(current.get(), &st) == 0 && found->second.insert(idOf(st)).second)
            current.reset(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }

    // The folders that hold the destination.
    bool holdsDestination(const FileId& id) const { return above_->count(id) > 0; }

    // The session's start, made at its first copy.
    static CopySession::Start& startOf(CopySession& session) {
        if (!session.start_) {
            auto start = std::make_shared<CopySession::Start>();
            if (procFdUsable()) start->procFds.reset(::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
            start->root.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!start->root) start->root.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            struct stat st;
            if (start->root && ::fstat(start->root.get(), &st) == 0) {
                start->rootId = idOf(st);
                const bool open =
                    (st.st_mode & S_IXOTH) && (st.st_mode & S_IXGRP) && !hasAclBeyondMode(start->root.get());
                start->rootWay = std::make_shared<const Way>(Way{open, start->rootId, nullptr});
            }
            session.start_ = std::move(start);
        }
        return *session.start_;
    }

    // The way into the folder `st` (open as `fd`) from `up`, once per session.
    WayPtr step(const WayPtr& up, const struct stat& st, int fd) {
        if (!up) return stepInto(up, st, fd);
        WayPtr& way = start_.ways[{up.get(), idOf(st)}];
        if (!way) way = stepInto(up, st, fd);
        return way;
    }

    CopySession& session_;
    CopyResult& result_;
    CopySession::Start& start_;
    const UniqueFd& procFds_;
    const UniqueFd& root_;
    const FileId& rootId_;
    const WayPtr& rootWay_;
    std::set<FileId> ancestors_;  // the folders the walk is inside
    const std::set<FileId> none_;
    const std::set<FileId>* above_ = &none_;
    std::deque<Frame> stack_;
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
    const Copier::Into into = Copier::intoFolder(destinationFd, destinationPath, topKey(destinationPath));
    const SourceText at = sourceText(source);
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
    const SourceText at = sourceText(source);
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
