#pragma once
// Copy of a file, or of a folder with everything inside it, into a folder.
//
// Files. The copy of one file goes through the kernel (copy_file_range,
// then sendfile, and a plain read/write loop only where neither works) into
// a new file in the destination folder that gets its name only when
// complete (TempName.h). So whatever lies in the destination under that
// name (an older copy, or a link, whoever owns it) is only ever replaced by
// a complete copy, never written through, and a copy that fails leaves it
// as it was. A file that already is the destination entry (the same file,
// not a link to it) is kept as it is and counts as copied, without being
// opened. Sources are opened without blocking and copied only when they are
// regular files: a pipe, a socket or a device never holds the copy up.
//
// Folders. The folder copy is the destination's child of the source's name.
// It is made (or an existing folder of that name is used as it is, with its
// content) before the source's entries are read, so a source folder that
// cannot be read leaves an empty folder copy. A link or an existing folder
// in its place is used only under the rule of Destination.h. The walk is
// depth first and follows links: a link to a file gives a copy of the file,
// a link to a folder a copy of that folder, each under the link's name. A
// link that leads nowhere is passed over. A link that leads to the folder
// that holds it or to one above it, to a folder that the walk is inside, or
// to a folder that holds the destination is not followed (the copy would
// never end). A folder is never copied into itself or below itself.
//
// Counts. `copied` counts the files that arrived complete (or were already
// in place); `notCopied` counts each file that did not once per session, by
// device and inode, whatever path text led to it (a source that cannot be
// found, by its path text). A folder whose copy cannot be made counts the
// files inside it, as the walk would have found them; a folder that cannot
// be read counts as one file, and so does a link that is not followed
// because it leads into a loop (reason "a folder cannot be copied into
// itself"). A folder entry that leads into its own destination counts the
// files inside it with the same reason.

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

struct CopyResult {
    std::size_t copied = 0;     // files that arrived complete
    std::size_t notCopied = 0;  // files that did not (see the counts above)
    std::string failedPath;     // the first source that was not copied
    IoStatus status;            // why it was not
    bool ok() const { return notCopied == 0; }
    explicit operator bool() const { return ok(); }
    // Counts `count` files not copied, keeping the first failure.
    void fail(const std::string& path, const IoStatus& why, std::size_t count = 1);
    void add(const CopyResult& other);
};

// One copy session (one export): a file copied once into a folder under a
// name is not copied again there, a file that failed is counted once, and
// stale temporary files are removed once from every folder written to.
class CopySession {
public:
    // Copies `source` (an absolute path) into the open folder
    // `destinationFd` (named `destinationPath` in results) under the source's
    // own name. The walk goes on after a failed entry; what was copied stays.
    CopyResult copyInto(const std::string& source, int destinationFd, const std::string& destinationPath);

    // Counts `source` as not copied, with the reason `why`, when it cannot be
    // copied at all (its destination could not be made): a file as one, a
    // folder as the files inside it; files counted before in this session
    // are not counted again.
    CopyResult notCopied(const std::string& source, const IoStatus& why);

private:
    friend class Copier;
    using FileId = std::pair<dev_t, ino_t>;
    std::set<std::tuple<dev_t, ino_t, dev_t, ino_t, std::string>> copied_;
    std::set<FileId> cleaned_;
    std::set<FileId> failed_;            // files (and folders that could not be read) counted
    std::set<std::string> failedTexts_;  // sources that could not be found, by path text
};

// Copies `source` into the existing folder `destinationFolder` (a path the
// user chose: links in it are followed) under the source's own name.
CopyResult copyFileOrFolder(const std::string& source, const std::string& destinationFolder);
// The same, true when everything arrived complete.
bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder);

}  // namespace platform
