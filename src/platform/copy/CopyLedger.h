#pragma once
// What one export's copy has done, and the rules that keep every source
// folder walked once and every destination file copied or counted once.
// The rules stand beside the functions that keep them; how the walk uses
// them: CopyWalk.cpp.

#include "platform/PathWalk.h"
#include "platform/copy/CopyNames.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace platform::copying {

// Where a copy lies: the key of its destination folder, and its name. The
// folder that a walk fills is keyed by the source folder walked (walked
// once per session), a destination given by the caller by a key of its own
// (CopySession's `topKey`): so no path text is kept per file.
using Place = std::pair<FileId, std::string>;

class Ledger {
public:
    // ---- The caller's passes.

    // The pass before an entry: false once `beforeEntry` answered false;
    // from then on nothing more is copied or counted.
    bool goOn(const std::function<bool()>& beforeEntry);
    bool stopped() const { return stopped_; }

    // ---- Destinations.

    // The key of the destination `destinationPath` given by the caller: no
    // device and inode of any folder, the same for the same text.
    FileId topKey(const std::string& destinationPath);

    // Whether another user may write the destination, and it or a folder
    // that holds it.
    struct OthersWrite {
        bool here = false;
        bool onWay = false;
    };
    // A folder given by the caller that destinations lie in or would lie
    // in, and what the session knows of it. It is held open for the rest of
    // the session, so its number stays its own: a folder opened again by
    // its name later in the session is this one only where it has the
    // number held (`top`). A folder that is not the held one (made again
    // after a removal, or swapped in) is a top of its own, known afresh.
    struct Top {
        posix::UniqueFd held;  // none past a quarter of the open-files limit: then nothing is kept
        FileId id{};
        // It and every folder above it, by device and inode, worked out
        // from the folder held: a walk enters none of them (no folder is
        // copied into itself or below itself). Those above are not held: a
        // folder that got one's number counts as not copied; one that
        // replaced a folder above (renamed in) is not known as above, and
        // each source folder is still walked once.
        std::set<FileId> above;
        // Whether another user may write it: worked out at its first copy,
        // on the folder held, and kept with it only.
        std::optional<OthersWrite> othersWrite;
    };
    // The open folder `fd` (`st`) as a top: the one held with its number,
    // or a new one, held from now on where it can be.
    Top& top(int fd, const struct stat& st);

    // What every copy of the session starts from, made at its first copy.
    Start& start();

    // ---- Files counted as not copied.

    // A file not copied counts once per session for each destination file:
    // the source `source` (by device and inode; 0, 0 for one that cannot be
    // found, with its path text as the place's name) at `place`. True the
    // first time, when the caller counts it.
    bool firstFailure(const FileId& source, Place place);

    // ---- Folders.

    // A folder copy this session made or used is never walked as a source.
    void ownFolder(const FileId& copy) { own_.insert(copy); }
    bool isOwnFolder(const FileId& folder) const { return own_.count(folder) > 0; }

    // Every source folder is walked at most once per session, by the copy
    // and by the count of files not copied alike. Met again for the same
    // place, nothing more happens (as with a file listed twice); met for any
    // other place it counts as one file not copied, and is not walked. So a
    // web of links (folders that each link twice to the next) is copied one
    // folder at a time.
    enum class Walk {
        Now,        // walk it now, into `place`
        Again,      // walked into this very place before: adds nothing
        Elsewhere,  // walked into another place before: one file not copied
    };
    Walk walk(const FileId& folder, const Place& place);

    // ---- Files copied.

    // A destination folder is cleared of a kill's stale temporary files
    // once per session, before the first file is copied into it: true then.
    bool firstFileInto(const FileId& folder) { return cleaned_.insert(folder).second; }

    // Whether the file `source` was copied (or found in place) as `name` in
    // the folder `folder` before in this session: it counts once.
    bool copiedBefore(const FileId& source, const FileId& folder, const std::string& name) const;
    // Counts the file `source` as lying as `name` in `folder`: another
    // place than the copy its further names are linked to.
    void settle(const FileId& source, const FileId& folder, const std::string& name);

    // A source file is copied once per session; a further name of it (a
    // hard link, a link to it, named in the list or met in a walk) becomes
    // a hard link to that copy, one copy on each mount that copies of it
    // lie on. The copies made of `source`, none before its first.
    MadeCopies* copiesOf(const FileId& source);
    // Where no hard link can be made, a further name is copied only while
    // the copies written come to no more than the sizes of the distinct
    // files copied. Both sums are wider than a file's size: sparse files of
    // nearly 2^63 bytes each cannot bring them round to small numbers again.
    bool mayCopyFurtherName() const { return written_ <= distinct_; }
    // Records `made`, a complete copy of `source` (`size` bytes) that
    // further names of it on its mount are linked to from now on; `further`
    // when it is itself a further name's copy. A place whose copy is no
    // longer the one linked to is remembered as copied.
    void madeCopy(const FileId& source, std::uint64_t size, MadeCopy made, bool further);

private:
    bool stopped_ = false;

    // Most of what follows is kept by device and inode of files and folders
    // the export does not hold open, whose numbers the system may give to
    // other files meanwhile. Beside each: what happens then. Nothing that
    // decides who may read or write a copy is kept so: that is known of the
    // folder held (`Top`), of the copy held (`MadeCopy::held`), or of a
    // folder's status as met (`Start::ways`).

    // The places of copies (source, destination folder, name) but those
    // that further names are linked to (`copies_`). A skip counted as
    // copied: a destination folder whose number another folder got (only a
    // user who may write the folder above can free it) is taken to hold
    // the copy already, and that sample is missing there, counted as copied.
    std::set<std::tuple<dev_t, ino_t, dev_t, ino_t, std::string>> copied_;
    // A count: a failure met again under a number given since counts once.
    std::set<std::pair<FileId, Place>> failed_;
    // Source folders walked, and into which place. A count where met for
    // another place; a skip where met for the same place: a source folder
    // that got the number of one walked before (removed during the export)
    // is passed over, its samples neither copied nor counted.
    std::map<FileId, Place> walked_;
    // Folder copies made or used. A skip: a source folder that got the
    // number of a folder copy removed during the export is not walked, its
    // samples neither copied nor counted.
    std::set<FileId> own_;
    // Destination folders swept of a kill's stale temporary files. A skip:
    // a folder that got a swept one's number keeps its own stale files.
    std::set<FileId> cleaned_;
    // The copies made of each source file, by the source's number. A source
    // that got the number of one copied before (removed during the export)
    // is taken for a further name of it, linked to that copy: only a user
    // who may write the source's folder can do that, who may change that
    // sample anyway. The copies themselves are linked to only as the
    // further names' rules say (held where another user may write).
    std::unordered_map<FileId, MadeCopies, FileIdHash> copies_;
    using ByteSum = unsigned __int128;
    ByteSum written_ = 0;
    ByteSum distinct_ = 0;
    std::map<std::string, FileId> tops_;  // by the destination's text, no number
    // Held: a number compared with one of these cannot belong to another folder.
    std::unordered_map<FileId, Top, FileIdHash> heldTops_;
    Top unheld_;  // the last top that could not be held: known only for one copy
    // The root, /proc/self/fd and the ways into the folders met.
    std::shared_ptr<Start> start_;
};

}  // namespace platform::copying
