#include "platform/FileCopy.h"

#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/TempName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// A new copy `out` of `source` whose group is not the source's (a
// destination folder that hands its own group down) gives that group no
// more than the source gives everyone: a file private to its group stays
// private. False (errno set) when the rights could not be set.
bool keepsItsGroupsRights(int out, const struct stat& source) {
    struct stat made;
    if (::fstat(out, &made) != 0) return false;
    if (made.st_gid == source.st_gid) return true;
    const mode_t mode = made.st_mode & 07777;
    const mode_t narrowed = (mode & ~S_IRWXG) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
    return narrowed == mode || ::fchmod(out, narrowed) == 0;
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
    int error = 0;  // why it could not be split or opened
};

SourceAt sourceAt(const std::string& text) {
    SourceAt at;
    at.path = text;
    while (at.path.size() > 1 && at.path.back() == '/') at.path.pop_back();
    const bool folderOnly = at.path.size() < text.size();  // a final "/" names a folder
    const auto slash = at.path.rfind('/');
    if (at.path.empty() || at.path.front() != '/' || at.path.find('\0') != std::string::npos) {
        at.error = ENOENT;
        return at;
    }
    at.name = at.path.substr(slash + 1);
    if (at.name.empty() || at.name == "." || at.name == "..") {
        at.error = EINVAL;
        return at;
    }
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
    Copier(CopySession& session, CopyResult& result) : session_(session), result_(result) {}

    // The source named by `at`, followed when it is a link.
    void copyTop(const SourceAt& at, int destinationDir, const std::string& destinationPath) {
        struct stat st;
        if (::fstatat(at.parent.get(), at.name.c_str(), &st, 0) != 0) {
            // missing, or a link that leads nowhere
            failOne(at.path, nullptr, joined(destinationPath, at.name), IoStatus::fromErrno(errno));
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            copyEntry(at.parent.get(), at.path, at.name, DT_UNKNOWN, destinationDir, destinationPath);
        } else if (isSameOrBelow(destinationDir, idOf(st))) {
            UniqueFd folder(::openat(at.parent.get(), at.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            failTree(folder.get(), at.path, joined(destinationPath, at.name), IoStatus::because(kIntoItselfReason));
        } else {
            copyFolder(at.parent.get(), at.path, at.name, destinationDir, destinationPath, true);
        }
    }

    // Counts the source named by `at` as not copied into the folder
    // `destinationPath`.
    void failTop(const SourceAt& at, const std::string& destinationPath, const IoStatus& why) {
        const std::string to = joined(destinationPath, at.name);
        struct stat st;
        if (::fstatat(at.parent.get(), at.name.c_str(), &st, 0) != 0) {
            failOne(at.path, nullptr, to, why);
        } else if (S_ISDIR(st.st_mode)) {
            UniqueFd folder(::openat(at.parent.get(), at.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            failTree(folder.get(), at.path, to, why);
        } else {
            failOne(at.path, &st, to, why);
        }
    }

    // Counts `path` as one file not copied to `to` (the path its copy would
    // have), unless this session counted the same file (`st`; by its path
    // text when there is none) to the same place before: as a copy is
    // counted, once for every destination file.
    void failOne(const std::string& path, const struct stat* st, const std::string& to, const IoStatus& why) {
        if (countOnce(st, st ? std::string() : plainText(path), to)) result_.fail(path, why);
    }

private:
    // An entry of a folder being walked. `type` as readdir gives it
    // (DT_UNKNOWN when not known); `destinationPath` names the open folder
    // `destinationDir` in messages.
    void copyEntry(int sourceDir, const std::string& sourcePath, const std::string& name, unsigned char type,
                   int destinationDir, const std::string& destinationPath) {
        if (type == DT_REG) {
            copyFile(sourceDir, sourcePath, name, destinationDir, destinationPath, false);
            return;
        }
        const std::string to = joined(destinationPath, name);
        struct stat st;
        if (::fstatat(sourceDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            failOne(sourcePath, nullptr, to, IoStatus::fromErrno(errno));
        } else if (S_ISDIR(st.st_mode)) {
            copyFolder(sourceDir, sourcePath, name, destinationDir, destinationPath, false);
        } else if (S_ISREG(st.st_mode)) {
            copyFile(sourceDir, sourcePath, name, destinationDir, destinationPath, false);
        } else if (S_ISLNK(st.st_mode)) {
            copyThroughLink(sourceDir, sourcePath, name, st, destinationDir, destinationPath);
        } else {
            failOne(sourcePath, &st, to, IoStatus::because(kNotRegular));  // devices, pipes, sockets
        }
    }

    // The link `link` (its own status) inside a folder being walked.
    void copyThroughLink(int sourceDir, const std::string& sourcePath, const std::string& name, const struct stat& link,
                         int destinationDir, const std::string& destinationPath) {
        const std::string to = joined(destinationPath, name);
        struct stat target;
        if (::fstatat(sourceDir, name.c_str(), &target, 0) != 0) return;  // leads nowhere: passed over
        if (S_ISREG(target.st_mode)) {
            copyFile(sourceDir, sourcePath, name, destinationDir, destinationPath, true);
        } else if (!S_ISDIR(target.st_mode)) {
            failOne(sourcePath, &target, to, IoStatus::because(kNotRegular));
        } else if (ancestors_.count(idOf(target)) || isSameOrBelow(sourceDir, idOf(target)) ||
                   isSameOrBelow(destinationDir, idOf(target))) {
            failOne(sourcePath, &link, to, IoStatus::because(kIntoItselfReason));
        } else {
            copyFolder(sourceDir, sourcePath, name, destinationDir, destinationPath, true);
        }
    }

    // `follow`: `name` may be a link to the file.
    void copyFile(int sourceDir, const std::string& sourcePath, const std::string& name, int destinationDir,
                  const std::string& destinationPath, bool follow) {
        const std::string to = joined(destinationPath, name);
        struct stat src, dst;
        if (::fstatat(sourceDir, name.c_str(), &src, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstat(destinationDir, &dst) != 0) {
            failOne(sourcePath, nullptr, to, IoStatus::fromErrno(errno));
            return;
        }
        if (!follow && S_ISLNK(src.st_mode)) {  // changed into a link since it was listed
            copyThroughLink(sourceDir, sourcePath, name, src, destinationDir, destinationPath);
            return;
        }
        if (!S_ISREG(src.st_mode)) {
            failOne(sourcePath, &src, to, IoStatus::because(kNotRegular));
            return;
        }
        auto key = std::make_tuple(src.st_dev, src.st_ino, dst.st_dev, dst.st_ino, name);
        if (session_.copied_.count(key)) return;  // copied before in this session

        // The entry itself, never what a link there leads to: a link is
        // replaced by the copy, whoever owns it and wherever it leads.
        struct stat existing;
        if (::fstatat(destinationDir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            if (idOf(existing) == idOf(src)) {  // the very file lies there already: kept, not opened
                session_.copied_.insert(std::move(key));
                ++result_.copied;
                return;
            }
            if (S_ISDIR(existing.st_mode)) {
                failOne(sourcePath, &src, to, IoStatus::fromErrno(EISDIR));
                return;
            }
        }
        UniqueFd in(::openat(sourceDir, name.c_str(),
                             O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW)));
        struct stat opened;
        if (!in || ::fstat(in.get(), &opened) != 0) {
            failOne(sourcePath, &src, to, IoStatus::fromErrno(errno));
            return;
        }
        if (!S_ISREG(opened.st_mode)) {  // swapped since it was looked at
            failOne(sourcePath, &opened, to, IoStatus::because(kNotRegular));
            return;
        }
        if (session_.cleaned_.insert(idOf(dst)).second) removeStaleTempFiles(destinationDir);
        PendingFile out(destinationDir, opened.st_mode & 0777);
        IoStatus status = out.valid() && keepsItsGroupsRights(out.fd(), opened)
                              ? copyContents(in.get(), out.fd(), opened.st_size)
                              : IoStatus::fromErrno(errno);
        if (status.ok() && !out.commit(name, false)) status = IoStatus::fromErrno(errno);
        if (!status.ok()) {
            failOne(sourcePath, &opened, to, status);
            return;
        }
        session_.copied_.insert(std::move(key));
        ++result_.copied;
    }

    // `follow`: `name` may be a link to the folder.
    void copyFolder(int sourceDir, const std::string& sourcePath, const std::string& name, int destinationDir,
                    const std::string& destinationPath, bool follow) {
        const std::string to = joined(destinationPath, name);
        UniqueFd source(
            ::openat(sourceDir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
        struct stat src;
        if (!source || ::fstat(source.get(), &src) != 0) {
            failOne(sourcePath, nullptr, to, IoStatus::fromErrno(errno));
            return;
        }
        if (!S_ISDIR(src.st_mode)) {  // swapped since it was looked at
            failOne(sourcePath, &src, to, IoStatus::fromErrno(ENOTDIR));
            return;
        }
        if (own_.count(idOf(src))) return;           // a copy this walk made
        if (!ancestors_.insert(idOf(src)).second) {  // a loop of mounts
            failOne(sourcePath, &src, to, IoStatus::because(kIntoItselfReason));
            return;
        }
        copyFolderContents(source.get(), src, sourcePath, name, destinationDir, to);
        ancestors_.erase(idOf(src));
    }

    // `source`: the folder, opened with O_PATH.
    void copyFolderContents(int source, const struct stat& src, const std::string& sourcePath, const std::string& name,
                            int destinationDir, const std::string& copyPath) {
        // The folder copy comes first: a folder that cannot be read leaves it
        // empty. It gets the source's permission bits (the umask applied), and
        // its owner may always write into it, so that the copy can be made.
        IoStatus status;
        UniqueFd copy(openDestinationFolder(destinationDir, name, status, (src.st_mode & 0777) | S_IRWXU));
        struct stat made;
        if (!copy || ::fstat(copy.get(), &made) != 0) {
            if (status.ok()) status = IoStatus::fromErrno(errno);
            // A refused folder is named by where the copy would have gone.
            failTree(source, status.refused() ? copyPath : sourcePath, copyPath, status);
            return;
        }
        if (idOf(made) == idOf(src)) return;  // the folder is its own copy
        own_.insert(idOf(made));

        std::vector<std::pair<std::string, unsigned char>> entries;
        UniqueFd readable(::openat(source, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!readable || !posix::listFolder(readable.get(), [&](const char* n, unsigned char type) {
                entries.emplace_back(n, type);
            })) {
            failOne(sourcePath, &src, copyPath, IoStatus::fromErrno(errno));
            return;
        }
        for (const auto& [entry, type] : entries)
            copyEntry(readable.get(), joined(sourcePath, entry), entry, type, copy.get(), copyPath);
    }

    // Counts as not copied the files below the folder `folder` (any open
    // descriptor of it) as the walk would find them and copy them below `to`.
    void failTree(int folder, const std::string& path, const std::string& to, const IoStatus& why) {
        std::vector<FileId> inside;
        const std::size_t n = folder >= 0 ? newFilesBelow(folder, to, inside) : 0;
        if (folder < 0)
            failOne(path, nullptr, to, why);
        else if (n > 0)
            result_.fail(path, why, n);
    }

    // Files below `folder` (its copy: `to`) not counted before; `inside`
    // holds the folders that the count is inside.
    std::size_t newFilesBelow(int folder, const std::string& to, std::vector<FileId>& inside) {
        struct stat self;
        if (::fstat(folder, &self) != 0) return 0;
        UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::vector<std::string> names;
        if (!readable ||
            !posix::listFolder(readable.get(), [&](const char* n, unsigned char) { names.emplace_back(n); }))
            return countOnce(&self, {}, to);
        inside.push_back(idOf(self));
        std::size_t n = 0;
        for (const std::string& name : names) {
            const std::string entryTo = joined(to, name);
            struct stat link, st;
            if (::fstatat(readable.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
            st = link;
            if (S_ISLNK(link.st_mode) && ::fstatat(readable.get(), name.c_str(), &st, 0) != 0) continue;  // nowhere
            if (!S_ISDIR(st.st_mode)) {
                n += countOnce(&st, {}, entryTo);
            } else if (std::find(inside.begin(), inside.end(), idOf(st)) != inside.end() ||
                       (S_ISLNK(link.st_mode) && isSameOrBelow(readable.get(), idOf(st)))) {
                n += countOnce(&link, {}, entryTo);  // a loop: not followed
            } else {
                UniqueFd sub(::openat(readable.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (sub) n += newFilesBelow(sub.get(), entryTo, inside);
            }
        }
        inside.pop_back();
        return n;
    }

    // 1 when the source (the file `st`, else the path text `text`) was not
    // counted before as not copied to `to`.
    std::size_t countOnce(const struct stat* st, std::string text, const std::string& to) {
        CopySession::FailureKey key{st ? st->st_dev : 0, st ? st->st_ino : 0, std::move(text), to};
        return session_.failed_.insert(std::move(key)).second ? 1 : 0;
    }

    CopySession& session_;
    CopyResult& result_;
    std::set<FileId> own_;        // folder copies made or used by this walk: never walked as sources
    std::set<FileId> ancestors_;  // the folders the walk is inside
};

CopyResult CopySession::copyInto(const std::string& source, int destinationFd, const std::string& destinationPath) {
    CopyResult result;
    Copier copier(*this, result);
    const SourceAt at = sourceAt(source);
    if (at.error == EINVAL)  // "/", "." or "..": the folder that holds the destination
        result.fail(source, IoStatus::because(kIntoItselfReason));
    else if (at.error != 0)
        copier.failOne(at.path, nullptr, joined(destinationPath, at.name), IoStatus::fromErrno(at.error));
    else
        copier.copyTop(at, destinationFd, destinationPath);
    return result;
}

CopyResult CopySession::notCopied(const std::string& source, const std::string& destinationPath, const IoStatus& why) {
    CopyResult result;
    Copier copier(*this, result);
    const SourceAt at = sourceAt(source);
    if (at.error != 0)
        copier.failOne(at.path, nullptr, joined(destinationPath, at.name), why);
    else
        copier.failTop(at, destinationPath, why);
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
