#include "platform/FileCopy.h"

#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/TempName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
constexpr const char* kIntoItself = "a folder cannot be copied into itself";

// Copies `size` bytes from the start of `in` to `out`. Every method advances
// both file positions, so a later method goes on where an earlier one gave
// up. False (errno set) on failure.
bool copyContents(int in, int out, off_t size) {
    constexpr size_t kChunk = size_t{1} << 30;
    off_t done = 0;
    // Runs one kernel method until the file is done (Done), it reaches the
    // end early (Done), it cannot be used here (Unusable) or it fails.
    enum class Step { Done, Unusable, Failed };
    const auto run = [&](const auto& method, const auto& unusable) {
        while (done < size) {
            const ssize_t n = method();
            if (n > 0) {
                done += n;
                faultPoint("copy chunk");
                continue;
            }
            if (n == 0) return Step::Done;
            if (errno == EINTR) continue;
            return unusable() ? Step::Unusable : Step::Failed;
        }
        return Step::Done;
    };
    if (size > 0) {
        // Another file system, an old kernel, ...: copy_file_range gives way
        // to sendfile on any error.
        const Step byRange =
            run([&] { return ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0); }, [] { return true; });
        if (byRange == Step::Done) return true;
        const Step bySendfile = run([&] { return ::sendfile(out, in, nullptr, 0x7ffff000); },
                                    [] { return errno == EINVAL || errno == ENOSYS; });
        if (bySendfile == Step::Done) return true;
        if (bySendfile == Step::Failed) return false;
    }
    // Files that report no size (or that nothing else could copy).
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!posix::writeAll(out, std::string_view(buffer.data(), static_cast<size_t>(got)))) return false;
        faultPoint("copy chunk");
    }
}

// Regular files below the open folder `folderFd` (1 for a folder that
// cannot be listed): what a folder that cannot be copied leaves out.
std::size_t countFiles(int folderFd, int depth = 0) {
    std::size_t n = 0;
    std::vector<std::string> folders;
    const bool listed = posix::listFolder(folderFd, [&](const char* name, unsigned char type) {
        if (type == DT_DIR)
            folders.emplace_back(name);
        else if (type != DT_LNK)
            ++n;
    });
    if (!listed) return 1;
    if (depth < 64) {
        for (const std::string& name : folders) {
            UniqueFd sub(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub) n += countFiles(sub.get(), depth + 1);
        }
    }
    return n;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

}  // namespace

class Copier {
public:
    Copier(CopySession& session, CopyResult& result) : session_(session), result_(result) {}

