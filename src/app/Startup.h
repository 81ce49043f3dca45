#pragma once
// Start-up of the program: the Qt application, the single-instance hand-over,
// the document types, the application object, then the event loop.
// File paths are bytes from the command line to the file item: a name that
// is not UTF-8 still names its file.

#include <optional>
#include <string>
#include <vector>

namespace platform::qt {
class SingleInstance;
}

namespace app {

// Runs the program; returns its exit code.
int runQuorvel(int argc, char** argv);

// Absolute paths of the file arguments (relative ones against the current
// folder), with "." and ".." steps and doubled "/" taken out. Empty
// arguments are skipped.
std::vector<std::string> documentPaths(const std::vector<std::string>& arguments);

// Raises one open-document event per path, or the new-document event when
// there is none. Each event runs guarded.
void dispatchDocuments(const std::vector<std::string>& paths);

// Makes this launch the running instance, or hands `paths` to the one that
// runs. Gives the exit code when this launch is to end here: 0 once the
// running instance has acknowledged the paths; 1 when it did not answer
// within `timeoutMs`, after saying so in a message box and on stderr.
std::optional<int> becomeInstanceOrHandOver(platform::qt::SingleInstance& instance,
                                            const std::vector<std::string>& paths, int timeoutMs = 10000);

// The text of that message (the paths as the file system spells them).
std::string noAnswerText(const std::vector<std::string>& paths, int timeoutMs);

}  // namespace app
