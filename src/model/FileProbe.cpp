#include "model/FileProbe.h"

#include "platform/FileItem.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace model {

FileProbe::Looker::~Looker() {
    for (const auto& f : folders_)
        if (f.fd >= 0) ::close(f.fd);
}

int FileProbe::Looker::folderDescriptor(std::string_view folder) {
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
FileProbe::Answer FileProbe::Looker::look(const std::string& path) {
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

FileProbe::Answer FileProbe::Looker::answer(const std::string& pathText) {
    if (const auto item = platform::FileItem::fromPath(pathText)) return look(item->path());
    return {false, false};
}

const FileProbe::Answer& FileProbe::ask(const std::string& pathText) {
    const auto hit = answers_.find(pathText);
    if (hit != answers_.end()) return hit->second;
    return answers_.emplace(pathText, looker_.answer(pathText)).first->second;
}

bool FileProbe::exists(const std::string& pathText) { return ask(pathText).exists; }
bool FileProbe::isFolder(const std::string& pathText) { return ask(pathText).folder; }

void FileProbe::askAll(const std::vector<std::string>& pathTexts, unsigned threads) {
    std::vector<const std::string*> open;
    open.reserve(pathTexts.size());
    for (const auto& text : pathTexts)
        if (!answers_.contains(text)) open.push_back(&text);
    if (open.empty()) return;
    // Each thread takes one stretch of the questions with its own folder
    // descriptors; this thread takes the first.
    constexpr std::size_t kLeastPerThread = 128;
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, open.size() / kLeastPerThread));
    std::vector<Answer> answers(open.size());
    const auto answerPart = [&](Looker& looker, std::size_t part) {
        const std::size_t from = open.size() * part / parts, to = open.size() * (part + 1) / parts;
        for (std::size_t i = from; i < to; ++i) answers[i] = looker.answer(*open[i]);
    };
    {
        std::vector<std::exception_ptr> errors(parts);
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part) {
            const auto work = [&, part] {
                try {
                    Looker looker;
                    answerPart(looker, part);
                } catch (...) {
                    errors[part] = std::current_exception();
                }
            };
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                work();  // no thread to be had: answered here
            }
        }
        answerPart(looker_, 0);
        for (auto& h : helpers) h.join();
        for (const auto& e : errors)
            if (e) std::rethrow_exception(e);
    }
    answers_.reserve(answers_.size() + open.size());
    for (std::size_t i = 0; i < open.size(); ++i) answers_.emplace(*open[i], answers[i]);
}

}  // namespace model
