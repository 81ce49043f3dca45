#pragma once
// Finds an installed application by its identifier, a reverse-DNS text such
// as "org.example.Tool". On Linux the identifier names the desktop entry
// "<id>.desktop"; it is looked up in the XDG application folders in their
// order, and an entry's location is the program its Exec line starts.

#include "platform/FileItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::qt {

// $XDG_DATA_HOME/applications (default ~/.local/share/applications), then
// <dir>/applications for each dir of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share). Relative entries are left out.
std::vector<std::string> applicationFolders();

// The first word of the Exec line of the entry's [Desktop Entry] group, with
// the entry's escapes and quoting undone; none when there is no Exec line.
std::optional<std::string> execProgram(std::string_view desktopEntryText);

// The location of the first entry, in folder order, whose program can be
// named by an absolute path (a bare program name is looked up in PATH).
// Entries without a usable program are passed over. The location is not
// tested for existence. None for the empty identifier.
std::optional<FileItem> findApplication(std::string_view identifier);

}  // namespace platform::qt
