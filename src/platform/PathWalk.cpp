#include "platform/PathWalk.h"

#include "platform/AccessRights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace platform::walk {

using posix::UniqueFd;

// autofs is not among them: a way through an automount point (homes, a
// library on a share) is an ordinary way.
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
    case 0x42494e4du:  // binfmt_misc
    case 0x19800202u:  // mqueue
    case 0x65735543u:  // fusectl
    case 0x6e736673u:  // nsfs
    case 0xf97cff8cu:  // selinuxfs
    case 0x67596969u:  // rpc_pipefs
    case 0x6e667364u:  // nfsd
        return true;
    default: return false;
    }
}

bool onSystemsOwnFileSystem(int fd, const struct stat& st, dev_t holder) {
    return st.st_dev != holder && onSystemsOwnFileSystem(fd);
}

Way::~Way() {
    std::shared_ptr<const Way> next = std::move(up);
    // A level that only this chain holds gives up its own level above
    // before it goes, so its destructor finds nothing left to release.
    while (next && next.use_count() == 1) next = std::move(next->up);
}

WayPtr stepInto(const WayPtr& up, const struct stat& st, int fd) {
    const bool open = up && up->open && (st.st_mode & S_IXOTH) && (st.st_mode & S_IXGRP) && !hasAclBeyondMode(fd);
    return std::make_shared<const Way>(Way{.open = open, .id = idOf(st), .up = up});
}

bool wayHolds(const Way* way, const FileId& id) {
    for (; way; way = way->up.get())
        if (way->id == id) return true;
    return false;
}

bool openToAll(const WayPtr& way, const struct stat& st, int fd) {
    return way && way->open && (st.st_mode & S_IROTH) && (st.st_mode & S_IRGRP) && !hasAclBeyondMode(fd);
}

std::shared_ptr<Start> Start::make() {
    auto start = std::make_shared<Start>();
    start->user = exportingUser();
    if (procFdUsable()) start->procFds.reset(::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
    start->root.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!start->root) start->root.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (start->root && ::fstat(start->root.get(), &st) == 0) {
        start->rootId = idOf(st);
        const bool open = (st.st_mode & S_IXOTH) && (st.st_mode & S_IXGRP) && !hasAclBeyondMode(start->root.get());
        start->rootWay = std::make_shared<const Way>(Way{.open = open, .id = start->rootId, .up = nullptr});
    }
    return start;
}

WayPtr Start::step(const WayPtr& up, const struct stat& st, int fd) {
    if (!up) return stepInto(up, st, fd);
    WayPtr& way =
        ways[{up.get(), st.st_dev, st.st_ino, st.st_uid, st.st_gid, st.st_mode, st.st_ctim.tv_sec, st.st_ctim.tv_nsec}];
    if (!way) way = stepInto(up, st, fd);
    return way;
}

namespace {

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

// One path followed by reach(): where it stands and the names still to go.
class Reacher {
public:
    Reacher(Start& start, bool followLast) : start_(start), followLast_(followLast) {}

    Reached run(int startFd, const WayPtr& startWay, const std::string& text) {
        current_.reset(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
        way_ = startWay;
        if (!current_ || ::fstat(current_.get(), &here_) != 0) {
            r_.status = IoStatus::fromErrno(errno);
            return std::move(r_);
        }
        follow(text);
        if (rest_.empty()) endHere();
        while (current_ && !rest_.empty()) {
            const Step step = nextName();
            if (step == Step::Ended) return std::move(r_);
            if (step == Step::Failed) break;
        }
        if (!r_.fd) r_.status = IoStatus::fromErrno(errno ? errno : ENOENT);
        return std::move(r_);
    }

private:
    // After a name: go on, stop with errno saying why, or the end is reached.
    enum class Step { Next, Failed, Ended };

    // Puts the names of `path` before the rest; an absolute one starts again
    // from the root.
    void follow(const std::string& path) {
        posix::pushNames(path, rest_);
        if (!path.empty() && path.front() == '/') {
            current_.reset(::fcntl(start_.root.get(), F_DUPFD_CLOEXEC, 0));
            way_ = start_.rootWay;
            if (current_ && ::fstat(current_.get(), &here_) != 0) current_.reset();
        }
    }

    // The text ends in the folder `current_` itself ("/", "..").
    void endHere() {
        r_.st = here_;
        r_.fd = std::move(current_);
        r_.holder.reset(::openat(r_.fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        r_.way = way_ ? way_->up : nullptr;
    }

    Step nextName() {
        const std::string name = std::move(rest_.back());
        rest_.pop_back();
        if (name == "..") return up();
        UniqueFd fd(::openat(current_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!fd || ::fstat(fd.get(), &st) != 0) return Step::Failed;
        if (S_ISLNK(st.st_mode) && (!rest_.empty() || followLast_)) return throughLink(fd.get(), st);
        if (onSystemsOwnFileSystem(fd.get(), st, here_.st_dev) && (!rest_.empty() || !S_ISDIR(st.st_mode))) {
            r_.status = IoStatus::because(kThroughSystemReason);
            return Step::Ended;
        }
        if (rest_.empty()) {
            r_.fd = std::move(fd);
            r_.st = st;
            r_.holder = std::move(current_);
            r_.name = name;
            r_.way = way_;
            return Step::Ended;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return Step::Failed;
        }
        way_ = start_.step(way_, st, fd.get());
        current_ = std::move(fd);
        here_ = st;
        return Step::Next;
    }

    // ".." above the root is the root.
    Step up() {
        if (idOf(here_) != start_.rootId) {
            UniqueFd up(::openat(current_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up || ::fstat(up.get(), &here_) != 0) return Step::Failed;
            way_ = way_ && way_->up && way_->up->id == idOf(here_)
                       ? way_->up
                       : std::make_shared<const Way>(Way{.open = false, .id = idOf(here_), .up = nullptr});
            current_ = std::move(up);
        }
        if (rest_.empty()) endHere();
        return Step::Next;
    }

    // The link `link` (open as `fd`) in `current_`.
    Step throughLink(int fd, const struct stat& link) {
        // As the system's lookup, where links are protected: in a sticky
        // folder that all may write to, only the links of its owner and the
        // user's own.
        const bool shared = protectedLinks() && (here_.st_mode & S_ISVTX) && (here_.st_mode & S_IWOTH);
        if (shared && link.st_uid != here_.st_uid && link.st_uid != start_.user) {
            errno = EACCES;
            return Step::Failed;
        }
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ++links_ > 40 ? (errno = ELOOP, -1) : ::readlinkat(fd, "", target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            if (n >= 0) errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return Step::Failed;
        }
        follow(std::string(target.data(), static_cast<size_t>(n)));
        if (rest_.empty()) endHere();
        return Step::Next;
    }

    Start& start_;
    const bool followLast_;
    Reached r_;
    UniqueFd current_;
    WayPtr way_;
    struct stat here_ {};
    std::vector<std::string> rest_;  // the names still to follow, the next one last
    int links_ = 0;
};

}  // namespace

Reached reach(Start& start, int startFd, const WayPtr& startWay, const std::string& text, bool followLast) {
    return Reacher(start, followLast).run(startFd, startWay, text);
}

}  // namespace platform::walk
