/*
 * Turns a kernel release text into three dot-separated numbers, reading each leading decimal run
 * with from_chars and stopping at the first break in the digit-dot pattern. osVersionText passes
 * the release that uname gives, or an empty text when uname fails.
 */
#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdint>

namespace platform {

std::string versionTextFromRelease(std::string_view release) {
    std::int64_t numbers[3] = {0, 0, 0};
    const char* p = release.data();
    const char* end = p + release.size();
    for (int i = 0; i < 3 && p < end; ++i) {
        std::int64_t n = 0;
        const auto [next, ec] = std::from_chars(p, end, n);
        if (ec != std::errc() || next == p) break;  // no number here: the rest stays 0
        numbers[i] = n;
        p = next;
        // For "4.19rc", 4 and 19 are read and then 'r' ends the loop, giving "4.19.0".
        if (p == end || *p != '.') break;
        ++p;
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

std::string osVersionText() {
    struct utsname u {};
    if (::uname(&u) != 0) return versionTextFromRelease("");
    return versionTextFromRelease(u.release);
}

}  // namespace platform
