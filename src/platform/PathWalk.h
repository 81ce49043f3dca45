#pragma once
// The path walk: a path followed one name at a time from a folder held
// (the root, for an absolute path), links judged and the system's own file
// systems refused, and whether every user may pass the way followed. The
// load of an instrument and the sample copy both follow their paths so.
// What it refuses and why: docs/architecture.md, "The export's safety".

#include "platform/Destination.h"
#include "platform/Posix.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace platform {

inline constexpr const char* kThroughSystemReason = "reached through a folder of the system's own";

}  // namespace platform

namespace platform::walk {

using FileId = std::pair<dev_t, ino_t>;
inline FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Whether the open file or folder `fd` lies on a file system of the
// system's own, whose folders are never walked nor passed: their links make
// webs without end (sysfs), they show the whole system and every other
// mount namespace (proc), or their files are no data.
bool onSystemsOwnFileSystem(int fd);
// The same for `fd` (`st`) met in a folder on the device `holder`: only a
// mount point can lie on another file system than its folder.
bool onSystemsOwnFileSystem(int fd, const struct stat& st, dev_t holder);

// The way from the root to a folder: whether every user may pass all of it
// (search for its group and for others alike on every folder, and no ACL
// entry beyond the bits on any). A folder's way is its parent's and one
// step; the nodes are shared.
struct Way {
    // Released level by level, not by one destructor call inside the next:
    // a way of many thousand folders would end the stack.
    ~Way();
    bool open;
    FileId id;
    mutable std::shared_ptr<const Way> up;  // none above the root, nor above a folder whose way is not known
};
using WayPtr = std::shared_ptr<const Way>;

// The way into the folder `st` (open as `fd`) from `up` (none: not known).
WayPtr stepInto(const WayPtr& up, const struct stat& st, int fd);
bool wayHolds(const Way* way, const FileId& id);

// Whether every user may read the file `st` (open as `fd`) that lies at the
// end of `way`: its group and others alike, and no ACL entry beyond its bits.
bool openToAll(const WayPtr& way, const struct stat& st, int fd);

// What every copy of a session starts from (the root, /proc/self/fd) and
// the ways into the folders met, made at the session's first copy.
struct Start {
    posix::UniqueFd procFds;  // /proc/self/fd, where /proc is mounted
    uid_t user = 0;           // the exporting user, asked once
    posix::UniqueFd root;
    FileId rootId{};
    WayPtr rootWay;
    // The way into a folder, by the way into its parent and the folder as
    // it stands: each folder's answer is worked out once per session. The
    // folders are not held open, so a folder's number may be given to
    // another folder meanwhile: the key is its device and inode with its
    // owner, group, bits and change time, and a folder met with another of
    // these (any folder made since, or one whose bits or ACL changed) is
    // judged afresh.
    std::map<std::tuple<const Way*, dev_t, ino_t, uid_t, gid_t, mode_t, time_t, long>, WayPtr> ways;

    static std::shared_ptr<Start> make();
    // The way into the folder `st` (open as `fd`) from `up`, once per session.
    WayPtr step(const WayPtr& up, const struct stat& st, int fd);
};

// What a path leads to.
struct Reached {
    posix::UniqueFd fd;  // opened with O_PATH, the last link followed when asked
    struct stat st {};
    posix::UniqueFd holder;  // the folder that holds it
    std::string name;        // its name there
    WayPtr way;              // the holder's way
    IoStatus status;         // why nothing was reached
};

// Follows `text` from the open folder `startFd` (whose way is `startWay`),
// or from the root when it is absolute, one name at a time, links too (at
// most 40), so that the way is known and no folder of the system's own is
// passed: what lies on one counts as reached through it. `followLast`: a
// link at the end is followed too.
Reached reach(Start& start, int startFd, const WayPtr& startWay, const std::string& text, bool followLast);

}  // namespace platform::walk
