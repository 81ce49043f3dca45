#pragma once
// Copies of files and folders; what they follow, refuse and count: docs/architecture.md, "The export's safety".

#include "platform/CopyNames.h"
#include "platform/Destination.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace platform {

class FileItem;
namespace copying {
class Copier;
struct Start;
}  // namespace copying

inline constexpr const char* kIntoItselfReason = "a folder cannot be copied into itself";
inline constexpr const char* kShorterReason = "the file became shorter while it was copied";
inline constexpr const char* kCopiedOnceReason = "a folder copied once already in this export";
inline constexpr const char* kSystemFolderReason = "a folder of the system's own, not copied";
inline constexpr const char* kThroughSystemReason = "reached through a folder of the system's own";
inline constexpr const char* kOthersFolderReason =
    "a folder of another user, not used for a copy that not everyone may read";
inline constexpr const char* kLinkedFolderReason = "a link, not followed for a copy that not everyone may read";
inline constexpr const char* kAnotherNameReason = "another name of a file copied already";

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
// name is not copied again there, a further name of a file copied already
// is a hard link to its copy, a destination file that failed is counted
// once, every source folder is walked once, and stale temporary files are
// removed once from every folder written to.
class CopySession {
public:
    // Called before each entry of a folder that is copied, and once for each
    // folder counted (the caller's pending-event pass). Answering false ends
    // the session's work there: nothing more is copied or counted, and
    // stopped() tells so. A failure it raises ends the copy there and passes on.
    std::function<bool()> beforeEntry;
    bool stopped() const { return stopped_; }

    // Copies `source` (an absolute path) into the open folder
    // `destinationFd` (named `destinationPath` in results) under the source's
    // own name. `holderFd`, when given, is the open folder that holds the
    // destination (the instrument's), and `linked` tells that a link there
    // led to it. The walk goes on after a failed entry; what was copied stays.
    CopyResult copyInto(const std::string& source, int destinationFd, const std::string& destinationPath,
                        int holderFd = -1, bool linked = false);

    // Counts `source` as not copied into the folder `destinationPath`, with
    // the reason `why`, when it cannot be copied at all (that folder could
    // not be made inside the open folder `destinationParentFd`, -1 when there
    // is none): a file as one, a folder as the files inside it; a file
    // counted before in this session for the same destination file is not
    // counted again.
    CopyResult notCopied(const std::string& source, int destinationParentFd, const std::string& destinationPath,
                         const IoStatus& why);

private:
    friend class copying::Copier;
    using FileId = std::pair<dev_t, ino_t>;
    // Where a copy lies: the key of its destination folder, and its name.
    // The folder that a walk fills is keyed by the source folder walked
    // (walked once per session), a destination given by the caller by a key
    // of its own.
    using Place = std::pair<FileId, std::string>;
    FileId topKey(const std::string& destinationPath);
    bool goOn();  // the pass before an entry; false once the caller ended the work

    bool stopped_ = false;

    // The places of copies (source, destination folder, name) but those
    // that further names are linked to (`copies_`).
    std::set<std::tuple<dev_t, ino_t, dev_t, ino_t, std::string>> copied_;
    // Files counted as not copied: the source (0, 0 for one that cannot be
    // found, with its path text as the name) and the place of its copy.
    std::set<std::pair<FileId, Place>> failed_;
    std::map<FileId, Place> walked_;  // source folders walked, and into which place
    std::set<FileId> own_;            // folder copies made or used: never walked as sources
    std::set<FileId> cleaned_;
    // The copy made of each source file, one on each mount that copies of
    // it lie on: a further name of the file is linked to the one on its
    // destination's mount. Where no link can be made, a further name is
    // copied only while the copies written (`written_` bytes) come to no
    // more than the sizes of the distinct files copied (`distinct_`). Both
    // sums are wider than a file's size: sparse files of nearly 2^63 bytes
    // each cannot bring them round to small numbers again.
    std::unordered_map<FileId, copying::MadeCopies, copying::FileIdHash> copies_;
    using ByteSum = unsigned __int128;
    ByteSum written_ = 0;
    ByteSum distinct_ = 0;
    std::map<std::string, FileId> tops_;
    // By the folder that destinations lie in or would lie in: it and every
    // folder above it, worked out once.
    std::map<FileId, std::set<FileId>> above_;
    // By the destination given: whether another user may write it, and it
    // or the folder that holds it (the instrument's), worked out once.
    std::map<FileId, std::pair<bool, bool>> othersWrite_;
    // What every copy of the session starts from (the root, /proc/self/fd)
    // and the ways into the folders met, made at the first copy.
    std::shared_ptr<copying::Start> start_;
};

// Copies `source` into the existing folder `destinationFolder` (a path the
// user chose: links in it are followed) under the source's own name. The
// same, true when everything arrived complete.
// kept-for-design: only Window1::CopyFileOrFolder calls these two (the first
// through the second), and nothing calls that.
CopyResult copyFileOrFolder(const std::string& source, const std::string& destinationFolder);
bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder);

}  // namespace platform
