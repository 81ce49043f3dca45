#pragma once
// The names of a copy: a path kept one name a level, its text written out
// only when a message needs it, and the copy made of each source file, which
// a further name of that file is linked to. docs/architecture.md, "The
// export's safety".

#include "platform/PathWalk.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::copying {

// The path walk's names, as the copy uses them.
using walk::FileId;
using walk::idOf;
using walk::onSystemsOwnFileSystem;
using walk::openToAll;
using walk::reach;
using walk::Reached;
using walk::Start;
using walk::stepInto;
using walk::Way;
using walk::wayHolds;
using walk::WayPtr;

// One level of a path: its name in the folder above (at the top, the whole
// path text) and, for a destination folder, its device and inode. The top's
// is held by the ledger; below it a folder is met again only one name at a
// time from the top, checked against these: a folder that got one's number
// stands where only a user who may write the folder above could put it, and
// a copy there is linked to only under the further names' rules.
struct Named {
    // Released level by level, not by one destructor call inside the next:
    // a path of many thousand levels would end the stack.
    ~Named();
    mutable std::shared_ptr<const Named> up;  // none at the top
    std::string name;
    FileId id{};
};
using NamedPtr = std::shared_ptr<const Named>;

NamedPtr nameIn(const NamedPtr& up, std::string_view name, const FileId& id = {});

// The path text of `folder` ("" for none).
std::string textOf(const Named* folder);
// The path text of `name` inside `folder`.
std::string textOf(const Named* folder, std::string_view name);

// A source's path as the walk meets it, its text written out only when
// asked for: a whole text, a name in a folder of the walk, or none (while
// the walk only counts).
class PathText {
public:
    PathText() = default;
    PathText(const std::string& whole) : name_(whole) {}  // implicit: a text names a path
    PathText(std::string&&) = delete;                     // it keeps a view of the text: never of a temporary
    PathText(NamedPtr folder, std::string_view name) : folder_(std::move(folder)), name_(name) {}

    std::string text() const { return folder_ ? textOf(folder_.get(), name_) : std::string(name_); }
    // The path as a folder of the walk, whose entries are named inside it.
    NamedPtr folder() const { return nameIn(folder_, name_); }

private:
    NamedPtr folder_;
    std::string_view name_;
};

// The copy of a source file that a further name of the file is linked to:
// the destination folder it lies in, its name there, its device and inode,
// and the mount it lies on (0 where the system does not tell: a bind shares
// its device with the folder around it, yet no link crosses it). Where
// another user may write the folder that holds it (`othersWrite`), that
// user may replace it there, or remove it and make a file that gets its
// inode number back: such a copy is held open (`held`) from before it gets
// its name, and a further name is linked to the very file held; one that
// could not be held is never linked to.
struct MadeCopy {
    NamedPtr folder;
    std::string name;
    FileId id{};
    std::uint64_t mount = 0;
    // Looked at only when a further name needs it. A cache: where false,
    // `mount` is looked at again, with the same answer.
    bool mountKnown = false;
    bool othersWrite = false;
    posix::UniqueFd held;
};

// The copies made of one source file in an export, one on each mount that
// copies of it lie on (nearly always one).
class MadeCopies {
public:
    // The copy on the file system `device`, on the mount `mount`; none when
    // there is none. `mountOfCopy` tells the mount of a copy on that device
    // not looked at yet (once for each).
    const MadeCopy* on(dev_t device, std::uint64_t mount,
                       const std::function<std::uint64_t(const MadeCopy&)>& mountOfCopy);
    // Whether one of them is `name` in the folder `folder`.
    bool liesAt(const FileId& folder, const std::string& name) const;
    // Takes `copy` as the one on its mount (the first copy of a file, whose
    // mount is not looked at yet, as the only one); gives the one it
    // replaces.
    std::optional<MadeCopy> put(MadeCopy copy);

private:
    MadeCopy first_;
    std::vector<MadeCopy> more_;
};

// A hash of a device and inode.
struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<ino_t>{}(id.second) ^ (std::hash<dev_t>{}(id.first) * 0x9e3779b97f4a7c15ull);
    }
};

// The folder `folder` of a session's copies, reached from `topFd`, the open
// destination folder the caller gave (the top of `folder`'s path), one name
// at a time without following links, each folder checked by its device and
// inode (O_PATH). None when it cannot be reached so.
posix::UniqueFd reachCopyFolder(const Named& folder, int topFd, const FileId& topId);

// The mount that the open file or folder `fd` lies on; 0 where the system
// does not tell.
std::uint64_t mountOf(int fd);

// Holds the open file `file` (a copy being made) with O_PATH, through
// `procFds`, a descriptor of /proc/self/fd (without /proc, -1: a duplicate of
// `file`). Held copies take descriptors only below a quarter of the soft
// open-files limit, the rest staying for the walk (one a level): none past
// it, nor when it cannot be held.
posix::UniqueFd holdCopy(int procFds, int file);
// `held`, where its descriptor lies below a quarter of the soft open-files
// limit; none past it.
posix::UniqueFd holdWithinReserve(posix::UniqueFd held);

// Links the copy `copy` as `name` in the open folder `into`: from the copy
// held, through `procFds` (a descriptor of /proc/self/fd), or else by its
// name in the open folder `copyFolder` (-1 where it is held and `procFds`
// is there); under a temporary name first, checked to be that very copy,
// then renamed over whatever lies at `name`. A copy in a folder that
// another user may write is linked only while held. True when `name` is that
// copy now; false (errno set) when it was not linked.
bool linkCopy(const MadeCopy& copy, int procFds, int copyFolder, int into, const std::string& name);

}  // namespace platform::copying
