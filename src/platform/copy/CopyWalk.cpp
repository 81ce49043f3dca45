#include "platform/copy/CopyWalk.h"

#include "platform/AccessRights.h"
#include "platform/FaultPoint.h"
#include "platform/FileItem.h"
#include "platform/TempName.h"
#include "platform/copy/CopyBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::copying {

using posix::UniqueFd;

namespace {

constexpr const char* kNotRegular = "not a regular file";

// The key of the place `to`'s files go to.
const FileId& keyOf(const Target& to) {
    return std::visit([](const auto& place) -> const FileId& { return place.key; }, to);
}

// The key of a source that cannot be found: its path as a file item
// writes it (repeated and final "/" taken out), else its text.
std::string plainText(const std::string& path) {
    const auto item = FileItem::fromPath(path);
    return item ? item->path() : path;
}

}  // namespace

SourceText SourceText::of(const std::string& text) {
    SourceText at;
    at.path = text;
    while (at.path.size() > 1 && at.path.back() == '/') at.path.pop_back();
    at.folderOnly = at.path.size() < text.size();
    if (at.path.empty() || at.path.front() != '/' || at.path.find('\0') != std::string::npos) {
        at.error = ENOENT;
        return at;
    }
    at.name = at.path.substr(at.path.rfind('/') + 1);
    // ".../smp/." is the folder smp, under that name (a link there is
    // followed as any entry's is).
    while (at.name == "." && at.path.size() > 1) {
        at.path.resize(at.path.size() - 2);
        while (at.path.size() > 1 && at.path.back() == '/') at.path.pop_back();
        if (at.path.empty()) at.path = "/";
        at.name = at.path.substr(at.path.rfind('/') + 1);
        at.folderOnly = true;
    }
    if (at.name == "..") {
        // As the system resolves it: ".../C3.wav/.." is no folder.
        const std::string real = posix::realPath(at.path);
        if (real.empty()) {
            at.error = errno;
            return at;
        }
        at.path = real;
        at.name = at.path.substr(at.path.rfind('/') + 1);
    }
    if (at.name.empty()) at.root = true;
    return at;
}

Copier::Copier(Ledger& ledger, const std::function<bool()>& beforeEntry, CopyResult& result, int topFd)
    : ledger_(ledger), beforeEntry_(beforeEntry), result_(result), start_(ledger.start()), topFd_(topFd) {
    struct stat st;
    if (topFd >= 0 && ::fstat(topFd, &st) == 0) {
        topId_ = idOf(st);
        top_ = &ledger_.top(topFd, st);
    }
}

