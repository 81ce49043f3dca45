#pragma once
// Existence tests on path texts, remembered for the length of one
// conversion run: regions that share a sample ask the same questions again.
//
// Each question is answered like stat() on the path (links followed), but
// the entry is looked up from an open descriptor of its folder, opened once
// per folder and run, so the folders above it are not walked again for
// every sample. Where no descriptor can be had, the whole path is looked up.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace model {

class FileProbe {
public:
    // True when a file item can be made from the text and it exists.
    bool exists(const std::string& pathText);
    // True when the text names an existing folder.
    bool isFolder(const std::string& pathText);

    // Answers the texts not answered yet at once, on up to `threads`
    // threads, and remembers the answers: the questions of a whole run can
    // be asked before they are needed one by one.
    void askAll(const std::vector<std::string>& pathTexts, unsigned threads);

private:
    struct Answer {
        bool exists;
        bool folder;
    };

    // Looks entries up from their folders' descriptors.
    class Looker {
    public:
        Looker() = default;
        ~Looker();
        Looker(const Looker&) = delete;
        Looker& operator=(const Looker&) = delete;
        Answer answer(const std::string& pathText);

    private:
        Answer look(const std::string& path);
        int folderDescriptor(std::string_view folder);
        struct Folder {
            std::string path;
            int fd;  // -1: could not be opened
        };
        std::vector<Folder> folders_;  // few: the run's sample folders
        std::size_t lastFolder_ = 0;   // the one asked for last
    };

    const Answer& ask(const std::string& pathText);

    Looker looker_;
    std::unordered_map<std::string, Answer> answers_;
};

}  // namespace model
