#include "platform/FileItem.h"

#include "platform/Posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    const posix::UniqueFd folder(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    const bool listed = folder && posix::listFolder(folder.get(), [&](const char* n, unsigned char type) {
        bool isFolder = type == DT_DIR;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::fstatat(folder.get(), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isFolder) names.emplace_back(n);
    });
    if (!listed) throw FileError("cannot list folder " + path_ + ": " + posix::errnoText(errno));
    return names;
}

std::string FileItem::readAll() const {
    const posix::UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw FileError("cannot open " + path_ + ": " + posix::errnoText(errno));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) throw FileError("cannot read " + path_);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // file grew
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("cannot read " + path_ + ": " + posix::errnoText(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace platform
