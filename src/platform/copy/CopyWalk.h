#pragma once
// The walk of a copy: the folders met, entered once, and what is counted
// as not copied. The export's other rules: docs/architecture.md, "The
// export's safety". The walk's own, each kept where its function stands:
// - It ends. A folder is never copied into itself or below itself: the
//   destination and every folder above it (the ledger's `above`), and
//   every folder the walk is inside, are never entered, whether met as an
//   entry, a link's target or a mount point (`mayWalk`, `throughLink`):
//   each counts as one file not copied ("a folder cannot be copied into
//   itself"). A folder of the system's own is never walked, and nothing is
//   copied through one. Each source folder is walked once per session
//   (the ledger's `walk`).
// - Its depth costs no stack and no square. The walk keeps its own stack
//   of frames, one descriptor a level: the source folder's, while the copy
//   of the folder above is closed when it is ".." of the deeper copy, and
//   opened again from there, checked by device and inode, when the walk
//   comes back (`closeCopyAbove`, `leaveFolder`); where the deeper copy was
//   moved away meanwhile, from the destination given, one name at a time
//   without following links, so a move takes only the moved folder's own
//   files along. The open-files limit is
//   the only bound on depth. Each level keeps its own name only; a path's
//   text is written out only when a message needs it.
// - Each folder does one thing with its entries (`Frame::doing`): copies
//   them; counts them as not copied, all with one path and reason (the
//   caller's, where it asked for a count, `countTop`; else why the copy of
//   the folder, or of a folder above it, could not be made, named by where
//   that copy would have gone where it was refused there); or fails each
//   with the reason its copy was lost. A folder copy is made before the source's
//   entries are read, so one that cannot be read leaves an empty copy.
// - The caller's pass comes before each entry of a folder not counted, and
//   once for each folder counted; once it answered no, nothing more is done.

