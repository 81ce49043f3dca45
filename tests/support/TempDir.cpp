/*
 * Makes per-test temporary folders with mkdtemp and removes them with everything inside when the
 * TempDir ends. A private folder goes straight into TMPDIR. An open folder goes into the first
 * candidate whose whole canonical path every user may search, and is then widened to 0755. The
 * free functions list folder contents in sorted order and make repeatable byte patterns.
 */
#include "support/TempDir.h"
#include "support/ExsWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace exstest {

namespace {

// A new folder of mkdtemp's in `base`, named by its real way.
std::string madeIn(const std::string& base) {
    std::string pattern = base + "/quorvel-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed in " + base);
    // Resolving links here means the path the test sees is the real one, even when TMPDIR or /tmp
    // is itself a link.
    return std::filesystem::canonical(buf.data()).string();
}

// Whether every folder from the root down to `path` (links followed) lets
// its group and everyone search it.
bool openToAll(const std::string& path) {
    std::error_code ec;
    std::filesystem::path way = std::filesystem::canonical(path, ec);
    if (ec) return false;
    for (;; way = way.parent_path()) {
        struct stat st;
        constexpr mode_t search = S_IXGRP | S_IXOTH;
        // A missing entry, a non-folder, or a folder lacking either the group or the other search
        // bit ends the walk with false.
        if (::stat(way.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & search) != search) return false;
        // A canonical path is absolute, so going up through its parents always ends at the root.
        if (way == way.root_path()) return true;
    }
}

}  // namespace

TempDir::TempDir(Reach reach) {
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string base = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (reach == Reach::Private) {
        path_ = madeIn(base);
        return;
    }
    for (const std::string& candidate : {base, std::string("/tmp"), std::string("/var/tmp")}) {
        if (!openToAll(candidate)) continue;
        path_ = madeIn(candidate);
        // mkdtemp makes the folder 0700, so it has to be opened up here.
        if (::chmod(path_.c_str(), 0755) != 0) throw std::runtime_error("cannot open " + path_ + " to all");
        return;
    }
    throw std::runtime_error("no temporary folder that every user may reach: TMPDIR, /tmp and /var/tmp are closed");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    writeFile(p.string(), bytes);
    return p.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p);
    return p.string();
}

std::vector<std::string> treeOf(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(folder).string();
        // Links are listed with their target and are not followed, so a linked folder's contents
        // do not appear.
        if (it->is_symlink())
            names.push_back(rel + " -> " + fs::read_symlink(it->path()).string());
        else
            names.push_back(rel + (it->is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Unlike treeOf, a missing folder throws here.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string patterned(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    unsigned x = seed;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        // Each byte is the top 8 bits of the state after one step, so the same seed always gives
        // the same bytes.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace exstest
