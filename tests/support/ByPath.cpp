/*
 * Lets tests reach the platform's descriptor-based calls from a plain path by opening the path or
 * its parent folder and handing the descriptor on. Failures come back as an empty identity, empty
 * rights or an errno status rather than an exception.
 */
#include "support/ByPath.h"

#include "platform/FileItem.h"
#include "platform/Posix.h"
#include "platform/TextOutput.h"

#include <fcntl.h>

#include <cerrno>

namespace exstest {

platform::BirthIdentity identityOf(const std::string& path) {
    // O_PATH opens without reading, so a path that may only be searched still yields an identity.
    const platform::posix::UniqueFd entry(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!entry) return {};
    return platform::posix::birthIdentityOf(entry.get());
}

platform::ReadRights rightsOf(const std::string& path) {
    platform::ReadRights rights;
    try {
        if (const auto file = platform::FileItem::fromPath(path))
            file->readAllIf(
                0, [](std::string_view) { return false; }, nullptr, {}, &rights);
    } catch (const platform::FileError&) {
        return {};
    }
    return rights;
}

platform::IoStatus writeFileAtomically(const std::string& path, std::string_view bytes) {
    const auto slash = path.rfind('/');
    // A path with no slash, or with a trailing slash, has no file name and is reported as EISDIR.
    // "/x" takes "/" as its folder.
    if (slash == std::string::npos || slash + 1 == path.size()) return platform::IoStatus::fromErrno(EISDIR);
    const std::string folderPath = slash == 0 ? std::string("/") : path.substr(0, slash);
    const platform::posix::UniqueFd folder = platform::posix::openFolder(folderPath);
    if (!folder) return platform::IoStatus::fromErrno(errno);
    return platform::writeFileAtomically(folder.get(), path.substr(slash + 1), bytes);
}

}  // namespace exstest
