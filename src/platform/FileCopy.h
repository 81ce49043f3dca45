#pragma once
// Copy of a file, or of a folder with everything inside it, into a folder.
//
// The copy of one file goes through the kernel (copy_file_range, then
// sendfile, and a plain read/write loop only where neither works) into a
// temporary file in the destination folder, which is renamed to the file's
// name once it is complete. So a file that already lies in the destination
// is only ever replaced by a complete copy; a copy that fails leaves it as it
// was and leaves no temporary file behind.
//
// Folders: the folder copy is the destination's child of the source's name;
// an existing folder of that name is used as it is, with its content. The
// walk is depth first. Links to files are followed (the target's content is
// copied under the link's name); links to folders, and links that lead
// nowhere, are not followed: they are copied as links with the same target
// text. A folder is never copied into itself or below itself: such a call
// copies nothing and reports a failure.

#include <string>

namespace platform {

class FileItem;

// Copies `source` into the existing folder `destinationFolder` under the
// source's own name. Gives true when everything arrived complete, false when
// anything could not be copied (a missing source or destination, a
// destination inside the source, an unreadable file, a full disk, ...). The
// walk goes on after a failed entry; what was copied stays.
bool copyFileOrFolder(const std::string& source, const std::string& destinationFolder);
bool copyFileOrFolder(const FileItem& source, const FileItem& destinationFolder);

}  // namespace platform
