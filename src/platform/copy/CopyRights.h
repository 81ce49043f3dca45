#pragma once
// The rights of a copy: its bits, its group and its ACL, by whether its
// source is open to everyone. docs/architecture.md, "The export's safety".

#include "platform/PathWalk.h"
#include "platform/Posix.h"
#include "platform/copy/CopyNames.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform::copying {

// What the files meant for a folder whose copy could not be made count
// with, as not copied: the path a message names (the source folder, or the
// place of a copy refused there) and the reason.
struct Counting {
    std::string path;
    IoStatus why;
};

// A destination folder: open as `fd`, its path in results (one name a
// level, with its device and inode), and its key (a Place's); and, when it
// is open, its device and inode, the group its new entries get and whether
// they take its default ACL. (A folder whose files are only counted as not
// copied is no Into: the walk's `Counted`.)
struct Into {
    int fd = -1;
    NamedPtr path;
    FileId key;
    FileId id{};
    gid_t group = 0;
    bool defaultAcl = false;
    // Made by this session: nothing lies in it but its copies. A cache: where
    // false, each entry is looked at and the folder swept of stale temporary
    // files first, which find nothing in a folder just made (no test can
    // tell the two apart but by the calls made).
    bool fresh = false;
    // Whether another user may write it (anotherUserMayWrite): only then is
    // a private copy's ACL removed whatever the folder was seen to hold, and
    // a copy held open for its further names.
    bool othersWrite = false;
    // Whether another user may write it or any folder from the instrument's
    // folder down to it: an own folder used there for a hidden copy is
    // narrowed to that copy's rights first.
    bool othersWriteOnWay = false;
    // Whether it, or a folder above it up to the destination given, was
    // reached through a link: it may lie anywhere, and nothing in it is
    // narrowed.
    bool linked = false;
    // Whether it is another user's folder below the sample folder, standing
    // where a folder's copy goes: no private copy is made in it.
    bool othersFolder = false;
    // Whether a copy made in it was seen to get `group`, as every later one will.
    mutable bool groupSeen = false;

    // The open folder `fd` (-1: none) as it stands.
    static Into folder(int fd, const std::string& path, const FileId& key);
};

// The group a new entry of the folder `st` gets.
gid_t groupOfNewEntries(const struct stat& st);

// The rights of a copy of a source open to all (`source`) whose group is
// `group`: the source's permission bits (and a folder's sticky bit), giving
// the group no more than everyone when it is not the source's (a folder that
// hands its own group down); a folder copy's owner may always fill it.
mode_t openCopyRights(const struct stat& source, gid_t group);

// The rights of a private copy.
mode_t privateRights(const struct stat& source);

// Where a made copy stands: the system applied the umask or the folder's
// default ACL to its rights. Where it gave the copy another group than
// foreseen, or took its owner's rights to a folder, the copy is set right
// here. False (errno set) when that fails.
bool checkRights(int out, const struct stat& source, bool open, gid_t* group = nullptr);

// The mode a file copy of `st` is made with in `into`: under a default ACL
// every copy is made owner-only (its named entries get an empty mask).
mode_t madeFileRights(const Into& into, const struct stat& st, bool open);

// Gives the file copy `out`, just made in `into` with madeFileRights(), its
// rights before anything is written: a private one loses any ACL it took
// (looked at on the copy itself, whatever `into` was seen to hold, where
// `into` had a default ACL or another user may write it), an open one gets
// its bits, as the ACL gives them. A private copy's bits are the
// system's at most; an open copy's group is looked at once per folder.
// False (errno set) when that fails.
bool giveFileRights(int out, const Into& into, const struct stat& st, bool open);

// Opens the copy `name` of the folder `src` in `into` for filling, making it
// when missing: private unless all may pass the source (`open`); its owner
// may always write into it, so that the copy can be made. A folder made
// whose rights cannot be set right is removed again. `made` tells whether
// it was made here, `linked` whether a link in its place led to it (links
// followed for the exporting user `user`); an empty descriptor has `status`
// or errno say why.
posix::UniqueFd makeFolderCopy(const Into& into, const std::string& name, const struct stat& src, bool open, uid_t user,
                               IoStatus& status, bool& made, bool& linked);

// Whether the copy of the folder `src` would hide its entries from others:
// not every user may list the source (read and search for its group and for
// others, every folder on its way `way` passable by all, no ACL entry).
bool hiddenCopy(const WayPtr& way, const struct stat& src);

// Whether the existing folder `copy` (not made by this copy; reached
// through a link, or inside a folder so reached, when `linked`) may hold
// the copy of `src` in `into`. A hidden copy (`hidden`) goes only into a
// folder of the user's own (`user`); another user's folder is not used for
// it (`status` then says so). Where another user may write `into` or a
// folder above it up to the instrument's folder, an own folder is first
// narrowed to the copy's rights (private: 0700, no ACL), and one reached
// through a link, which may lie anywhere, is not used; elsewhere it keeps
// its bits. False with `status` saying why.
bool mayHoldCopy(int copy, const Into& into, const struct stat& src, bool open, bool hidden, bool linked, uid_t user,
                 IoStatus& status);

}  // namespace platform::copying
