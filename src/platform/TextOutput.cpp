#include "platform/TextOutput.h"

#include "platform/TempName.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace platform {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 when the
// bytes there are none (stray continuation byte, overlong form, surrogate,
// beyond U+10FFFF, cut short).
size_t utf8SequenceLength(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    if (s.empty()) return 0;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

class Iconv {
public:
    Iconv() : cd_(::iconv_open("WINDOWS-1252", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no Windows-1252");
    }
    ~Iconv() { ::iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The file that a write to `path` must replace: the target of a link that
// leads to an existing file, else `path` itself.
std::string resolveTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string result(real);
            std::free(real);
            return result;
        }
    }
    return path;
}

}  // namespace

std::string toWindows1252(std::string_view text) {
    // glibc's iconv takes time in proportion to the input it is handed at
    // each call that stops on an error, so the text goes in short windows.
    constexpr size_t kWindow = 256;
    Iconv cd;
    std::string out(text.size(), '\0');  // never longer than the UTF-8 text
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t used = 0;
    while (inLeft > 0) {
        size_t window = std::min(inLeft, kWindow);
        const size_t rest = inLeft - window;
        if (out.size() - used < window + 1) out.resize(used + window + 1);
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t r = ::iconv(cd.get(), &in, &window, &outPtr, &outLeft);
        const int error = errno;
        used = out.size() - outLeft;
        inLeft = window + rest;
        if (r != static_cast<size_t>(-1) || error == E2BIG) continue;
        if (error == EINVAL && rest > 0) continue;  // a sequence cut by the window's end
        // EILSEQ or EINVAL: a character without a Windows-1252 form, or bytes
        // that are no UTF-8. Either way one "?" stands for what is skipped.
        const size_t len = utf8SequenceLength(std::string_view(in, inLeft));
        const size_t skip = len == 0 ? 1 : len;
        if (used == out.size()) out.resize(used + 1);
        out[used++] = '?';
        in += skip;
        inLeft -= skip;
    }
    out.resize(used);
    return out;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string target = resolveTarget(path);
    const auto slash = target.rfind('/');
    if (slash == std::string::npos || slash + 1 == target.size()) return false;
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    const std::string name = target.substr(slash + 1);

    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat existing;
    const bool replacing = ::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) {
        ::close(dir);
        return false;
    }

    std::string tempName;
    const int fd = createTempFile(dir, 0666, tempName);
    if (fd < 0) {
        ::close(dir);
        return false;
    }
    bool ok = writeAll(fd, bytes);
    if (ok && replacing && S_ISREG(existing.st_mode)) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::renameat(dir, tempName.c_str(), dir, name.c_str()) == 0;
    if (ok) {
        ::fsync(dir);  // the new name on the disk; some file systems refuse this
    } else {
        ::unlinkat(dir, tempName.c_str(), 0);
    }
    ::close(dir);
    return ok;
}

bool writeWindows1252File(const std::string& path, std::string_view text) {
    std::string bytes;
    try {
        bytes = toWindows1252(text);
    } catch (const std::exception&) {
        return false;
    }
    return writeFileAtomically(path, bytes);
}

}  // namespace platform
