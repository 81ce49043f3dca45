#include "platform/TempName.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

namespace platform {

std::string makeTempName() {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid());
    }();
    // splitmix64 of seed + counter: distinct for every call of this process.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * ++counter;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    char name[40];
    std::snprintf(name, sizeof name, ".quorvel-%016llx.tmp", static_cast<unsigned long long>(z));
    return name;
}

int createTempFile(int dirFd, mode_t mode, std::string& nameOut) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = makeTempName();
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            nameOut = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace platform
