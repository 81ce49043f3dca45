#pragma once
// Counts the opens of files and folders, by any process (inotify), for
// tests that show something is looked at without being opened.

#include <string>

namespace exstest {

class OpenCounter {
public:
    OpenCounter();
    ~OpenCounter();
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // Counts the opens of `path` from now on; false when it cannot.
    bool watch(const std::string& path);
    // The opens since the last call.
    int opens() const;
    // Whether this kernel counts a look at the watched `path` without an
    // open (O_PATH) as an open, so that no count tells the two apart.
    bool countsLooks(const std::string& path) const;

private:
    int fd_;
};

}  // namespace exstest
