#!/bin/sh
# Checks that every name a document gives in backticks still exists in the
# tree, so a rename or a move cannot leave the document behind:
#  - paths: `src/...`, `tests/...`, `bench/...` and the other top folders,
#    paths inside src/ named from their room (`platform/Failure.h`,
#    `ui/main_window/`), a path without its ending (`platform/FileCopy`:
#    a .h or .cpp of that name), and bare file names with our endings
#    (`Window1Export.cpp`);
#  - qualified names of our code (`ui::guarded`, `Window1::shared()`,
#    `model::{anon}::stemOf`): every scope before the last name is a
#    declared namespace, class, struct or enum, and the last name stands in
#    a file that declares its scope, or is defined as `Scope::name`.
# Names of std, Qt and the C library are not ours and are passed over; so is
# what only looks like a path (`/proc`, `~/.ssh`, `<build>/...`).
# Usage: check_map_names.sh <tree> <document>...
set -eu
tree=$1
shift
cd "$tree"

tops="src tests bench scripts docs resources fuzz tools cmake .ci"
rooms=$(cd src && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||')
failures=0

# Our code, read once: every line led by its file and a tab, comments left
# out.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
code=$work/code
roots=$(for d in src tests bench fuzz tools; do if [ -d "$d" ]; then echo "$d"; fi; done)
find $roots -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 awk '{ line = $0; sub(/\/\/.*/, "", line); print FILENAME "\t" line }' > "$code"
tab=$(printf '\t')

fail() {
    echo "$document: \`$1\` $2"
    failures=$((failures + 1))
}

in_list() {
    for x in $2; do [ "$x" = "$1" ] && return 0; done
    return 1
}

# A namespace, class, struct or enum of that name is declared (each scope
# looked for once).
scopes_seen=" "
declared() {
    case $scopes_seen in *" $1 "*) return 0 ;; esac
    grep -qE "\b(namespace|class|struct|enum( class)?)[[:space:]]+([A-Za-z0-9_]+::)*$1\b" "$code" || return 1
    scopes_seen="$scopes_seen$1 "
}

check_path() {
    path=${1%% *}  # a command's first word: `scripts/kept-code.sh update`
    first=${path%%/*}
    if in_list "$first" "$tops"; then
        at=$path
    elif in_list "$first" "$rooms"; then
        at=src/$path
    else
        return 0
    fi
    [ -e "$at" ] || [ -e "$at.h" ] || [ -e "$at.cpp" ] || fail "$1" "names no file or folder ($at)"
}

check_file_name() {
    [ -n "$(find $tops -name "$1" -print -quit 2>/dev/null)" ] || fail "$1" "names no file of the tree"
}

# Whether the lines of code on stdin declare `name`: as a function, field,
# variable or parameter after its type, as an enum value, or by one of our
# macros (QUORVEL_DESIGN_NAME(FileName)).
declares() {
    grep -vE "\b(return|throw|else|case|new|delete|goto|sizeof|using)[[:space:]]+[*&]*$1\b" |
        grep -qE -- "[A-Za-z0-9_>*&][[:space:]]+[*&]*$1[[:space:]]*([][(;={:,]|$)|\benum\b.*\b$1\b|^[[:space:]]*$1[[:space:]]*(=[^=].*)?,?[[:space:]]*$|QUORVEL_[A-Z_]+\([[:space:]]*$1[[:space:]]*[,)]"
}

# The code of the files that declare the scope, gathered once per scope.
code_beside() {
    beside=$work/beside.$1
    [ -e "$beside" ] && return 0
    grep -E "\b(namespace|class|struct|enum( class)?)[[:space:]]+([A-Za-z0-9_]+::)*$1\b" "$code" |
        cut -f1 | sort -u | sed "s/\$/$tab/" > "$work/files"
    grep -F -f "$work/files" "$code" | cut -f2- > "$beside"
}

check_qualified() {
    name=${1%%(*}
    while :; do
        case $name in
        *::{anon}*) name=${name%%::\{anon\}*}${name#*::\{anon\}} ;;
        *) break ;;
        esac
    done
    first=${name%%::*}
    case $first in std | vector | Qt | Q[A-Z]*) return 0 ;; esac
    last=${name##*::}
    scopes=${name%::*}
    rest=$scopes
    while [ -n "$rest" ]; do
        scope=${rest%%::*}
        declared "$scope" || {
            fail "$1" "has a scope that is not declared: $scope"
            return 0
        }
        case $rest in *::*) rest=${rest#*::} ;; *) rest= ;; esac
    done
    owner=${scopes##*::}
    # Code that names it with its scope compiles: it exists.
    grep -qE -- "\b$owner::~?$last\b" "$code" && return 0
    # Else a file that declares the scope declares the name.
    code_beside "$owner"
    declares "$last" < "$beside" && return 0
    fail "$1" "is declared nowhere beside its scope $scopes"
}

for document in "$@"; do
    # Each backticked text on its own line; fences and empty spans left out.
    grep -o '`[^`]*`' "$document" | sed 's/^`//; s/`$//' | sort -u > "$work/names"
    while IFS= read -r text; do
        case $text in
        '' | /* | ~* | *'<'* | *'>'*) ;;
        *::*) echo "$text" | grep -qE '^[A-Za-z_][A-Za-z0-9_]*(::(\{anon\}|~?[A-Za-z_][A-Za-z0-9_]*))+(\(.*\))?$' &&
            check_qualified "$text" ;;
        */*) check_path "$text" ;;
        .*) ;;
        *.h | *.cpp | *.inc | *.sh | *.cmake | *.md | *.txt | *.qrc | *.xml | *.in)
            case $text in *' '*) ;; *) check_file_name "$text" ;; esac ;;
        esac
    done < "$work/names"
done

[ "$failures" -eq 0 ] || {
    echo "$failures name(s) above are not in the tree: bring the document in line with the code"
    exit 1
}
