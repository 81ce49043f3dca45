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
    FileProbe() = default;
    ~FileProbe();
    FileProbe(const FileProbe&) = delete;
    FileProbe& operator=(const FileProbe&) = delete;

    // True when a file item can be made from the text and it exists.
    bool exists(const std::string& pathText);
    // True when the text names an existing folder.
    bool isFolder(const std::string& pathText);

private:
    struct Answer {
        bool exists;
        bool folder;
    };
    const Answer& ask(const std::string& pathText);
    Answer look(const std::string& path);
    int folderDescriptor(std::string_view folder);

    std::unordered_map<std::string, Answer> answers_;
    struct Folder {
        std::string path;
        int fd;  // -1: could not be opened
    };
    std::vector<Folder> folders_;  // few: the run's sample folders
    std::size_t lastFolder_ = 0;   // the one asked for last
};

}  // namespace model
