#pragma once
// A temporary folder for one test, removed with everything in it.

#include <cstddef>
#include <string>
#include <vector>

namespace exstest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }  // no final "/"
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    // Makes the folders of `relative` and writes the file.
    std::string write(const std::string& relative, const std::string& bytes = "x") const;
    std::string mkdir(const std::string& relative) const;

private:
    std::string path_;
};

// Every entry below `folder`, relative to it and sorted; folders end with
// "/", links show their target text ("link -> target"). None when `folder`
// does not exist.
std::vector<std::string> treeOf(const std::string& folder);

// The names in `folder` itself, sorted.
std::vector<std::string> namesIn(const std::string& folder);

// `size` bytes of a fixed pseudo-random pattern chosen by `seed`.
std::string patterned(std::size_t size, unsigned seed);

}  // namespace exstest
