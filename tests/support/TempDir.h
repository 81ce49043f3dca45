#pragma once
// A temporary folder for one test, removed with everything in it.

#include <cstddef>
#include <string>
#include <vector>

namespace exstest {

// Who may reach a temporary folder: only this user (mkdtemp's 0700, in
// TMPDIR), or every user: a folder of 0755 in the first of TMPDIR, /tmp and
// /var/tmp whose way from the root every user may pass (its group and
// everyone may search each folder on it), for a test whose subject is that
// way, or another user reaching in. TMPDIR may be private (mktemp -d).
enum class Reach { Private, OpenToAll };

class TempDir {
public:
    explicit TempDir(Reach reach = Reach::Private);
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
