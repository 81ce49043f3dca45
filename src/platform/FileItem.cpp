#include "platform/FileItem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<FileItem> FileItem::fromPath(std::string_view text) {
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string path;
    path.reserve(text.size());
    for (char c : text) {
        if (c == '/' && !path.empty() && path.back() == '/') continue;
        path.push_back(c);
    }
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return FileItem(std::move(path));
}

FileItem::Kind FileItem::kind() const {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return Kind::None;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

bool FileItem::exists() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0;
}

bool FileItem::isFolder() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileItem::isReadable() const { return ::access(path_.c_str(), R_OK) == 0; }

std::string FileItem::name() const {
    if (path_ == "/") return "";
    return path_.substr(path_.rfind('/') + 1);
}

std::string FileItem::nativePath() const {
    if (path_ != "/" && isFolder()) return path_ + "/";
    return path_;
}

std::optional<FileItem> FileItem::parent() const {
    if (path_ == "/") return std::nullopt;
    const auto slash = path_.rfind('/');
    return FileItem(slash == 0 ? std::string("/") : path_.substr(0, slash));
}

FileItem FileItem::child(std::string_view childName) const {
    std::string p = path_ == "/" ? std::string() : path_;
    p += '/';
    p += childName;
    return *fromPath(p);
}

std::vector<std::string> FileItem::fileNames() const {
    DIR* dir = ::opendir(path_.c_str());
    if (!dir) throw FileError("cannot list folder " + path_ + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        bool folder = false;
        if (entry->d_type == DT_DIR) {
            folder = true;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(dir), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folder) names.emplace_back(n);
    }
    ::closedir(dir);
    return names;
}

std::string FileItem::readAll() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError("cannot open " + path_ + ": " + std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError("cannot read " + path_);
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // file grew
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throw FileError("cannot read " + path_ + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

}  // namespace platform
