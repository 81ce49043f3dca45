#pragma once
// Start-up of the program: the Qt application, the single-instance hand-over,
// the document types, the application object, then the event loop.

#include <QStringList>

namespace app {

// Runs the program; returns its exit code.
int runQuorvel(int argc, char** argv);

// Absolute paths of the file arguments (relative ones against the current
// folder).
QStringList documentPaths(const QStringList& arguments);

// Raises one open-document event per path, or the new-document event when
// there is none. Each event runs guarded.
void dispatchDocuments(const QStringList& paths);

}  // namespace app
