#pragma once
// Existence tests on path texts, remembered for the length of one
// conversion run: regions that share a sample ask the same questions again.

#include <string>
#include <unordered_map>

namespace model {

class FileProbe {
public:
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

    std::unordered_map<std::string, Answer> answers_;
};

}  // namespace model
