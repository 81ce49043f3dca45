#pragma once
// Copy of a file, or of a folder with everything inside it, into a folder.
//
// The copy of one file goes through the kernel (copy_file_range, then
// sendfile, and a plain read/write loop only where neither works) into a
// new file in the destination folder that gets its name only when complete
// (TempName.h). So a file that already lies in the destination is only ever
// replaced by a complete copy; a copy that fails leaves it as it was.
//
// Sources are opened without blocking and copied only when they are regular
// files: a pipe, a socket or a device never holds the copy up.
//
// Folders: the folder copy is the destination's child of the source's name;
// an existing folder of that name is used as it is, with its content (a link
// in its place is followed only under the link rule of Destination.h). The
// walk is depth first. Links to files are followed (the target's content is
// copied under the link's name); links to folders, and links that lead
// nowhere, are not followed: they are copied as links with the same target
// text. A folder is never copied into itself or below itself.

#include "platform/Destination.h"

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>
#include <tuple>

namespace platform {

class FileItem;

struct CopyResult {
    std::size_t copied = 0;     // files (and links) that arrived complete
    std::size_t notCopied = 0;  // files that did not (a folder that could not be
                                // entered counts the files inside it)
    std::string failedPath;     // the first source that was not copied
    IoStatus status;            // why it was not
    bool ok() const { return notCopied == 0; }
    explicit operator bool() const { return ok(); }
    // Counts `count` files not copied, keeping the first failure.
    void fail(const std::string& path, const IoStatus& why, std::size_t count = 1);
    void add(const CopyResult& other);
};

// One copy session (one export): a file copied once into a folder under a
// name is not copied again there, and stale temporary files are removed
// once from every folder written to.
class CopySession {
public:
    // Copies `source` (an absolute path) into the open folder
    // `destinationFd` (named `destinationPath` in results) under the source's
    // own name. The walk goes on after a failed entry; what was copied stays.
    CopyResult copyInto(const std::string& source, int destinationFd, const std::string& destinationPath);

private:
    friend class Copier;
    using FileId = std::pair<dev_t, ino_t>;
    std::set<std::tuple<dev_t, ino_t, dev_t, ino_t, std::string>> copied_;
    std::set<FileId> cleaned_;
};

// Copies `source` into the existing folder `destinationFolder` (a path the
// user chose: links in it are followed) under the source's own name.
CopyResult copyFileOrFolder(const std::string& source, const std::string& destinationFolder);
// The same, true when everything arrived complete.
bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder);

}  // namespace platform
