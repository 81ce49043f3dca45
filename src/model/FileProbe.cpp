#include "model/FileProbe.h"

#include "platform/FileItem.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace model {

FileProbe::~FileProbe() {
    for (const auto& f : folders_)
        if (f.fd >= 0) ::close(f.fd);
}

int FileProbe::folderDescriptor(std::string_view folder) {
    if (lastFolder_ < folders_.size() && folders_[lastFolder_].path == folder) return folders_[lastFolder_].fd;
    for (std::size_t i = 0; i < folders_.size(); ++i)
        if (folders_[i].path == folder) {
            lastFolder_ = i;
            return folders_[i].fd;
        }
    const std::string path(folder);
    // O_PATH: the folder is only looked up from, never read, so a folder
    // that may be searched but not listed works as with a path lookup.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    folders_.push_back({path, fd});
    lastFolder_ = folders_.size() - 1;
    return fd;
}

// `path` is a normalized absolute path (see FileItem::fromPath).
FileProbe::Answer FileProbe::look(const std::string& path) {
    struct stat st;
    int result = -1;
    const auto slash = path.rfind('/');
    // The last name from its folder's descriptor. A path of PATH_MAX bytes or
    // more is refused by a path lookup, so it takes that lookup.
    const int fd = path.size() > 1 && path.size() < PATH_MAX
                       ? folderDescriptor(slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash))
                       : -1;
    if (fd >= 0)
        result = ::fstatat(fd, path.c_str() + slash + 1, &st, 0);
    else
        result = ::stat(path.c_str(), &st);
    if (result != 0) return {false, false};
    return {true, S_ISDIR(st.st_mode)};
}

const FileProbe::Answer& FileProbe::ask(const std::string& pathText) {
    const auto hit = answers_.find(pathText);
    if (hit != answers_.end()) return hit->second;
    Answer answer{false, false};
    if (const auto item = platform::FileItem::fromPath(pathText)) answer = look(item->path());
    return answers_.emplace(pathText, answer).first->second;
}

bool FileProbe::exists(const std::string& pathText) { return ask(pathText).exists; }
bool FileProbe::isFolder(const std::string& pathText) { return ask(pathText).folder; }

}  // namespace model
