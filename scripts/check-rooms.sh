#!/bin/sh
# Keeps the arrows between the rooms of src/ pointing one way: a file may
# include headers of its own room and of the rooms below it that it may use,
# never of a room above or beside it. Rooms, lowest first, each with the
# rooms it may use:
#   platform      our small platform layer (std + POSIX)       -
#   platform/copy the sample copy (std + POSIX)                 platform
#   model         the instrument records and the sample search  platform
#   conversion    the engine                                    platform platform/copy model
#   platform/qt   the Qt-wrapping pieces of the platform layer  platform (and Qt, POSIX)
#   appshared     what the application shares with its windows  platform platform/qt
#   ui            the windows                                   all of the above
#   app           the application object and start-up, which create the windows: everything
# So nothing else of platform includes the copy, and the Qt-free rooms
# (platform without platform/qt, platform/copy, model, conversion)
# never reach platform/qt, and platform/qt and appshared never reach the
# engine. The Qt-free rooms include no Qt header either (<QString>,
# <QtCore/QString>: any header whose name starts with "Q"; and the lower-case
# forms such as <qglobal.h>).
# Headers of src/ are named from src/ ("model/Instrument.h"): one named from
# the including file's own folder ("../app/App.h", "./X.h", or "qt/X.h" from
# platform/, which the compiler finds beside the file) would hide its room,
# so it fails the check too.
# The engine (model, conversion) reaches the system only through platform:
# besides headers of src/ it includes the C++ standard library's, never a
# system header ending in ".h" (<unistd.h>, <sys/stat.h>, ...).
# The window system's own headers (<xcb/...>, <X11/...>) are included in
# platform/qt only: every other room sees the desktop through Qt.
# Usage: check-rooms.sh [src folder]
set -eu
src=${1:-$(dirname "$0")/../src}
find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort | awk -v src="$src" '
BEGIN {
    n = split("platform platform/copy model conversion platform/qt appshared ui app", room, " ")
    uses["platform"] = ""
    uses["platform/copy"] = "platform"
    uses["model"] = "platform"
    uses["conversion"] = "platform platform/copy model"
    uses["platform/qt"] = "platform"
    uses["appshared"] = "platform platform/qt"
    uses["ui"] = "platform platform/copy model conversion platform/qt appshared"
    uses["app"] = "platform platform/copy model conversion platform/qt appshared ui"
    noQt["platform"] = noQt["platform/copy"] = noQt["model"] = noQt["conversion"] = 1
}
# Whether a file of room `own` may include a header of room `other`.
function mayUse(own, other) {
    return other == own || index(" " uses[own] " ", " " other " ") > 0
}
# Whether `header` names a Qt header: <QString>, <QtCore/QString>, <QtCore>,
# and the lower-case forms <qstring.h>, <qglobal.h>.
function qtHeader(header) {
    return header ~ /^Q/ || header ~ /^q[a-z0-9_]*\.h$/
}
# The room of a path below src/: the longest room name it starts with.
function roomOf(path,    best, i) {
    best = ""
    for (i = 1; i <= n; i++)
        if (index(path, room[i] "/") == 1 && length(room[i]) > length(best)) best = room[i]
    return best
}
# Whether `path` names a file that can be read.
function readable(path,    junk, r) {
    r = (getline junk < path)
    close(path)
    return r >= 0
}
# Whether `header`, included from a file in `dir`, is named other than from
# src/: by "." or ".." steps, from the root, or found beside the file.
function relative(header, dir) {
    if (header ~ /^\// || header ~ /(^|\/)\.\.?(\/|$)/) return 1
    return dir != src && readable(dir "/" header)
}
{
    file = $0
    rel = substr(file, length(src) + 2)
    own = roomOf(rel)
    if (own == "") { print rel ": in no room (add its folder to scripts/check-rooms.sh)"; bad = 1; next }
    dir = file
    sub(/\/[^\/]*$/, "", dir)
    while ((getline line < file) > 0) {
        if (line ~ /^[ \t]*#[ \t]*include[ \t]*"/) {
            header = line
            sub(/^[^"]*"/, "", header)
            sub(/".*/, "", header)
            if (relative(header, dir)) {
                print rel ": includes " header " (name it from src/, as \"room/File.h\")"
                bad = 1
                continue
            }
            if (noQt[own] && qtHeader(header) && !readable(src "/" header)) {
                print rel ": includes \"" header "\" (" own " uses no Qt)"
                bad = 1
                continue
            }
        } else if (line ~ /^[ \t]*#[ \t]*include[ \t]*</) {
            # <room/File.h> finds our headers too, through the src/ include path.
            header = line
            sub(/^[^<]*</, "", header)
            sub(/>.*/, "", header)
            if (!readable(src "/" header)) {
                if (own != "platform/qt" && header ~ /^(xcb|X11)\//) {
                    print rel ": includes <" header "> (the window system is reached through platform/qt)"
                    bad = 1
                } else if (noQt[own] && qtHeader(header)) {
                    print rel ": includes <" header "> (" own " uses no Qt)"
                    bad = 1
                } else if ((own == "model" || own == "conversion") && header ~ /\.h$/) {
                    print rel ": includes <" header "> (" own " reaches the system only through platform)"
                    bad = 1
                }
                continue
            }
        } else continue
        other = roomOf(header)
        if (other != "" && !mayUse(own, other)) {
            print rel ": includes " header " (" own " may not use " other ")"
            bad = 1
        }
    }
    close(file)
}
END { exit bad }'