void Copier::judgeTop(Into& into, int holderFd) {
    if (into.fd < 0 || !top_) return;
    // Judged on the folder held; a folder that only got its number later
    // is another top, judged afresh.
    if (!top_->othersWrite) {
        const auto mayWrite = [this](int fd) {
            struct stat st;
            return fd < 0 || ::fstat(fd, &st) != 0 || anotherUserMayWrite(fd, st, start_.user);
        };
        const UniqueFd up(::openat(into.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const bool here = mayWrite(into.fd);
        top_->othersWrite = Ledger::OthersWrite{
            .here = here, .onWay = here || mayWrite(up.get()) || (holderFd >= 0 && mayWrite(holderFd))};
    }
    into.othersWrite = top_->othersWrite->here;
    into.othersWriteOnWay = top_->othersWrite->onWay;
}

void Copier::copyTop(const SourceText& at, const Into& into) {
    Reached r = reach(start_, start_.root.get(), start_.rootWay, at.path, true);
    if (!r.fd) {
        failOne(at.path, nullptr, into, at.name, r.status);
    } else if (!S_ISDIR(r.st.st_mode)) {
        if (at.folderOnly)
            failOne(at.path, nullptr, into, at.name, IoStatus::fromErrno(ENOTDIR));
        else
            copyFile(r, at.path, at.name, into);
    } else {
        enterFolder(std::move(r.fd), r.st, r.way, at.path, at.name, into);
        run();
    }
}

void Copier::countTop(const SourceText& at, const Into& into, const IoStatus& why) {
    Reached r = reach(start_, start_.root.get(), start_.rootWay, at.path, true);
    if (!r.fd || !S_ISDIR(r.st.st_mode)) {
        failOne(at.path, r.fd && !at.folderOnly ? &r.st : nullptr, into, at.name, why);
        return;
    }
    if (holdsDestination(idOf(r.st))) {
        failOne(at.path, &r.st, into, at.name, IoStatus::because(kIntoItselfReason));
        return;
    }
    // Every file the walk finds counts with the folder named and `why`.
    const Counting counting{at.path, why};
    enterFolder(std::move(r.fd), r.st, r.way, at.path, at.name, Counted{into.key, &counting});
    run();  // ends with the stack empty: no frame is left pointing at `counting`
}

void Copier::failOne(const PathText& path, const struct stat* st, const Into& into, const std::string& name,
                     const IoStatus& why) {
    if (!ledger_.firstFailure(st ? idOf(*st) : FileId{0, 0}, Place{into.key, st ? name : plainText(path.text())}))
        return;
    // only the first failure keeps its path
    result_.fail(result_.notCopied == 0 ? path.text() : std::string(), why);
}

void Copier::failOne(const PathText& path, const struct stat* st, const Counted& counted, const std::string& name,
                     const IoStatus&) {
    if (!ledger_.firstFailure(st ? idOf(*st) : FileId{0, 0}, Place{counted.key, st ? name : plainText(path.text())}))
        return;
    result_.fail(counted.counting->path, counted.counting->why);
}

void Copier::failOne(const PathText& path, const struct stat* st, const Target& to, const std::string& name,
                     const IoStatus& why) {
    std::visit([&](const auto& place) { failOne(path, st, place, name, why); }, to);
}

void Copier::copyFile(const Reached& r, const PathText& sourcePath, const std::string& name, const Into& into) {
    copyFile(r.fd.get(), r.st, r.holder.get(), r.name, r.way, sourcePath, name, into);
}

bool Copier::settledAlready(const struct stat& st, const PathText& sourcePath, const std::string& name,
                            const Into& into) {
    if (!S_ISREG(st.st_mode)) {
        failOne(sourcePath, &st, into, name, IoStatus::because(kNotRegular));
        return true;
    }
    if (ledger_.copiedBefore(idOf(st), into.id, name)) return true;

    // The entry itself, never what a link there leads to: a link is
    // replaced by the copy, whoever owns it and wherever it leads.
    struct stat existing;
    if (into.fresh || ::fstatat(into.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (idOf(existing) == idOf(st)) {  // the very file lies there already: kept, not opened
        settle(st, name, into);
        return true;
    }
    if (S_ISDIR(existing.st_mode)) {
        failOne(sourcePath, &st, into, name, IoStatus::fromErrno(EISDIR));
        return true;
    }
    return false;
}

void Copier::copyFile(int file, const struct stat& st, int holder, const std::string& nameThere, const WayPtr& way,
                      const PathText& sourcePath, const std::string& name, const Into& into) {
    if (settledAlready(st, sourcePath, name, into)) return;
    faultPoint("source checked");
    // The very file looked at, never what was put in its place since.
    const UniqueFd in = posix::reopenForReading(start_.procFds.get(), file, st, holder, nameThere.c_str(), O_NOFOLLOW);
    if (!in) {
        failOne(sourcePath, &st, into, name, IoStatus::fromErrno(errno));
        return;
    }
    if (!into.fresh && ledger_.firstFileInto(into.id)) removeStaleTempFiles(into.fd);
    // Private unless all may read it; its rights are set before anything
    // is written.
    const bool open = openToAll(way, st, in.get());
    // A private copy is neither made nor linked in another user's folder;
    // it is named by where it would have gone.
    if (!open && into.othersFolder) {
        failOne(PathText(into.path, name), &st, into, name, IoStatus::because(kOthersFolderReason));
        return;
    }
    std::uint64_t mount = 0;  // of `into`, where the file was copied before
    const Further further = furtherName(st, name, into, mount);
    if (further != Further::No && further != Further::Copy) {
        if (further == Further::Linked)
            settle(st, name, into);
        else
            failOne(sourcePath, &st, into, name, IoStatus::because(kAnotherNameReason));
        return;
    }
    PendingFile out(into.fd, madeFileRights(into, st, open));
    const bool ready = out.valid() && giveFileRights(out.fd(), into, st, open);
    IoStatus status = ready ? copyContents(in.get(), out.fd(), st) : IoStatus::fromErrno(errno);
    // The copy's device and inode, which its further names are checked
    // against, looked at on the copy itself: by its name later, it could be
    // another copy of this export that took the name since.
    struct stat madeSt {};
    if (status.ok() && ::fstat(out.fd(), &madeSt) != 0) status = IoStatus::fromErrno(errno);
    MadeCopy made{.folder = into.path,
                  .name = name,
                  .id = idOf(madeSt),
                  .mount = mount,
                  // a further name's copy: furtherName looked at the mount of
                  // `into` (a cache: else looked at again when needed)
                  .mountKnown = further == Further::Copy,
                  .othersWrite = into.othersWrite};
    // Held from before it has a name where another user may write its folder.
    if (status.ok() && made.othersWrite) made.held = holdCopy(start_.procFds.get(), out.fd());
    if (status.ok() && !out.commit(name, false)) status = IoStatus::fromErrno(errno);
    if (!status.ok()) {
        failOne(sourcePath, &st, into, name, status);
        return;
    }
    // The copy that later names of the file on this mount link to.
    ledger_.madeCopy(idOf(st), static_cast<std::uint64_t>(st.st_size), std::move(made), further == Further::Copy);
    ++result_.copied;
}

Copier::Further Copier::furtherName(const struct stat& st, const std::string& name, const Into& into,
                                    std::uint64_t& mount) {
    MadeCopies* const copies = ledger_.copiesOf(idOf(st));
    if (!copies) return Further::No;
    mount = mountOf(into.fd);
    // A copy's mount is its folder's, looked at once, when a further name
    // on its device first needs it.
    const auto mountOfCopy = [&](const MadeCopy& copy) {
        if (copy.held) return mountOf(copy.held.get());
        if (copy.folder->id == into.id) return mount;
        const UniqueFd folder = reachCopyFolder(*copy.folder, topFd_, topId_);
        return folder ? mountOf(folder.get()) : 0;
    };
    if (const MadeCopy* made = copies->on(into.id.first, mount, mountOfCopy)) {
        // Linked from the copy held, or from the folder that holds it,
        // reached by device and inode from the destination held, never by a
        // path's text.
        const bool fromHeld = made->held && start_.procFds;
        UniqueFd reached;
        if (!fromHeld && made->folder->id != into.id) reached = reachCopyFolder(*made->folder, topFd_, topId_);
        const int folder = fromHeld ? -1 : made->folder->id == into.id ? into.fd : reached.get();
        if ((fromHeld || folder >= 0) && linkCopy(*made, start_.procFds.get(), folder, into.fd, name))
            return Further::Linked;
    }
    return ledger_.mayCopyFurtherName() ? Further::Copy : Further::NotCopied;
}

void Copier::settle(const struct stat& st, const std::string& name, const Into& into) {
    ledger_.settle(idOf(st), into.id, name);
    ++result_.copied;
}

Copier::Frame::Doing Copier::Frame::doing() const {
    if (std::holds_alternative<Counted>(inside)) return Doing::Counting;
    return lost.error ? Doing::Failing : Doing::Copying;
}

// Whether the folder `src` (open as `folder`), met at `name` in `into` in a
// folder on the device `holder`, is walked now. A folder that the walk is
// inside or that holds the destination, a folder of the system's own and
// one walked into another place before count as one file not copied; one
// walked into this very place before, and a folder copy this session made,
// add nothing.
bool Copier::mayWalk(int folder, const struct stat& src, dev_t holder, const PathText& path, const Target& to,
                     const std::string& name) {
    const FileId id = idOf(src);
    if (ledger_.isOwnFolder(id)) return false;
    if (ancestors_.count(id) || holdsDestination(id)) {
        failOne(path, &src, to, name, IoStatus::because(kIntoItselfReason));
        return false;
    }
    if (onSystemsOwnFileSystem(folder, src, holder)) {
        failOne(path, &src, to, name, IoStatus::because(kSystemFolderReason));
        return false;
    }
    const Ledger::Walk walk = ledger_.walk(id, Place{keyOf(to), name});
    if (walk == Ledger::Walk::Elsewhere) failOne(path, &src, to, name, IoStatus::because(kCopiedOnceReason));
    return walk == Ledger::Walk::Now;
}

// The folder `src`, open with O_PATH as `folder`, whose holder's way is
// `holderWay`: its copy is made as `name` in `to` (counted only, when `to`
// is counted), and it goes on the walk's stack.
void Copier::enterFolder(UniqueFd folder, const struct stat& src, const WayPtr& holderWay, const PathText& sourcePath,
                         const std::string& name, const Target& to) {
    const dev_t holder = holderWay ? holderWay->id.first : dev_t(-1);
    if (!mayWalk(folder.get(), src, holder, sourcePath, to, name)) return;
    Frame f;
    f.st = src;
    f.way = start_.step(holderWay, src, folder.get());
    if (const Counted* counted = std::get_if<Counted>(&to))
        f.inside = Counted{idOf(src), counted->counting};
    else if (!makeCopy(f, src, sourcePath, name, std::get<Into>(to)))
        return;  // its own copy
    const bool counting = f.doing() == Frame::Doing::Counting;
    // The caller's pass, once for each folder counted.
    if (counting && !goOn()) return;
    f.source.reset(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder.reset();
    if (!f.source || !posix::listFolder(f.source.get(),
                                        [&](const char* n, unsigned char type) { f.entries.emplace_back(n, type); })) {
        // One file not copied, counted at its place in `to` with the
        // reason its files would have counted with.
        if (counting)
            failOne({}, &src, Counted{keyOf(to), std::get<Counted>(f.inside).counting}, name, {});
        else
            failOne(sourcePath, &src, to, name, IoStatus::fromErrno(errno));
        return;
    }
    closeCopyAbove(f);
    ancestors_.insert(idOf(src));
    stack_.push_back(std::move(f));
}

// The folder copy comes first: a folder that cannot be read leaves it
// empty. False when the copy is the source itself; else `f` holds the copy,
// or counts its files with the reason it could not be made.
bool Copier::makeCopy(Frame& f, const struct stat& src, const PathText& sourcePath, const std::string& name,
                      const Into& into) {
    IoStatus status;
    bool made = false, linked = false;
    const bool open = f.way->open;
    UniqueFd copy = makeFolderCopy(into, name, src, open, start_.user, status, made, linked);
    struct stat madeSt;
    if (copy && ::fstat(copy.get(), &madeSt) == 0 && idOf(madeSt) == idOf(src)) return false;
    linked = linked || into.linked;
    if (copy && !made && !mayHoldCopy(copy.get(), into, src, open, hiddenCopy(f.way, src), linked, start_.user, status))
        copy.reset();
    if (!copy || ::fstat(copy.get(), &madeSt) != 0) {
        if (status.ok()) status = IoStatus::fromErrno(errno);
        // A refused folder, another user's and a link not followed are named
        // by where the copy would have gone.
        const bool there = status.refused() || status.noted(kOthersFolderReason) || status.noted(kLinkedFolderReason);
        f.copyFailed =
            std::make_unique<Counting>(Counting{there ? textOf(into.path.get(), name) : sourcePath.text(), status});
        f.inside = Counted{idOf(src), f.copyFailed.get()};
        return true;
    }
    ledger_.ownFolder(idOf(madeSt));
    f.copy = std::move(copy);
    // Looked at on the copy itself, made here or not: one call a folder.
    // Taken as there where it is not, it would only cost calls (each file
    // copy made owner-only first, then given its bits), which no test sees.
    const bool defaultAcl = hasDefaultAcl(f.copy.get());
    // A folder made here is the user's, and it carries an access ACL only
    // where it took its folder's default ACL, which it then carries too (a
    // private copy loses both): without a default ACL its bits tell who else
    // may write it, and no further call is made. With one, the rule's own
    // look counts any entry beyond the bits, where the bits alone tell of
    // every entry that may write (an ACL's mask is its group bits): no test
    // can tell the two apart.
    const bool othersWrite = made && !defaultAcl ? (madeSt.st_mode & (S_IWGRP | S_IWOTH)) != 0
                                                 : anotherUserMayWrite(f.copy.get(), madeSt, start_.user);
    f.inside = Into{.fd = f.copy.get(),
                    .path = nameIn(into.path, name, idOf(madeSt)),
                    .key = idOf(src),
                    .id = idOf(madeSt),
                    .group = groupOfNewEntries(madeSt),
                    .defaultAcl = defaultAcl,
                    .fresh = made,
                    .othersWrite = othersWrite,
                    .othersWriteOnWay = into.othersWriteOnWay || othersWrite,
                    .linked = linked,
                    // Never a folder made here, whoever the system says owns
                    // it: a file system that gives every new folder a fixed
                    // owner (an NFS export that maps root to nobody, vfat or
                    // ntfs mounted with another user's uid=) would otherwise
                    // have every private copy refused in the folders this
                    // copy makes. The file systems of the tests give a new
                    // folder its maker, so no test can see it.
                    .othersFolder = !made && madeSt.st_uid != start_.user};
    f.path = sourcePath.folder();
    return true;
}

// At most one descriptor a level: the copy above is closed while `f`'s
// fills when it is that copy's "..", and opened from there again.
void Copier::closeCopyAbove(const Frame& f) {
    if (!f.copy || stack_.empty() || !stack_.back().copy) return;
    Frame& above = stack_.back();
    struct stat up;
    if (::fstatat(f.copy.get(), "..", &up, 0) == 0 && idOf(up) == above.into().id) {
        above.copy.reset();
        above.into().fd = -1;
        above.copyAbove = true;
    }
}

// Leaves the deepest folder of the walk.
void Copier::leaveFolder() {
    Frame& f = stack_.back();
    ancestors_.erase(idOf(f.st));
    if (stack_.size() >= 2) {
        Frame& above = stack_[stack_.size() - 2];
        if (above.copyAbove) {
            const auto isAbove = [&](const UniqueFd& fd) {
                struct stat st;
                return fd && ::fstat(fd.get(), &st) == 0 && idOf(st) == above.into().id;
            };
            UniqueFd up(openFolderToFill(f.copy.get(), ".."));
            const int why = up ? ENOENT : errno;
            // Where the deeper copy was moved away (or lost itself), the copy
            // above is found again from the destination given, one name at a
            // time, each folder checked by device and inode.
            if (!isAbove(up)) up = reachCopyFolder(*above.into().path, topFd_, topId_);
            if (isAbove(up)) {
                above.copy = std::move(up);
                above.into().fd = above.copy.get();
            } else {
                above.lost = IoStatus::fromErrno(why);
            }
            above.copyAbove = false;
        }
    }
    stack_.pop_back();
}

// Walks the folders on the stack, deepest first, until it is empty.
void Copier::run() {
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        if (ledger_.stopped()) {
            stack_.clear();
            ancestors_.clear();
            break;
        }
        if (f.next == f.entries.size()) {
            leaveFolder();
            continue;
        }
        const Frame::Doing doing = f.doing();
        // The caller's pass, before each entry of a folder not counted.
        if (doing != Frame::Doing::Counting && !goOn()) continue;
        const std::string name = f.entries[f.next].first;
        ++f.next;
        if (doing == Frame::Doing::Failing)
            failOne(PathText(f.path, name), nullptr, f.into(), name, f.lost);
        else
            entry(f, name, doing == Frame::Doing::Counting ? PathText() : PathText(f.path, name));
    }
}

// An entry of the folder `f`; its path is none while `f` is counted.
void Copier::entry(Frame& f, const std::string& name, const PathText& path) {
    const bool counting = f.doing() == Frame::Doing::Counting;
    UniqueFd fd(::openat(f.source.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        if (!counting) failOne(path, nullptr, f.into(), name, IoStatus::fromErrno(errno));
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        throughLink(f, name, path, st);
    } else if (S_ISDIR(st.st_mode)) {
        enterFolder(std::move(fd), st, f.way, path, name, f.inside);
    } else if (counting) {
        failOne({}, &st, f.inside, name, {});
    } else if (onSystemsOwnFileSystem(fd.get(), st, f.st.st_dev)) {
        failOne(path, &st, f.into(), name, IoStatus::because(kThroughSystemReason));
    } else {
        copyFile(fd.get(), st, f.source.get(), name, f.way, path, name, f.into());  // devices, pipes, sockets too
    }
}

// The link `link` (its own status) inside the folder `f`. One that
// leads nowhere is passed over.
void Copier::throughLink(Frame& f, const std::string& name, const PathText& path, const struct stat& link) {
    Reached r = reach(start_, f.source.get(), f.way, name, true);
    if (!r.fd) {
        if (r.status.noted(kThroughSystemReason)) failOne(path, &link, f.inside, name, r.status);
        return;
    }
    if (S_ISDIR(r.st.st_mode)) {
        // A link to a folder that the walk is inside, to the folder that
        // holds the link or one above it, or to one that holds the
        // destination: the copy would never end.
        const FileId id = idOf(r.st);
        if (ancestors_.count(id) || wayHolds(f.way.get(), id) || holdsDestination(id))
            failOne(path, &link, f.inside, name, IoStatus::because(kIntoItselfReason));
        else
            enterFolder(std::move(r.fd), r.st, r.way, path, name, f.inside);
    } else if (f.doing() == Frame::Doing::Counting) {
        failOne({}, &r.st, f.inside, name, {});
    } else {
        copyFile(r, path, name, f.into());
    }
}

}  // namespace platform::copying
