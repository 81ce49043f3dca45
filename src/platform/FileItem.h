#pragma once
// A file-system entry named by a native path ("/" between the names). The
// entry need not exist. A doubled "/" inside the path counts as one; the
// native path of an existing folder ends with "/".

#include "platform/Memory.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// Bytes of a file, held once in a block of their size.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::size_t size);  // uninitialized bytes, in huge pages when large
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }
    operator std::string_view() const { return view(); }
    void shrink(std::size_t size) { size_ = size < size_ ? size : size_; }  // keeps the block

private:
    HugePageBlock data_;
    std::size_t size_ = 0;
};

// What a caller is told while a file is read (readAllIf): the file is read
// in parts at the same time, each part by one thread, piece by piece in
// file order (a file read in one part is read in one piece). Sizes other
// than the defaults are for tests.
struct ReadWatch {
    // Before the first piece, on the caller's thread: part k covers
    // [bounds[k], bounds[k + 1]) of the fstat size; there is one part or more.
    std::function<void(const std::vector<std::size_t>& bounds)> begin;
    // On the thread that reads `part`, right after the bytes [from, to) of
    // the block (whose first byte is `block`) are read: each piece of a part
    // begins where the one before it ended. A part that the file ends in
    // ends there; the parts after it may still be read.
    std::function<void(std::size_t part, const char* block, std::size_t from, std::size_t to)> piece;
    std::size_t pieceSize = std::size_t{256} << 10;
    std::size_t partsFrom = std::size_t{4} << 20;  // a file is read in parts of at least this many bytes
    std::size_t partAlign = std::size_t{2} << 20;  // parts begin on multiples of this (a power of 2)
};

class FileItem {
public:
    // Gives no item for a text that is not an absolute path (relative
    // texts, texts holding a zero byte, the empty text).
    static std::optional<FileItem> fromPath(std::string_view pathText);

    enum class Kind { None, File, Folder };
    Kind kind() const;      // one look at the file system
    bool exists() const;    // existing file or folder
    bool isFolder() const;  // existing folder only
    bool isReadable() const;
    std::string name() const;        // last name of the path ("" for "/")
    std::string nativePath() const;  // folders end with "/"
    std::optional<FileItem> parent() const;

    // Names of the entries of a folder that are not folders (links to files
    // count as files), unsorted. Throws FileError when the folder cannot be
    // listed.
    std::vector<std::string> fileNames() const;

    // The whole content of a regular file, read into a block of exactly the
    // size that fstat gives (a file that grows meanwhile is read only that
    // far). The file is opened without blocking, so a FIFO, socket, device or
    // folder of this name is refused at once. Throws FileError when the item
    // cannot be opened or read or is no regular file.
    FileBytes readAll() const;

    // As readAll, but reads the first `headSize` bytes first (fewer when the
    // file is shorter) and the rest only when `wanted` accepts them; nothing
    // when it does not.
    std::optional<FileBytes> readAllIf(std::size_t headSize,
                                       const std::function<bool(std::string_view head)>& wanted) const;
    // As readAllIf, telling `watch` of each piece as it is read.
    std::optional<FileBytes> readAllIf(std::size_t headSize, const std::function<bool(std::string_view head)>& wanted,
                                       const ReadWatch& watch) const;

    // The path without a final "/" (except for the root itself).
    const std::string& path() const { return path_; }

    bool operator==(const FileItem&) const = default;

private:
    explicit FileItem(std::string normalizedPath) : path_(std::move(normalizedPath)) {}
    std::string path_;
};

}  // namespace platform
