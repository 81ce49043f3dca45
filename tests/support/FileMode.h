#pragma once
// A file's mode bits (its permissions, set-ID and sticky bits) as the tests
// compare them: a failure prints them in octal ("0755"), where GoogleTest
// prints a plain number in decimal (493).

#include <sys/stat.h>

#include <ios>
#include <ostream>

namespace exstest {

struct FileMode {
    constexpr explicit FileMode(unsigned modeBits) : bits(modeBits & 07777) {}
    unsigned bits;
    friend bool operator==(FileMode, FileMode) = default;
};

inline void PrintTo(FileMode mode, std::ostream* os) {
    const std::ios_base::fmtflags flags = os->flags();
    *os << std::showbase << std::oct << mode.bits;
    os->flags(flags);
}

// The mode bits of the file `st` tells of.
inline FileMode modeOf(const struct stat& st) { return FileMode(st.st_mode); }

}  // namespace exstest