#include "platform/PathWalk.h"
#include "platform/copy/CopyLedger.h"
#include "platform/copy/CopyRights.h"
#include "platform/copy/FileCopy.h"

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::copying {

// Where no copy is made: every file met counts as not copied, with the
// path and reason of `counting`, once at its place under the key `key` (the
// folder it was meant for). No folder stands behind it, so it has none of
// an Into's flags.
struct Counted {
    FileId key;
    const Counting* counting = nullptr;
};

// Where a folder's entries go: copied into a folder, or counted.
using Target = std::variant<Into, Counted>;

// A source's path text: the absolute path without final "/" and the name
// its copy gets.
struct SourceText {
    std::string path;
    std::string name;
    bool root = false;        // the root folder, which holds every destination
    bool folderOnly = false;  // a final "/" names a folder
    int error = 0;            // why the text names nothing

    static SourceText of(const std::string& text);
};

// One copy (or count) of a CopySession: a source and, for a folder, the
// walk through it, one folder of the stack a level. What the session has
// done is the ledger's; the walk keeps its rules.
class Copier {
public:
    // `topFd`: the destination given by the caller, or the folder it would
    // lie in; -1 when there is none. `beforeEntry` is the caller's pass.
    Copier(Ledger& ledger, const std::function<bool()>& beforeEntry, CopyResult& result, int topFd);

    // Tells `into`, the destination given, whether another user may write
    // it, and it or the folder that holds it: its ".." and `holderFd` (the
    // instrument's folder, -1: none given), which differ where a link led
    // to it.
    void judgeTop(Into& into, int holderFd);

    // The source named by `at`, followed when it is a link.
    void copyTop(const SourceText& at, const Into& into);

    // Counts the source named by `at` as not copied into `into`: a folder
    // as the files the walk would find in it.
    void countTop(const SourceText& at, const Into& into, const IoStatus& why);

    // Counts `path` as one file not copied to `name` in `into`, unless this
    // session counted the same file (`st`; by its path text when there is
    // none) to the same place before: as a copy is counted, once for every
    // destination file. Where the place is counted (`Counted`), the count is
    // with its path and reason.
    void failOne(const PathText& path, const struct stat* st, const Into& into, const std::string& name,
                 const IoStatus& why);
    void failOne(const PathText& path, const struct stat* st, const Counted& counted, const std::string& name,
                 const IoStatus& why);
    void failOne(const PathText& path, const struct stat* st, const Target& to, const std::string& name,
                 const IoStatus& why);

    // The destination given, as the session keeps it; none where it could not be looked at.
    const Ledger::Top* top() const { return top_; }

private:
    // One folder of the walk: the source, open for reading, what becomes
    // of its entries and the entries still to do. Its path is its own name
    // only, in the folder above.
    struct Frame {
        // What becomes of the entries: copied into the folder's copy;
        // counted as not copied (the caller asked for a count, or the copy
        // of the folder or of a folder above it could not be made); or each
        // failed with the reason its copy was lost (not opened again after
        // a deeper folder was copied).
        enum class Doing { Copying, Counting, Failing };
        Doing doing() const;

        posix::UniqueFd source;
        struct stat st {};
        WayPtr way;
        NamedPtr path;  // none while counting
        std::vector<std::pair<std::string, unsigned char>> entries;
        std::size_t next = 0;
        posix::UniqueFd copy;    // closed while a deeper copy holds the way back to it
        bool copyAbove = false;  // ... which is then ".." of the deeper copy
        IoStatus lost;           // why the copy could not be opened again
        Target inside;           // where the entries go: the copy, or counted
        // The copy, where the entries are not counted.
        Into& into() { return std::get<Into>(inside); }
        // The path and reason its files count with, where its own copy
        // could not be made. `inside` of this frame and of every frame
        // below it points here: on the heap, it stays where it is while the
        // frame moves onto the stack.
        std::unique_ptr<Counting> copyFailed;
    };
    // A file reached (`r`), copied to `name` in `into`.
    void copyFile(const Reached& r, const PathText& sourcePath, const std::string& name, const Into& into);
    // The file `st`, open with O_PATH as `file`, which lies under the name
    // `nameThere` in the folder `holder` (whose way is `way`).
    void copyFile(int file, const struct stat& st, int holder, const std::string& nameThere, const WayPtr& way,
                  const PathText& sourcePath, const std::string& name, const Into& into);
    // Whether the file `st` already lies as `name` in `into` (counted as
    // copied), or cannot be copied there (counted as not copied).
    bool settledAlready(const struct stat& st, const PathText& sourcePath, const std::string& name, const Into& into);
    // A further name of a file copied before in this export.
    enum class Further { No, Linked, Copy, NotCopied };
    // `mount` tells the mount of `into` where the file was copied before.
    Further furtherName(const struct stat& st, const std::string& name, const Into& into, std::uint64_t& mount);
    // Counts the file `st` as copied to `name` in `into`, another place than
    // the copy linked to.
    void settle(const struct stat& st, const std::string& name, const Into& into);

    bool mayWalk(int folder, const struct stat& src, dev_t holder, const PathText& path, const Target& to,
                 const std::string& name);
    void enterFolder(posix::UniqueFd folder, const struct stat& src, const WayPtr& holderWay,
                     const PathText& sourcePath, const std::string& name, const Target& to);
    bool makeCopy(Frame& f, const struct stat& src, const PathText& sourcePath, const std::string& name,
                  const Into& into);
    void closeCopyAbove(const Frame& f);
    void leaveFolder();
    void run();
    void entry(Frame& f, const std::string& name, const PathText& path);
    void throughLink(Frame& f, const std::string& name, const PathText& path, const struct stat& link);

    // The folders that hold the destination.
    bool holdsDestination(const FileId& id) const { return top_ && top_->above.count(id) > 0; }
    bool goOn() { return ledger_.goOn(beforeEntry_); }

    Ledger& ledger_;
    const std::function<bool()>& beforeEntry_;
    CopyResult& result_;
    Start& start_;
    int topFd_;       // the destination given by the caller
    FileId topId_{};  // ... its device and inode, held by the ledger's top
    // The folders the walk is inside: each held open by its frame.
    std::set<FileId> ancestors_;
    Ledger::Top* top_ = nullptr;  // ... as the session holds it
    std::deque<Frame> stack_;
};

}  // namespace platform::copying
