#include "platform/AccessRights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// The stored form of an ACL: a 4-byte version (2), then 8-byte entries of
// a 2-byte tag, 2-byte rights and a 4-byte id, all little-endian.
constexpr std::uint16_t kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
struct AclEntry {
    std::uint16_t tag, perm;
};

// The attribute `name` of `fd`: through the descriptor, or (for an O_PATH
// descriptor, which older kernels refuse) through its /proc path. False
// (errno ENODATA, or the failure's) when there is none.
bool readAttribute(int fd, const char* name, std::vector<unsigned char>& bytes) {
    bytes.resize(256);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = ::fgetxattr(fd, name, bytes.data(), bytes.size());
        if (n < 0 && errno == EBADF && procFdUsable())
            n = ::getxattr(procFdPath(fd).c_str(), name, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
        bytes.resize(bytes.size() * 16);
    }
    return false;
}

bool entriesOf(const std::vector<unsigned char>& bytes, std::vector<AclEntry>& entries) {
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0) return false;
    const auto u16 = [&](size_t at) { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    for (size_t at = 4; at < bytes.size(); at += 8) entries.push_back({u16(at), u16(at + 2)});
    return true;
}

// Whether the failed read or removal (errno) found no attribute there.
bool noAttribute() { return errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP || errno == ENOSYS; }

}  // namespace

std::string procFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool procFdUsable() {
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

bool hasAclBeyondMode(int fd) {
    std::vector<unsigned char> bytes;
    if (!readAttribute(fd, kAccessAcl, bytes)) return !noAttribute();
    std::vector<AclEntry> entries;
    if (!entriesOf(bytes, entries)) return true;
    for (const AclEntry& e : entries)
        if (e.tag != kUserObj && e.tag != kGroupObj && e.tag != kOther) return true;
    return false;
}

bool anotherUserMayWrite(int fd, const struct stat& st, uid_t user) {
    if (st.st_uid != user && st.st_uid != 0) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || hasAclBeyondMode(fd);
}

bool hasDefaultAcl(int fd) {
    std::vector<unsigned char> bytes;
    if (!readAttribute(fd, kDefaultAcl, bytes)) return !noAttribute();
    return !bytes.empty();
}

mode_t bitsOfNewEntry(int parentFd, mode_t mode) {
    std::vector<unsigned char> bytes;
    std::vector<AclEntry> entries;
    if (!readAttribute(parentFd, kDefaultAcl, bytes) || !entriesOf(bytes, entries) || entries.empty())
        return mode & ~currentUmask() & 07777;
    mode_t user = 0, group = 0, mask = 0, other = 0;
    bool masked = false;
    for (const AclEntry& e : entries) {
        const mode_t perm = e.perm & 07;
        if (e.tag == kUserObj) user = perm;
        if (e.tag == kGroupObj) group = perm;
        if (e.tag == kOther) other = perm;
        if (e.tag == kMask) {
            mask = perm;
            masked = true;
        }
    }
    return mode & ((mode & ~0777) | (user << 6) | ((masked ? mask : group) << 3) | other);
}

bool removeAcls(int fd, bool folder) {
    for (const char* name : {kAccessAcl, kDefaultAcl}) {
        if (name == kDefaultAcl && !folder) break;
        if (::fremovexattr(fd, name) == 0) continue;
        // An O_PATH descriptor (a folder that may not be listed), through its /proc path.
        if (errno == EBADF && procFdUsable() && ::removexattr(procFdPath(fd).c_str(), name) == 0) continue;
        if (!noAttribute()) return false;
    }
    return true;
}

mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(077);  // no /proc: read it by setting it back at once
    ::umask(mask);
    return mask;
}

}  // namespace platform
