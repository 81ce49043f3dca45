/*
 * Keeps the per-session bookkeeping of a copy in sets and maps keyed by device and inode: folders
 * walked, copies made, failures counted and tops held. Callers ask before acting (walk,
 * copiedBefore, firstFailure) and record after (settle, madeCopy), so each answer depends on the
 * calls made earlier in the session.
 */
#include "platform/copy/CopyLedger.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::copying {

using posix::UniqueFd;

bool Ledger::goOn(const std::function<bool()>& beforeEntry) {
    // Once stopped, beforeEntry is no longer called.
    if (!stopped_ && beforeEntry && !beforeEntry()) stopped_ = true;
    return !stopped_;
}

FileId Ledger::topKey(const std::string& destinationPath) {
    // Not a device and inode of any folder.
    const FileId next{static_cast<dev_t>(-1), static_cast<ino_t>(tops_.size())};
    // try_emplace keeps the first key for a text: the first new path gets (-1, 0), the next new
    // one (-1, 1).
    return tops_.try_emplace(destinationPath, next).first->second;
}

Ledger::Top& Ledger::top(int fd, const struct stat& st) {
    // A number compared with a folder held open: no other folder can have it.
    if (const auto held = heldTops_.find(idOf(st)); held != heldTops_.end()) return held->second;
    Top fresh;
    fresh.id = idOf(st);
    fresh.held = holdWithinReserve(UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)));
    struct stat level = st;
    UniqueFd current(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    // Climbs by ".." until a folder's id repeats, as at the root whose ".." is itself, or until an
    // open or fstat fails.
    while (current && ::fstat(current.get(), &level) == 0 && fresh.above.insert(idOf(level)).second)
        current.reset(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fresh.held) {
        // The returned reference is overwritten by the next top that cannot be held.
        unheld_ = std::move(fresh);
        return unheld_;
    }
    return heldTops_.emplace(fresh.id, std::move(fresh)).first->second;
}

Start& Ledger::start() {
    if (!start_) start_ = Start::make();
    return *start_;
}

bool Ledger::firstFailure(const FileId& source, Place place) {
    return failed_.emplace(source, std::move(place)).second;
}

Ledger::Walk Ledger::walk(const FileId& folder, const Place& place) {
    const auto [walked, first] = walked_.try_emplace(folder, place);
    if (first) return Walk::Now;
    // The first place stays stored; later calls only compare with it.
    return walked->second == place ? Walk::Again : Walk::Elsewhere;
}

bool Ledger::copiedBefore(const FileId& source, const FileId& folder, const std::string& name) const {
    const auto copies = copies_.find(source);
    if (copies != copies_.end() && copies->second.liesAt(folder, name)) return true;
    return copied_.count(std::make_tuple(source.first, source.second, folder.first, folder.second, name)) > 0;
}

void Ledger::settle(const FileId& source, const FileId& folder, const std::string& name) {
    copied_.emplace(source.first, source.second, folder.first, folder.second, name);
}

MadeCopies* Ledger::copiesOf(const FileId& source) {
    const auto copies = copies_.find(source);
    return copies == copies_.end() ? nullptr : &copies->second;
}

void Ledger::madeCopy(const FileId& source, std::uint64_t size, MadeCopy made, bool further) {
    written_ += size;
    if (!further) distinct_ += size;
    // put hands back the copy it displaced, if any; that place goes to copied_, so copiedBefore
    // still finds it.
    if (const auto replaced = copies_[source].put(std::move(made)))
        settle(source, replaced->folder->id, replaced->name);
}

}  // namespace platform::copying
