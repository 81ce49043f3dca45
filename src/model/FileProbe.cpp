#include "model/FileProbe.h"

#include "platform/FileItem.h"
#include "platform/Posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace model {

namespace posix = platform::posix;

int FileProbe::Looker::folderDescriptor(std::string_view folder) {
    if (last_ < count_ && folders_[last_].path == folder) return folders_[last_].fd.get();
    for (std::size_t i = 0; i < count_; ++i)
        if (folders_[i].path == folder) return folders_[last_ = i].fd.get();
    std::size_t slot = count_;
    if (count_ < kFolders) {
        ++count_;
    } else {
        slot = next_;
        next_ = (next_ + 1) % kFolders;
    }
    Folder& f = folders_[slot];
    f.path.assign(folder);
    // Only looked up from, never read: a folder that may be searched but not
    // listed works as with a path lookup.
    f.fd = posix::openFolderForLookups(f.path);
    last_ = slot;
    return f.fd.get();
}

FileProbe::Answer FileProbe::Looker::look(const char* path, std::size_t size) {
    const std::string_view text(path, size);
    const auto slash = text.rfind('/');
    const std::string_view folder = slash == 0 ? std::string_view("/") : text.substr(0, slash);
    // The last name from its folder's descriptor. A path of kPathMax bytes or
    // more is refused by a path lookup, so it takes that lookup.
    const int fd = size > 1 && size < posix::kPathMax ? folderDescriptor(folder) : -1;
    const posix::Found found = fd >= 0 ? posix::lookUp(fd, path + slash + 1) : posix::lookUp(path);
    if (found == posix::Found::Nothing) return {false, false};
    return {true, found == posix::Found::Folder};
}

namespace {

// A text that ends with "/" names a folder: a file there does not count.
FileProbe::Answer asNamed(std::string_view text, FileProbe::Answer answer) {
    if (text.size() > 1 && text.back() == '/' && !answer.folder) return {false, false};
    return answer;
}

}  // namespace

FileProbe::Answer FileProbe::Looker::answer(std::string_view text) {
    const auto item = platform::FileItem::fromPath(text);
    if (!item) return {false, false};
    return asNamed(text, look(item->path().c_str(), item->path().size()));
}

const FileProbe::Answer& FileProbe::ask(const std::string& pathText) {
    const auto hit = answers_.find(pathText);
    if (hit != answers_.end()) return hit->second;
    return answers_.emplace(pathText, looker_.answer(pathText)).first->second;
}

bool FileProbe::exists(const std::string& pathText) { return ask(pathText).exists; }
bool FileProbe::isFolder(const std::string& pathText) { return ask(pathText).folder; }

namespace {

// The entries of one folder as far as they were read, for many questions
// about names in it. An entry read with a type settles whether that name
// exists and is a folder as a lookup would, once the folder has been seen
// to let names be looked up in it; every other name is looked up.
class FolderEntries {
public:
    // Reads up to `most` entries of the folder.
    FolderEntries(const std::string& folder, std::size_t most) {
        const auto fd = posix::openFolder(folder);
        if (!fd) return;
        std::vector<Entry> read;
        read.reserve(std::min<std::size_t>(most, 1 << 16));
        if (most > 0)
            posix::listEntries(fd.get(), [&](const char* n, posix::Listed listed) {
                const std::string_view name = n;
                read.push_back({names_.size(), name.size(), listed});
                names_ += name;
                return read.size() < most;
            });
        if (read.empty()) return;
        // Lookups in the folder must be allowed: one entry's lookup either
        // succeeds or fails for a reason other than access.
        const std::string first(nameOf(read[0]));
        if (posix::lookUp(fd.get(), first.c_str()) == posix::Found::Nothing && errno == EACCES) return;
        std::sort(read.begin(), read.end(), [this](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
        entries_ = std::move(read);
    }

    // Whether the entry was read with a type that settles the answer.
    bool settles(std::string_view name, bool& folder) const {
        const auto hit = std::lower_bound(entries_.begin(), entries_.end(), name,
                                          [this](const Entry& e, std::string_view n) { return nameOf(e) < n; });
        if (hit == entries_.end() || nameOf(*hit) != name) return false;
        if (hit->listed == posix::Listed::Unknown) return false;  // links and unknown types are looked up
        folder = hit->listed == posix::Listed::Folder;
        return true;
    }

private:
    struct Entry {
        std::size_t begin;
        std::size_t size;
        posix::Listed listed;
    };
    std::string_view nameOf(const Entry& e) const { return std::string_view(names_).substr(e.begin, e.size); }
    std::string names_;
    std::vector<Entry> entries_;
};

}  // namespace

void FileProbe::remember(std::string_view pathText, Answer answer) { answers_.emplace(std::string(pathText), answer); }

std::vector<FileProbe::Answer> FileProbe::answerAll(const std::vector<std::string>& open) {
    // The questions by folder: a folder asked about often is read once.
    struct Folder {
        std::string path;
        std::size_t questions = 0;
        std::unique_ptr<FolderEntries> entries;
    };
    std::vector<Folder> folders;
    // Folder text to its number; samples may lie in many folders.
    std::unordered_map<std::string, std::size_t> numberOf;
    std::vector<std::uint32_t> folderOf(open.size(), UINT32_MAX);
    std::vector<std::string> paths(open.size());  // as FileItem makes them; empty: no path
    std::size_t last = 0;
    for (std::size_t i = 0; i < open.size(); ++i) {
        auto item = platform::FileItem::fromPath(open[i]);
        if (!item) continue;
        paths[i] = item->path();
        const std::string_view whole = paths[i];
        if (whole.size() < 2 || whole.size() >= posix::kPathMax) continue;
        const auto slash = whole.rfind('/');
        const std::string_view folder = slash == 0 ? std::string_view("/") : whole.substr(0, slash);
        if (last >= folders.size() || folders[last].path != folder) {
            const auto [hit, added] = numberOf.try_emplace(std::string(folder), folders.size());
            if (added) folders.push_back({hit->first});
            last = hit->second;
        }
        ++folders[last].questions;
        folderOf[i] = static_cast<std::uint32_t>(last);
    }
    constexpr std::size_t kReadFrom = 16;           // questions in one folder from which it is read
    constexpr std::size_t kEntriesPerQuestion = 4;  // entries read at most per question
    for (auto& f : folders)
        if (f.questions >= kReadFrom)
            f.entries = std::make_unique<FolderEntries>(f.path, f.questions * kEntriesPerQuestion);

    std::vector<Answer> answers(open.size(), Answer{false, false});
    for (std::size_t i = 0; i < open.size(); ++i) {
        const Folder* folder = folderOf[i] == UINT32_MAX ? nullptr : &folders[folderOf[i]];
        bool isFolder = false;
        const std::string_view whole = paths[i];
        if (folder && folder->entries && folder->entries->settles(whole.substr(whole.rfind('/') + 1), isFolder)) {
            answers[i] = asNamed(open[i], {true, isFolder});
            continue;
        }
        if (!whole.empty()) answers[i] = asNamed(open[i], looker_.look(paths[i].c_str(), whole.size()));
    }
    return answers;
}

}  // namespace model
