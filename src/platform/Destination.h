#pragma once
// Where the export may write (links, folders): docs/architecture.md, "The export's safety".

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <string>

namespace platform {

// The outcome of a write, a copy or the opening of a destination.
struct IoStatus {
    int error = 0;               // errno of the first failure; 0 when all went well
    bool unsafeLink = false;     // refused: a link of another user
    bool unsafeFolder = false;   // refused: a folder that another user made in a shared folder
    const char* note = nullptr;  // a failure that no errno names
    bool refused() const { return unsafeLink || unsafeFolder; }
    bool ok() const { return error == 0 && !refused() && !note; }
    // Whether the note is `text`: compared by its characters, since each
    // file that names a note's constant may hold a copy of its text.
    bool noted(const char* text) const { return note && std::strcmp(note, text) == 0; }
    // The system's text of the failure ("No space left on device"), the
    // refusal of the link or folder, or the note.
    std::string reason() const;
    static IoStatus fromErrno(int error) { return IoStatus{error, false, false, nullptr}; }
    static IoStatus refusedLink() { return IoStatus{0, true, false, nullptr}; }
    static IoStatus refusedFolder() { return IoStatus{0, false, true, nullptr}; }
    static IoStatus because(const char* text) { return IoStatus{0, false, false, text}; }
};

inline constexpr const char* kUnsafeLinkReason = "a link that belongs to another user";
inline constexpr const char* kUnsafeFolderReason =
    "a folder that another user placed in a folder that everyone may write to";

// Whether a link owned by `linkOwner` may be followed by `user`: only the
// user's own links and root's, in every folder.
bool mayFollowLink(uid_t linkOwner, uid_t user);
// Whether an existing folder owned by `owner`, standing in a folder owned by
// `parentOwner` with mode `parentMode`, may be written into by `user`: not
// when another user made it in a sticky folder that everyone may write to,
// unless that user is the sticky folder's own owner (who may replace any
// entry of it anyway).
bool mayUseFolder(uid_t owner, uid_t parentOwner, mode_t parentMode, uid_t user);

// The exporting user (the effective user id): asked at an export's start,
// never per file, and handed to the calls that need it.
uid_t exportingUser();

// Whether the open folder `fd` belongs to another user than the exporting
// one (true when that cannot be told).
bool isAnotherUsersFolder(int fd);

// Opens the folder `name` of the open folder `parentFd` (with the further
// open flags `flags`) to make entries in it: for reading, or, where it may
// be written and searched but not listed (0311), with O_PATH, which every
// call relative to a folder takes. -1 (errno set) when neither opens.
int openFolderToFill(int parentFd, const char* name, int flags = 0);
// The same for the folder at `path` (links followed).
int openFolderToFill(const std::string& path);

// Removes the folder `name` of the open folder `parentFd` again while it is
// empty, and only when it is still the one made (`made`); errno is kept.
void removeMadeFolder(int parentFd, const std::string& name, const struct stat& made);

// Opens the folder `name` inside the open folder `parentFd` for writing into
// it, creating it with `mode` (the umask or the folder's default ACL
// applied) when missing; an existing folder stays as it is. In a folder with
// a default ACL, and wherever `withoutAcl` asks for none, the new folder is
// made owner-only; `withoutAcl` then removes any ACL it took, seen on the
// new folder itself (its bits are then `mode` less the umask), and only then
// does it get its bits. A link in its place is followed, and an existing
// folder used, only under the rules above, for the exporting user `user`.
// Gives the descriptor, or -1 with `status` saying why; `made`, when given,
// tells whether this call made the folder, and `linked` whether a link in
// its place was followed to it.
int openDestinationFolder(int parentFd, const std::string& name, IoStatus& status, mode_t mode = 0777,
                          bool* made = nullptr, bool withoutAcl = false, bool* linked = nullptr,
                          uid_t user = exportingUser());

// The file that a write to `name` inside the open folder `folderFd` must
// replace: follows links in its place under the link rule, hop by hop. On success
// `folderOut` holds an open descriptor of the folder that holds the final
// name and `nameOut` that name.
IoStatus resolveDestinationFile(int folderFd, const std::string& name, int& folderOut, std::string& nameOut);

}  // namespace platform
