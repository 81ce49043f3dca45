#pragma once
// Where the export may write. A link is followed into a destination only
// under the rule that Linux applies with fs.protected_symlinks: when the
// link belongs to the user who runs the program or to the owner of the
// folder it stands in, or when that folder is not both sticky and writable
// by everyone. So a link that another user planted in a shared folder (a
// download folder, /tmp) never sends our writes to a place the user did not
// choose. An existing folder that the export would write into is held to
// the same rule: in a shared folder, one that another user made there is
// refused, since its owner can swap what lies inside it at any time.

#include <sys/types.h>

#include <string>

namespace platform {

// The outcome of a write, a copy or the opening of a destination.
struct IoStatus {
    int error = 0;               // errno of the first failure; 0 when all went well
    bool unsafeLink = false;     // refused: a link that the rule does not follow
    bool unsafeFolder = false;   // refused: a folder that another user made in a shared folder
    const char* note = nullptr;  // a failure that no errno names
    bool refused() const { return unsafeLink || unsafeFolder; }
    bool ok() const { return error == 0 && !refused() && !note; }
    // The system's text of the failure ("No space left on device"), the
    // refusal of the link or folder, or the note.
    std::string reason() const;
    static IoStatus fromErrno(int error) { return IoStatus{error, false, false, nullptr}; }
    static IoStatus refusedLink() { return IoStatus{0, true, false, nullptr}; }
    static IoStatus refusedFolder() { return IoStatus{0, false, true, nullptr}; }
    static IoStatus because(const char* text) { return IoStatus{0, false, false, text}; }
};

inline constexpr const char* kUnsafeLinkReason =
    "a link that another user placed in a folder that everyone may write to";
inline constexpr const char* kUnsafeFolderReason =
    "a folder that another user placed in a folder that everyone may write to";

// The rule itself: whether a link owned by `linkOwner`, standing in a folder
// owned by `folderOwner` with mode `folderMode`, may be followed by `user`.
bool mayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user);

// Opens the folder `name` inside the open folder `parentFd` for writing into
// it, creating it when missing (an existing folder stays as it is). A link
// in its place is followed, and an existing folder used, only under the
// rule. Gives the descriptor, or -1 with `status` saying why.
int openDestinationFolder(int parentFd, const std::string& name, IoStatus& status);

// The file that a write to `name` inside the open folder `folderFd` must
// replace: follows links in its place under the rule, hop by hop. On success
// `folderOut` holds an open descriptor of the folder that holds the final
// name and `nameOut` that name.
IoStatus resolveDestinationFile(int folderFd, const std::string& name, int& folderOut, std::string& nameOut);

}  // namespace platform