    // `type` as readdir gives it (DT_UNKNOWN when not known).
    // `destinationPath` names the open folder `destinationDir` in messages.
    void copyEntry(int sourceDir, const std::string& sourcePath, const std::string& name, unsigned char type,
                   int destinationDir, const std::string& destinationPath) {
        if (type == DT_REG) {
            copyFile(sourceDir, sourcePath, name, destinationDir, destinationPath, O_NOFOLLOW);
            return;
        }
        struct stat st;
        if (::fstatat(sourceDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result_.fail(sourcePath, IoStatus::fromErrno(errno));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            copyFolder(sourceDir, sourcePath, name, destinationDir, destinationPath);
        } else if (S_ISREG(st.st_mode)) {
            copyFile(sourceDir, sourcePath, name, destinationDir, destinationPath, O_NOFOLLOW);
        } else if (S_ISLNK(st.st_mode)) {
            struct stat target;
            if (::fstatat(sourceDir, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode))
                copyFile(sourceDir, sourcePath, name, destinationDir, destinationPath, 0);
            else
                copyLink(sourceDir, sourcePath, name, destinationDir);
        } else {
            result_.fail(sourcePath, IoStatus::because(kNotRegular));  // devices, pipes, sockets
        }
    }

    // A folder copy made or used by this walk: never walked as a source.
    void markOwn(const FileId& id) { own_.insert(id); }

private:
    void copyFile(int sourceDir, const std::string& sourcePath, const std::string& name, int destinationDir,
                  const std::string& destinationPath, int extraFlags) {
        UniqueFd in(::openat(sourceDir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags));
        if (!in) {
            const int error = errno;
            // The entry changed into a link since it was listed: look again.
            if (error == ELOOP && extraFlags == O_NOFOLLOW) {
                copyEntry(sourceDir, sourcePath, name, DT_UNKNOWN, destinationDir, destinationPath);
                return;
            }
            result_.fail(sourcePath, IoStatus::fromErrno(error));
            return;
        }
        struct stat src, dst;
        if (::fstat(in.get(), &src) != 0 || ::fstat(destinationDir, &dst) != 0) {
            result_.fail(sourcePath, IoStatus::fromErrno(errno));
            return;
        }
        if (!S_ISREG(src.st_mode)) {
            result_.fail(sourcePath, IoStatus::because(kNotRegular));
            return;
        }
        auto key = std::make_tuple(src.st_dev, src.st_ino, dst.st_dev, dst.st_ino, name);
        if (session_.copied_.count(key)) return;  // copied before in this session

        struct stat existing;
        if (::fstatat(destinationDir, name.c_str(), &existing, 0) == 0) {
            // The very file (or a link to it) already lies there: keep it.
            if (idOf(existing) == idOf(src)) {
                session_.copied_.insert(std::move(key));
                ++result_.copied;
                return;
            }
            if (S_ISDIR(existing.st_mode)) {
                result_.fail(sourcePath, IoStatus::fromErrno(EISDIR));
                return;
            }
        }
        if (session_.cleaned_.insert(idOf(dst)).second) removeStaleTempFiles(destinationDir);
        PendingFile out(destinationDir, src.st_mode & 0777);
        if (!out.valid() || !copyContents(in.get(), out.fd(), src.st_size) || !out.commit(name, false)) {
            result_.fail(sourcePath, IoStatus::fromErrno(errno));
            return;
        }
        session_.copied_.insert(std::move(key));
        ++result_.copied;
    }

    void copyLink(int sourceDir, const std::string& sourcePath, const std::string& name, int destinationDir) {
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlinkat(sourceDir, name.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<size_t>(n) >= buffer.size()) {
            result_.fail(sourcePath, IoStatus::fromErrno(n < 0 ? errno : ENAMETOOLONG));
            return;
        }
        const std::string target(buffer.data(), static_cast<size_t>(n));

        std::vector<char> present(PATH_MAX + 1);
        const ssize_t m = ::readlinkat(destinationDir, name.c_str(), present.data(), present.size());
        if (m == n && std::string(present.data(), static_cast<size_t>(m)) == target) {
            ++result_.copied;
            return;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string tempName = makeTempName();
            if (::symlinkat(target.c_str(), destinationDir, tempName.c_str()) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            if (::renameat(destinationDir, tempName.c_str(), destinationDir, name.c_str()) == 0) {
                ++result_.copied;
                return;
            }
            const int error = errno;
            ::unlinkat(destinationDir, tempName.c_str(), 0);
            errno = error;
            break;
        }
        result_.fail(sourcePath, IoStatus::fromErrno(errno));
    }

    void copyFolder(int sourceDir, const std::string& sourcePath, const std::string& name, int destinationDir,
                    const std::string& destinationPath) {
        UniqueFd source(::openat(sourceDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat src;
        if (!source || ::fstat(source.get(), &src) != 0) {
            result_.fail(sourcePath, IoStatus::fromErrno(errno));
            return;
        }
        if (own_.count(idOf(src))) return;           // a copy this walk made
        if (!ancestors_.insert(idOf(src)).second) {  // a loop of mounts
            result_.fail(sourcePath, IoStatus::fromErrno(ELOOP));
            return;
        }
        copyFolderContents(source.get(), src, sourcePath, name, destinationDir, joined(destinationPath, name));
        ancestors_.erase(idOf(src));
    }

    void copyFolderContents(int source, const struct stat& src, const std::string& sourcePath, const std::string& name,
                            int destinationDir, const std::string& copyPath) {
        IoStatus status;
        UniqueFd copy(openDestinationFolder(destinationDir, name, status));
        struct stat made;
        if (!copy || ::fstat(copy.get(), &made) != 0) {
            if (status.ok()) status = IoStatus::fromErrno(errno);
            // A refused folder is named by where the copy would have gone.
            result_.fail(status.unsafeLink ? copyPath : sourcePath, status, countFiles(source));
            return;
        }
        if (idOf(made) == idOf(src)) return;  // the folder is its own copy
        markOwn(idOf(made));

        std::vector<std::pair<std::string, unsigned char>> entries;
        if (!posix::listFolder(source, [&](const char* n, unsigned char type) { entries.emplace_back(n, type); })) {
            result_.fail(sourcePath, IoStatus::fromErrno(errno));
            return;
        }
        for (const auto& [entry, type] : entries)
            copyEntry(source, joined(sourcePath, entry), entry, type, copy.get(), copyPath);
    }

    CopySession& session_;
    CopyResult& result_;
    std::set<FileId> own_;
    std::set<FileId> ancestors_;
};

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether the open folder `folderFd` is the folder `id` or lies below it.
bool isSameOrBelow(int folderFd, const FileId& id) {
    UniqueFd current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current && depth < 4096; ++depth) {
        struct stat st, up;
        if (::fstat(current.get(), &st) != 0) return false;
        if (idOf(st) == id) return true;
        UniqueFd parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent || ::fstat(parent.get(), &up) != 0 || idOf(up) == idOf(st)) return false;  // the root
        current = std::move(parent);
    }
    return false;
}

}  // namespace

CopyResult CopySession::copyInto(const std::string& sourceText, int destinationFd, const std::string& destinationPath) {
    CopyResult result;
    const std::string source = withoutTrailingSlashes(sourceText);
    const auto slash = source.rfind('/');
    if (source.empty() || source.front() != '/' || slash == std::string::npos) {
        result.fail(sourceText, IoStatus::fromErrno(ENOENT));
        return result;
    }
    const std::string name = source.substr(slash + 1);
    const std::string parent = slash == 0 ? std::string("/") : source.substr(0, slash);
    if (name.empty() || name == "." || name == "..") {
        result.fail(sourceText, IoStatus::because(kIntoItself));
        return result;
    }
    UniqueFd sourceDir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sourceDir) {
        result.fail(sourceText, IoStatus::fromErrno(errno));
        return result;
    }
    struct stat st;
    if (::fstatat(sourceDir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result.fail(sourceText, IoStatus::fromErrno(errno));
        return result;
    }
    if (S_ISDIR(st.st_mode) && isSameOrBelow(destinationFd, idOf(st))) {
        UniqueFd folder(::openat(sourceDir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        result.fail(sourceText, IoStatus::because(kIntoItself), folder ? countFiles(folder.get()) : 1);
        return result;
    }
    Copier copier(*this, result);
    copier.copyEntry(sourceDir.get(), source, name, DT_UNKNOWN, destinationFd, destinationPath);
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
