#pragma once
// Existence tests on path texts, remembered for the length of one
// conversion run: regions that share a sample ask the same questions again.
//
// Each question is answered like stat() on the path (links followed), but
// the entry is looked up from an open descriptor of its folder, opened once
// per folder and run, so the folders above it are not walked again for
// every sample. Where no descriptor can be had, the whole path is looked up.

#include "platform/Posix.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace model {

// Path texts one after the other in one block, for many questions at once.
class PathTexts {
public:
    // Adds one text made of the parts.
    void add(std::string_view a, std::string_view b = {}, std::string_view c = {});
    void reserve(std::size_t texts, std::size_t bytes) {
        ends_.reserve(texts);
        bytes_.reserve(bytes);
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

class FileProbe {
public:
    struct Answer {
        bool exists;
        bool folder;
    };

    // True when a file item can be made from the text and it exists.
    bool exists(const std::string& pathText);
    // True when the text names an existing folder.
    bool isFolder(const std::string& pathText);

    // Answers many texts at once, in their order, without remembering them:
    // a folder that many of them name is read once instead, and what its
    // entries tell answers for the names found there.
    std::vector<Answer> answerAll(const PathTexts& pathTexts);
    // Remembers an answer given by answerAll for the questions to come.
    void remember(std::string_view pathText, Answer answer);

private:
    // Looks entries up from their folders' descriptors.
    class Looker {
    public:
        Looker() = default;
        Looker(const Looker&) = delete;
        Looker& operator=(const Looker&) = delete;
        Answer answer(std::string_view pathText);
        // `path`: a path as FileItem makes it, `size` bytes long.
        Answer look(const char* path, std::size_t size);

    private:
        int folderDescriptor(std::string_view folder);
        static constexpr std::size_t kFolders = 8;  // the last ones asked from stay open
        struct Folder {
            std::string path;
            platform::posix::UniqueFd fd;  // none: could not be opened
        };
        std::array<Folder, kFolders> folders_;
        std::size_t count_ = 0;  // folders held
        std::size_t last_ = 0;   // the one asked from last
        std::size_t next_ = 0;   // the one given up for a new one when all are held
    };

    const Answer& ask(const std::string& pathText);

    Looker looker_;
    std::unordered_map<std::string, Answer> answers_;
};

}  // namespace model
