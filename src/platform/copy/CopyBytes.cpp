#include "platform/copy/CopyBytes.h"

#include "platform/FaultPoint.h"
#include "platform/Posix.h"
#include "platform/copy/FileCopy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::copying {

namespace {

// Copies `size` bytes of `in` to `out` from their file positions, so
// bytes past them are never copied, and a source that ends sooner fails.
// Every method advances both file positions, so a later method goes on
// where an earlier one gave up.
IoStatus copyBytes(int in, int out, off_t size) {
    constexpr off_t kChunk = off_t{1} << 30;
    off_t done = 0;
    const auto left = [&] { return static_cast<size_t>(std::min(size - done, kChunk)); };
    // Runs one kernel method until the file is done (Done), it cannot be
    // used here or stops short (Unusable: the next method goes on) or it
    // fails.
    enum class Step { Done, Unusable, Failed };
    const auto run = [&](const auto& method, const auto& unusable) {
        while (done < size) {
            const ssize_t n = method();
            if (n > 0) {
                done += n;
                faultPoint("copy chunk");
                continue;
            }
            if (n == 0) return Step::Unusable;
            if (errno == EINTR) continue;
            return unusable() ? Step::Unusable : Step::Failed;
        }
        return Step::Done;
    };
    // Another file system, an old kernel, ...: copy_file_range gives way
    // to sendfile on any error.
    const Step byRange =
        run([&] { return ::copy_file_range(in, nullptr, out, nullptr, left(), 0); }, [] { return true; });
    if (byRange == Step::Done) return {};
    const Step bySendfile =
        run([&] { return ::sendfile(out, in, nullptr, left()); }, [] { return errno == EINVAL || errno == ENOSYS; });
    if (bySendfile == Step::Done) return {};
    if (bySendfile == Step::Failed) return IoStatus::fromErrno(errno);
    // What no kernel method could copy; only here does an early end count.
    std::vector<char> buffer(std::min(left(), size_t{1} << 20));
    while (done < size) {
        const ssize_t got = ::read(in, buffer.data(), std::min(buffer.size(), left()));
        if (got == 0) return IoStatus::because(kShorterReason);
        if (got < 0) {
            if (errno == EINTR) continue;
            return IoStatus::fromErrno(errno);
        }
        if (!posix::writeAll(out, std::string_view(buffer.data(), static_cast<size_t>(got))))
            return IoStatus::fromErrno(errno);
        done += got;
        faultPoint("copy chunk");
    }
    return {};
}

// Whether all `count` bytes at `bytes` are zero.
bool allZero(const char* bytes, std::size_t count) {
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Writes `count` bytes at the offset `at`, going on after short writes.
bool writeAllAt(int fd, const char* bytes, std::size_t count, off_t at) {
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, bytes, count, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? (errno = EIO, false) : false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// Copies `size` bytes of `in` to `out` by reading them, from the start of
// both, where the file system does not tell the file's holes: each block of
// the copy's size that holds only zeros is passed over, left a hole (as
// `cp --sparse=auto` does). The caller gives the copy its size.
IoStatus copyLeavingZeros(int in, int out, off_t size) {
    struct stat outSt;
    const std::size_t block =
        ::fstat(out, &outSt) == 0 && outSt.st_blksize >= 512 && outSt.st_blksize <= (1 << 20) ? outSt.st_blksize : 4096;
    std::vector<char> buffer(std::min<std::size_t>(static_cast<std::size_t>(size), std::size_t{1} << 20));
    for (off_t done = 0; done < size;) {
        const ssize_t got = ::pread(in, buffer.data(), std::min<std::size_t>(buffer.size(), size - done), done);
        if (got == 0) return IoStatus::because(kShorterReason);
        if (got < 0) {
            if (errno == EINTR) continue;
            return IoStatus::fromErrno(errno);
        }
        // The runs of blocks that hold data, each written at its place.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            std::size_t end = at;
            while (end < static_cast<std::size_t>(got) &&
                   !allZero(buffer.data() + end, std::min(block, static_cast<std::size_t>(got) - end)))
                end = std::min(end + block, static_cast<std::size_t>(got));
            if (end > at && !writeAllAt(out, buffer.data() + at, end - at, done + static_cast<off_t>(at)))
                return IoStatus::fromErrno(errno);
            at = end == at ? std::min(at + block, static_cast<std::size_t>(got)) : end;
        }
        done += got;
        faultPoint("copy chunk");
    }
    return {};
}

}  // namespace

IoStatus copyContents(int in, int out, const struct stat& st) {
    const off_t size = st.st_size;
    if (st.st_blocks * 512 >= size) return copyBytes(in, out, size);
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // holes to the end
        if (data < 0 && at == 0) {              // holes not told here
            if (const IoStatus copied = copyLeavingZeros(in, out, size); !copied.ok()) return copied;
            break;
        }
        if (data < 0) return IoStatus::fromErrno(errno);
        if (data >= size) break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) return IoStatus::fromErrno(errno);
        // Fewer blocks than bytes, yet all of it data: the file system does
        // not tell the holes (ramfs, hugetlbfs).
        if (data == 0 && hole >= size) {
            if (const IoStatus copied = copyLeavingZeros(in, out, size); !copied.ok()) return copied;
            break;
        }
        if (::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0) return IoStatus::fromErrno(errno);
        if (const IoStatus copied = copyBytes(in, out, std::min(hole, size) - data); !copied.ok()) return copied;
        at = hole;
    }
    struct stat now;
    if (::fstat(in, &now) != 0) return IoStatus::fromErrno(errno);
    if (now.st_size < size) return IoStatus::because(kShorterReason);
    if (::ftruncate(out, size) != 0) return IoStatus::fromErrno(errno);
    return {};
}

}  // namespace platform::copying
