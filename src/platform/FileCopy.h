#pragma once
// Copies of files and folders; what they follow, refuse and count: docs/architecture.md, "The export's safety".

#include "platform/Destination.h"

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace platform {

class FileItem;

inline constexpr const char* kIntoItselfReason = "a folder cannot be copied into itself";
inline constexpr const char* kShorterReason = "the file became shorter while it was copied";

struct CopyResult {
    std::size_t copied = 0;     // files that arrived complete
    std::size_t notCopied = 0;  // files that did not
    std::string failedPath;     // the first source that was not copied
    IoStatus status;            // why it was not
    bool ok() const { return notCopied == 0; }
    explicit operator bool() const { return ok(); }
    // Counts `count` files not copied, keeping the first failure.
    void fail(const std::string& path, const IoStatus& why, std::size_t count = 1);
    void add(const CopyResult& other);
};

// One copy session (one export): a file copied once into a folder under a
// name is not copied again there, a destination file that failed is
// counted once, and
// stale temporary files are removed once from every folder written to.
class CopySession {
public:
    // Copies `source` (an absolute path) into the open folder
    // `destinationFd` (named `destinationPath` in results) under the source's
    // own name. The walk goes on after a failed entry; what was copied stays.
    CopyResult copyInto(const std::string& source, int destinationFd, const std::string& destinationPath);

    // Counts `source` as not copied into the folder `destinationPath`, with
    // the reason `why`, when it cannot be copied at all (that folder could
    // not be made): a file as one, a folder as the files inside it; a file
    // counted before in this session for the same destination file is not
    // counted again.
    CopyResult notCopied(const std::string& source, const std::string& destinationPath, const IoStatus& why);

private:
    friend class Copier;
    using FileId = std::pair<dev_t, ino_t>;
    // A source (device and inode; a source that cannot be found by its path
    // text) and the path its copy would have.
    using FailureKey = std::tuple<dev_t, ino_t, std::string, std::string>;
    std::set<std::tuple<dev_t, ino_t, dev_t, ino_t, std::string>> copied_;
    std::set<FileId> cleaned_;
    std::set<FailureKey> failed_;  // files (and folders that could not be read) counted as not copied
};

// Copies `source` into the existing folder `destinationFolder` (a path the
// user chose: links in it are followed) under the source's own name.
CopyResult copyFileOrFolder(const std::string& source, const std::string& destinationFolder);
// The same, true when everything arrived complete.
// kept-for-design: only Window1::CopyFileOrFolder calls it, and nothing calls that.
bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder);

}  // namespace platform
