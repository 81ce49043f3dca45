#pragma once
// Copies of files and folders; what they follow, refuse and count: docs/architecture.md, "The export's safety".

#include "platform/Destination.h"
#include "platform/copy/CopyLedger.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class FileItem;

inline constexpr const char* kIntoItselfReason = "a folder cannot be copied into itself";
inline constexpr const char* kShorterReason = "the file became shorter while it was copied";
inline constexpr const char* kCopiedOnceReason = "a folder copied once already in this export";
inline constexpr const char* kSystemFolderReason = "a folder of the system's own, not copied";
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
    // Called before each entry of a folder that is not counted, and once for
    // each folder counted (the caller's pending-event pass). Answering false ends
    // the session's work there: nothing more is copied or counted, and
    // stopped() tells so. A failure it raises ends the copy there and passes on.
    std::function<bool()> beforeEntry;
    bool stopped() const { return ledger_.stopped(); }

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

    // Of the files copied into destinations given to copyInto (found in
    // place too, and those inside folder copies), how many lie in folders
    // other than the one `name` in the open folder `parentFd` leads to now
    // (all of them where it leads to no folder): a destination moved or
    // replaced since. Each destination is known as the folder it was when
    // copied into: one the session holds by its device and inode, another
    // by its birth too (posix::birthIdentityOf).
    std::size_t copiedOutside(int parentFd, const std::string& name) const;

private:
    // What the session has done, and the rules that keep each file and folder once.
    copying::Ledger ledger_;

    // A destination given to copyInto, and the files copied into it.
    struct Written {
        const copying::Ledger::Top* held = nullptr;  // a folder the session holds
        std::optional<BirthIdentity> birth;          // ... or one it does not hold
        std::size_t copied = 0;
    };
    std::vector<Written> written_;
    void wroteInto(const copying::Ledger::Top* top, int destinationFd, std::size_t copied);
};

// Copies `source` into the existing folder `destinationFolder` (a path the
// user chose: links in it are followed) under the source's own name. The
// same, true when everything arrived complete.
// kept-for-design: only Window1::CopyFileOrFolder calls these two (the first
// through the second), and nothing calls that.
CopyResult copyFileOrFolder(const std::string& source, const std::string& destinationFolder);
bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder);

}  // namespace platform
