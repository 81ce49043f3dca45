#!/bin/sh
# The rooms check over small trees: includes named relative to the including
# file fail it, as does a header of a room above or beside reached through
# <...>, a system ".h" header in the engine, platform/qt or any Qt header
# in the Qt-free rooms (platform, model, conversion), and the window system's
# headers outside platform/qt; includes named from src/ of the rooms below,
# and system headers elsewhere, pass.
# Usage: check_rooms_test.sh <check-rooms.sh>
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The tree each case starts from: an empty header in each room.
tree="$work/tree"
base="app/App.h app/A.h platform/qt/Q.h platform/P.h platform/copy/K.h model/M.h conversion/C.h appshared/S.h ui/W.h"
mkdir -p "$tree/src/app" "$tree/src/platform/qt" "$tree/src/platform/copy" "$tree/src/model" "$tree/src/conversion" "$tree/src/appshared" \
    "$tree/src/ui"
for f in $base; do : >"$tree/src/$f"; done
nl='
'

# expect pass|fail <file below src/> <include line>: the case's file written
# into that tree, the check run, and the tree made as it was.
expect() {
    [ -d "$tree/src/${2%/*}" ] || mkdir -p "$tree/src/${2%/*}"
    printf '%s\n' "$3" >"$tree/src/$2"
    if out=$(sh "$check" "$tree/src" 2>&1); then got=pass; else got=fail; fi
    case " $base " in
    *" $2 "*) : >"$tree/src/$2" ;;
    *) rm -f "$tree/src/$2" ;;
    esac
    if [ "$got" != "$1" ]; then
        echo "FAILED: $2 with '$3': expected $1, got $got: $out"
        failures=$((failures + 1))
    elif [ "$got" = fail ]; then
        case "$nl$out" in
        *"$nl$2: includes "*) ;;
        *)
            echo "FAILED: $2 with '$3' failed without naming the include: $out"
            failures=$((failures + 1))
            ;;
        esac
    fi
}

expect fail ui/W.cpp '#include "../app/App.h"'
expect fail app/B.cpp '#include "./A.h"'
expect fail model/M.cpp '#include "model/../app/App.h"'
expect fail platform/P.cpp '#include "qt/Q.h"'
expect fail model/M.cpp '#include <ui/W.h>'
expect fail ui/W.cpp '#include "app/App.h"'
expect fail model/M.cpp '#include <unistd.h>'
expect fail conversion/C.cpp '#include <sys/stat.h>'
# Nothing else of platform, nor model, includes the copy; the copy, the
# engine and the windows may.
expect fail platform/P.cpp '#include "platform/copy/K.h"'
expect fail model/M.cpp '#include "platform/copy/K.h"'
expect fail platform/copy/K.cpp '#include "platform/qt/Q.h"'
expect pass platform/copy/K.cpp '#include "platform/P.h"'
expect pass conversion/C.cpp '#include "platform/copy/K.h"'
expect pass ui/W.cpp '#include "platform/copy/K.h"'
# The Qt-free rooms reach neither platform/qt nor Qt.
expect fail platform/P.cpp '#include "platform/qt/Q.h"'
expect fail model/M.h '#include "platform/qt/Q.h"'
expect fail conversion/C.h '#include <platform/qt/Q.h>'
expect fail platform/P.cpp '#include <QString>'
expect fail platform/P.h '#include <QtCore/QString>'
expect fail platform/P.cpp '#include <qglobal.h>'
expect pass ui/W.cpp '#include <qglobal.h>'
expect fail model/M.cpp '#include <QtCore/QString>'
expect fail model/M.cpp '#include <QtCore>'
expect fail conversion/C.cpp '#include <QString>'
expect fail conversion/C.cpp '#include "QString"'
# platform/qt and appshared sit beside the engine, not above it.
expect fail platform/qt/Q.cpp '#include "model/M.h"'
expect fail appshared/S.cpp '#include "conversion/C.h"'
expect pass platform/qt/Q.cpp '#include "platform/qt/Q.h"
#include "platform/P.h"
#include <QString>
#include <QtCore/QObject>'
# The window system's headers belong to platform/qt alone.
expect fail ui/W.cpp '#include <xcb/xcb.h>'
expect fail platform/P.cpp '#include <X11/Xlib.h>'
expect pass platform/qt/Q.cpp '#include <xcb/xcb.h>'
expect pass appshared/S.cpp '#include "platform/qt/Q.h"
#include <QString>'
expect pass conversion/C.cpp '#include "platform/P.h"
#include <cerrno>
#include <string>'
expect pass platform/P.cpp '#include <fcntl.h>'
expect pass ui/X.cpp '#include "model/M.h"
#include "ui/W.h"
#include "platform/qt/Q.h"
#include <vector>
#include <QString>'

[ "$failures" -eq 0 ]
