#include "platform/FileCopy.h"

#include "platform/FileItem.h"
#include "platform/TempName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace platform {
namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and tells whether the close went well.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

using FileId = std::pair<dev_t, ino_t>;
FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Copies from the current position of `in` to its end, appending at the
// current position of `out`. Every method advances both file positions, so
// a later method goes on where an earlier one gave up.
bool copyContents(int in, int out, off_t sizeHint) {
    constexpr size_t kChunk = size_t{1} << 30;
    if (sizeHint > 0) {
        for (;;) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n > 0) continue;
            if (n == 0) return true;
            if (errno == EINTR) continue;
            break;  // another file system, an old kernel, ...: try sendfile
        }
        for (;;) {
            const ssize_t n = ::sendfile(out, in, nullptr, 0x7ffff000);
            if (n > 0) continue;
            if (n == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EINVAL && errno != ENOSYS) return false;
            break;
        }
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
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

class Copier {
public:
    bool copyEntry(int sourceDir, const std::string& name, int destinationDir) {
        struct stat st;
        if (::fstatat(sourceDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (S_ISDIR(st.st_mode)) return copyFolder(sourceDir, name, destinationDir);
        if (S_ISREG(st.st_mode)) return copyFile(sourceDir, name, destinationDir);
        if (S_ISLNK(st.st_mode)) {
            struct stat target;
            if (::fstatat(sourceDir, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode))
                return copyFile(sourceDir, name, destinationDir);
            return copyLink(sourceDir, name, destinationDir);
        }
        return false;  // devices, pipes and sockets are no sample files
    }

    // A folder copy made or used by this walk: never walked as a source.
    void markOwn(const FileId& id) { own_.insert(id); }

private:
    bool copyFile(int sourceDir, const std::string& name, int destinationDir) {
        Fd in(::openat(sourceDir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!in.valid()) return false;
        struct stat src;
        if (::fstat(in.get(), &src) != 0 || !S_ISREG(src.st_mode)) return false;
        // Opened without blocking only in case a pipe took the file's place;
        // a regular file is read in the ordinary way.
        const int flags = ::fcntl(in.get(), F_GETFL);
        if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;

        struct stat existing;
        const bool replacing = ::fstatat(destinationDir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (replacing) {
            struct stat resolved;
            // The very file (or a link to it) already lies there: keep it.
            if (::fstatat(destinationDir, name.c_str(), &resolved, 0) == 0 && idOf(resolved) == idOf(src))
                return true;
            if (S_ISDIR(existing.st_mode)) return false;
        }

        std::string tempName;
        Fd out(createTempFile(destinationDir, src.st_mode & 0777, tempName));
        if (!out.valid()) return false;
        bool ok = copyContents(in.get(), out.get(), src.st_size);
        // A file that is replaced reaches the disk before its name moves over.
        if (ok && replacing) ok = ::fsync(out.get()) == 0;
        ok = out.close() && ok;
        if (ok) ok = ::renameat(destinationDir, tempName.c_str(), destinationDir, name.c_str()) == 0;
        if (!ok) ::unlinkat(destinationDir, tempName.c_str(), 0);
        return ok;
    }

    bool copyLink(int sourceDir, const std::string& name, int destinationDir) {
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlinkat(sourceDir, name.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<size_t>(n) >= buffer.size()) return false;
        const std::string target(buffer.data(), static_cast<size_t>(n));

        std::vector<char> present(PATH_MAX + 1);
        const ssize_t m = ::readlinkat(destinationDir, name.c_str(), present.data(), present.size());
        if (m == n && std::string(present.data(), static_cast<size_t>(m)) == target) return true;

        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string tempName = makeTempName();
            if (::symlinkat(target.c_str(), destinationDir, tempName.c_str()) != 0) {
                if (errno == EEXIST) continue;
                return false;
            }
            if (::renameat(destinationDir, tempName.c_str(), destinationDir, name.c_str()) == 0) return true;
            ::unlinkat(destinationDir, tempName.c_str(), 0);
            return false;
        }
        return false;
    }

    bool copyFolder(int sourceDir, const std::string& name, int destinationDir) {
        Fd source(::openat(sourceDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!source.valid()) return false;
        struct stat src;
        if (::fstat(source.get(), &src) != 0) return false;
        if (own_.count(idOf(src))) return true;      // a copy this walk made
        if (!ancestors_.insert(idOf(src)).second) return false;  // a loop of mounts
        const bool ok = copyFolderContents(source.get(), src, name, destinationDir);
        ancestors_.erase(idOf(src));
        return ok;
    }

    bool copyFolderContents(int source, const struct stat& src, const std::string& name, int destinationDir) {
        if (::mkdirat(destinationDir, name.c_str(), (src.st_mode & 0777) | S_IRWXU) != 0 && errno != EEXIST)
            return false;
        // An existing entry of that name must be a real folder, not a link.
        Fd copy(::openat(destinationDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!copy.valid()) return false;
        struct stat made;
        if (::fstat(copy.get(), &made) != 0) return false;
        if (idOf(made) == idOf(src)) return true;  // the folder is its own copy
        markOwn(idOf(made));

        std::vector<std::string> names;
        {
            const int listFd = ::dup(source);
            if (listFd < 0) return false;
            DIR* dir = ::fdopendir(listFd);
            if (!dir) {
                ::close(listFd);
                return false;
            }
            while (const dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                names.emplace_back(entry->d_name);
            }
            ::closedir(dir);
        }
        bool ok = true;
        for (const auto& entry : names) ok = copyEntry(source, entry, copy.get()) && ok;
        return ok;
    }

    std::set<FileId> own_;
    std::set<FileId> ancestors_;
};

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isSameOrBelow(const std::string& inner, const std::string& outer) {
    if (outer == "/") return true;
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '/');
}

}  // namespace

bool copyFileOrFolder(const std::string& sourceText, const std::string& destinationText) {
    const std::string source = withoutTrailingSlashes(sourceText);
    if (source.empty() || source.front() != '/' || destinationText.empty()) return false;
    const auto slash = source.rfind('/');
    const std::string name = source.substr(slash + 1);
    const std::string parent = slash == 0 ? std::string("/") : source.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;

    Fd sourceDir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd destinationDir(::open(destinationText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sourceDir.valid() || !destinationDir.valid()) return false;

    struct stat st;
    if (::fstatat(sourceDir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        const std::string realSource = realPath(source);
        const std::string realDestination = realPath(destinationText);
        if (realSource.empty() || realDestination.empty()) return false;
        if (isSameOrBelow(realDestination, realSource)) return false;
    }
    Copier copier;
    return copier.copyEntry(sourceDir.get(), name, destinationDir.get());
}

bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder) {
    return copyFileOrFolder(source.path(), destinationFolder.path());
}

}  // namespace platform
