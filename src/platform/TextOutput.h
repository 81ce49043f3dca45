#pragma once
// Files written so that a reader never sees a half-written file.

#include "platform/Destination.h"
#include "platform/FileIdentity.h"

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// The file a file is made from, as its read found it (`atRead`) and as it
// stands when the file is written (`now`, looked at again).
struct MadeFrom {
    ReadRights atRead;
    ReadRights now;
};

// Puts `bytes`, exactly as given, into the file `name` inside the open
// folder `folderFd`: written to a new file in the same folder that gets its
// name only when complete and flushed to the disk (see TempName.h),
// replacing an existing file whole. A link at `name` is followed to the
// file it leads to only under the link rule of Destination.h; otherwise
// nothing is written. An existing file keeps its permission bits only when
// it belongs to the user who writes (set-ID and sticky bits never): a
// group-shared SFZ file written again by another member of the group gets
// the default bits, the umask applied. On any failure the previous file
// stays as it was, and the status says why.
//
// `madeFrom`, when given, is the file the bytes were made from (the
// instrument, looked at twice), and the file written is no more open than
// it: see withheldFrom. The file is made owner-only and gets its bits
// before anything is written.
IoStatus writeFileAtomically(int folderFd, const std::string& name, std::string_view bytes,
                             const MadeFrom* madeFrom = nullptr);

// What a file of the group `group` made from the file `source` withholds
// of the bits it would get: everything beyond its owner's (it is private)
// when `source` is not known, carries an ACL entry beyond its bits, or was
// reached through a link in its last name and not every user may read it
// on the way followed; else all of others' bits when others may not read
// `source`. Of its group's bits: where it is `source`'s own group, all when
// that group may not read `source` (the write bits that the user's umask or
// older file give their own group stay theirs); another group (a
// set-group-ID folder's) gets no more than `source` gives everyone, write
// included, as a copy's group does.
mode_t withheldFrom(const ReadRights& source, gid_t group);

// What a file of the group `group` made from `source` withholds: what
// either look withholds (withheldFrom above), each judged with its own
// bits and group, so a group changed between the two looks reads no more
// than either allows it. Everything beyond its owner's where either look
// is not known or the two found different files.
mode_t withheldFrom(const MadeFrom& source, gid_t group);

}  // namespace platform
