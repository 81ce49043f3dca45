#pragma once
// A file-system entry named by a native path ("/" between the names). The
// entry need not exist. A doubled "/" inside the path counts as one; the
// native path of an existing folder ends with "/".

#include "platform/FileIdentity.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest file read whole. Real instruments stay near 1 MB; a million
// zones make 180 MB.
inline constexpr std::size_t kLargestInstrument = std::size_t{1} << 30;

// Why a read failed whose file was replaced or removed between the look at
// it and its opening.
inline constexpr const char* kChangedWhileReadReason = "the file changed while it was read";

class FileItem {
public:
    // Gives no item for a text that is not an absolute path (relative
    // texts, texts holding a zero byte, the empty text).
    static std::optional<FileItem> fromPath(std::string_view pathText);

    bool exists() const;    // existing file or folder
    bool isFolder() const;  // existing folder only
    bool isReadable() const;
    std::string name() const;        // last name of the path ("" for "/")
    std::string nativePath() const;  // folders end with "/"
    std::optional<FileItem> parent() const;

    // The whole content of a regular file, read into a text of exactly the
    // size that fstat gives (a file that grows meanwhile is read only that
    // far). The entry is looked at without being opened (O_PATH), and only a
    // regular file is then opened, without blocking (posix::reopenForReading):
    // a FIFO, socket, device or folder of this name is refused unopened.
    // Throws FileError when the item cannot be opened or read, is no regular
    // file or is larger than kLargestInstrument.
    std::string readAll() const;  // test-seam

    // As readAll, but reads the first `headSize` bytes first (fewer when the
    // file is shorter) and the rest only when `wanted` accepts them; nothing
    // when it does not. The size is checked only after the head is accepted.
    // The file is opened through its folder, and the path is followed one
    // name at a time from the root, as the copy follows a source
    // (walk::reach, platform/PathWalk.h): a file reached through a folder of
    // the system's own (/proc, a link into it too), or found on one (a file
    // of /proc bound over its name), is refused with the copy's reason.
    // `folder`, when given, receives the identity of the folder that holds
    // the last name, with its birth (posix::birthIdentityOf); `rights`, who
    // may read the very file read. No descriptor stays open after the call.
    // Without /proc, a name that no longer leads to the file looked at fails
    // with kChangedWhileReadReason. `pass`, when given, is called before each
    // piece of kBytesPerPass of the rest; it may throw to end the read.
    std::optional<std::string> readAllIf(std::size_t headSize, const std::function<bool(std::string_view head)>& wanted,
                                         BirthIdentity* folder = nullptr, const std::function<void()>& pass = {},
                                         ReadRights* rights = nullptr) const;
    static constexpr std::size_t kBytesPerPass = std::size_t{1} << 20;

    // Who may read the file now, looked at again as readAllIf looks at it,
    // on the same way and without opening it; not known where it cannot be
    // looked at so (gone, no regular file, reached through a folder of the
    // system's own).
    ReadRights rightsNow() const;

    // The path without a final "/" (except for the root itself).
    const std::string& path() const { return path_; }

    bool operator==(const FileItem&) const = default;

private:
    explicit FileItem(std::string normalizedPath) : path_(std::move(normalizedPath)) {}
    std::string path_;
};

}  // namespace platform
