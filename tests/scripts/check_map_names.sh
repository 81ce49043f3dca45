#!/bin/sh
# Checks that every name a document gives in backticks still exists in the
# tree, so a rename or a move cannot leave the document behind. Each kind of
# name is looked for where it lives:
#  - paths: `src/...`, `tests/...`, `bench/...` and the other top folders,
#    paths inside src/ named from their room (`platform/Failure.h`,
#    `ui/main_window/`), a path without its ending (`platform/FileCopy`:
#    a .h or .cpp of that name), and bare file names with our endings
#    (`Window1Export.cpp`): on disk;
#  - qualified names (`ui::guarded`, `Window1::shared()`,
#    `model::{anon}::stemOf`): every scope before the last name is a
#    declared namespace, class, struct or enum, and the last name stands in
#    a file that declares its scope, or is defined as `Scope::name`; in the
#    code of src/ when src/ declares the scope (a test that still spells an
#    old name does not keep it alive), else in the code of the tests, the
#    benchmarks, the fuzz targets and the tools (`exstest::ExsBuilder`);
#  - bare names (`WalkChunks`, `EditField1`, `O_PATH | O_NOFOLLOW`,
#    `EingabeMoeglich(false)`): each word in the code of src/ (comments left
#    out), or, for the build's own names (targets, options, variables:
#    `quorvel_core`, `QUORVEL_WERROR`, `-DQUORVEL_WERROR=ON`), in the CMake
#    files and the build's scripts;
#  - test names (`rooms.oneway`, `ui.WorkQueue.*`, `EngineSuite.Case`): a
#    ctest added by that name, or a test prefix with a GoogleTest suite (and
#    case) of the tests' code;
#  - marker words (`kept-for-design`): anywhere in the tree's files.
# Names of std, Qt, the C library and the system are not ours and are passed
# over where they have a shape of their own (`std::`, `QFile`, `qWarning`);
# the few others that our code need not spell are listed below (`foreign`).
# So is what only looks like a path or a name (`/proc`, `~/.ssh`,
# `<build>/...`, `.exs`, `cp -r`, `-Werror`).
# Usage: check_map_names.sh <tree> <document>...
set -eu
tree=$1
shift
cd "$tree"

tops="src tests bench scripts docs resources fuzz tools cmake .ci"
rooms=$(cd src && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||')
failures=0

# Names the documents give that are not ours and that our code need not
# spell: the design's platform and its calls, the system's settings and
# files, keywords. One a line; add a name here only when it is not ours.
foreign="
FolderItem
Gestalt
NSUserDefaults
setTabbingMode:
register
fs.protected_symlinks
WM_TRANSIENT_FOR
_NET_WM_STATE_SKIP_TASKBAR
"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tab=$(printf '\t')

# Our code, read once: every line led by its file and a tab, comments left
# out; src/ apart from the rest (tests, benchmarks, fuzz targets, tools).
code_of() {
    roots=$(for d in "$@"; do if [ -d "$d" ]; then echo "$d"; fi; done)
    [ -n "$roots" ] || return 0
    find $roots -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
        xargs -0 awk '{ line = $0; sub(/\/\/.*/, "", line); print FILENAME "\t" line }'
}
code_of src > "$work/code.src"
code_of tests bench fuzz tools > "$work/code.other"
# Each corpus's words, one a line, for the bare names.
cut -f2- "$work/code.src" > "$work/lines.src"
cut -f2- "$work/code.other" > "$work/lines.other"
grep -oE '[A-Za-z_][A-Za-z0-9_]*' "$work/lines.src" | sort -u > "$work/words.src"
# The build: CMake files (comments left out) and the scripts that build.
find . -path ./build -prune -o -type f \( -name CMakeLists.txt -o -name '*.cmake' \) -print | sort |
    xargs sed 's/#.*//' > "$work/build.txt"
for f in .ci/run scripts/*.sh; do [ -f "$f" ] && cat "$f"; done >> "$work/build.txt"
grep -oE '[A-Za-z_][A-Za-z0-9_]*' "$work/build.txt" | sort -u > "$work/words.build"

fail() {
    echo "$document: \`$1\` $2"
    failures=$((failures + 1))
}

in_list() {
    for x in $2; do [ "$x" = "$1" ] && return 0; done
    return 1
}

is_foreign() {
    printf '%s\n' "$foreign" | grep -qxF -- "$1"
}

# A namespace, class, struct or enum of that name is declared in the code
# `$2`.
declared_seen=" "
declared() {
    case $declared_seen in *" $1.${2##*.} "*) return 0 ;; esac
    grep -qE "\b(namespace|class|struct|enum( class)?)[[:space:]]+([A-Za-z0-9_]+::)*$1\b" "$2" || return 1
    declared_seen="$declared_seen$1.${2##*.} "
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

# The code of the files of the corpus `$2` that declare the scope `$1`,
# gathered once per scope and corpus.
code_beside() {
    beside=$work/beside.$1.${2##*.}
    [ -e "$beside" ] && return 0
    grep -E "\b(namespace|class|struct|enum( class)?)[[:space:]]+([A-Za-z0-9_]+::)*$1\b" "$2" |
        cut -f1 | sort -u | sed "s/\$/$tab/" > "$work/files"
    grep -F -f "$work/files" "$2" | cut -f2- > "$beside"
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
    owner=${scopes##*::}
    # The program's names are looked for in src/ alone; the tests' own in
    # theirs.
    code=$work/code.src
    declared "$owner" "$code" || code=$work/code.other
    ln -sf "$work/lines.${code##*.}" "$code.lines"
    rest=$scopes
    while [ -n "$rest" ]; do
        scope=${rest%%::*}
        declared "$scope" "$code" || {
            fail "$1" "has a scope that is not declared: $scope"
            return 0
        }
        case $rest in *::*) rest=${rest#*::} ;; *) rest= ;; esac
    done
    # Code that names it with its scope compiles: it exists.
    grep -qE -- "\b$owner::~?$last\b" "$code.lines" && return 0
    # Else a file that declares the scope declares the name.
    code_beside "$owner" "$code"
    declares "$last" < "$beside" && return 0
    fail "$1" "is declared nowhere beside its scope $scopes"
}

# Each word of a bare name, gathered for one look at the end: in the code
# of src/, or among the build's names.
# `$2`, when given, holds the words of `$1` to look for.
check_words() {
    old_ifs=$IFS
    IFS='()|,= '
    for word in ${2-$1}; do
        [ -n "$word" ] && printf '%s\t%s\t%s\n' "$word" "$document" "$1" >> "$work/bare"
    done
    IFS=$old_ifs
}

# A test's name: a ctest added by that name (`rooms.oneway`,
# `ui.bindingAtCompileTime.*`), or a prefix the tests are discovered with
# and a suite and case of the tests' code (`ui.WorkQueue.*`), or, for tests
# discovered without a prefix, a suite and case. Any other dotted name is a
# text of our code (`system.posix_acl_access`).
check_dotted() {
    name=${1%.\*}
    grep -qE -- "NAME[[:space:]]+$(printf '%s' "$name" | sed 's/\./\\./g')([.[:space:])]|\\\$|$)" "$work/build.txt" &&
        return 0
    prefix=${name%%.*}
    rest=${name#*.}
    if ! grep -qF -- "TEST_PREFIX \"$prefix.\"" "$work/build.txt"; then
        rest=$name
        prefix=
    fi
    suite=${rest%%.*}
    case $rest in *.*) case_=${rest#*.} ;; *) case_= ;; esac
    if grep -qE -- "\bTEST(_F|_P)?\([[:space:]]*$suite[[:space:]]*,[[:space:]]*${case_:-[A-Za-z0-9_]+}[[:space:]]*\)" "$work/lines.other"; then
        return 0
    fi
    if [ -n "$prefix" ]; then
        fail "$1" "names no test (no suite $suite${case_:+ with the case $case_} in the tests' code)"
        return 0
    fi
    grep -qF -- "$1" "$work/lines.src" && return 0
    fail "$1" "names no test and is no text of the code of src/"
}

# A marker word: in a file of the tree other than the documents.
check_marker() {
    grep -rqF --exclude-dir=build -- "$1" $(echo " $tops " | sed 's/ docs / /') CMakeLists.txt 2>/dev/null ||
        fail "$1" "stands nowhere in the tree"
}

nl='
'
set -f  # a name's words are never file patterns
: > "$work/bare"
for document in "$@"; do
    # Each backticked text, a span broken over two lines included; fenced
    # blocks and empty spans left out.
    awk '/^```/ { fenced = !fenced; next } !fenced' "$document" | tr '\n' ' ' |
        grep -o '`[^`]*`' | sed 's/^`//; s/`$//' | sort -u > "$work/names"
    while IFS= read -r text; do
        case "$nl$foreign$nl" in *"$nl$text$nl"*) continue ;; esac
        case $text in
        '' | /* | ~* | *'<'* | *'>'* | '('* | '*'*) ;;
        *::*) echo "$text" | grep -qE '^[A-Za-z_][A-Za-z0-9_]*(::(\{anon\}|~?[A-Za-z_][A-Za-z0-9_]*))+(\(.*\))?$' &&
            check_qualified "$text" ;;
        */*) check_path "$text" ;;
        .*) ;;
        *.h | *.cpp | *.inc | *.sh | *.cmake | *.md | *.txt | *.qrc | *.xml | *.in)
            case $text in *' '*) ;; *) check_file_name "$text" ;; esac ;;
        -D[A-Z]*=*) name=${text#-D} && check_words "$text" "${name%%=*}" ;;
        -* | [0-9]*) ;;
        *' | '*) case $text in *[!A-Za-z0-9_' |']*) ;; *) check_words "$text" ;; esac ;;
        *)
            base=${text%=}
            case $base in
            *'('*')') case ${base#*(} in *[!A-Za-z0-9_,' )']*) ;; *) check_words "$base" ;; esac ;;
            *[!A-Za-z0-9_.*-]*) ;;
            *-*) case $base in *[!a-z0-9-]*) ;; *) check_marker "$base" ;; esac ;;
            *.\*) case ${base%.\*} in *'*'*) ;; *) check_dotted "$base" ;; esac ;;
            *'*'*) ;;
            *.*) check_dotted "$base" ;;
            *) check_words "$base" ;;
            esac
            ;;
        esac
    done < "$work/names"
done

# The bare names' words that neither src/ nor the build knows (names of Qt,
# `QFileDialog`, `qWarning`, passed over).
awk -F '\t' 'FILENAME == ARGV[1] || FILENAME == ARGV[2] { known[$0] = 1; next }
    !($1 in known) && $1 !~ /^(Q[A-Z][a-z]|q[A-Z])/ && !seen[$2 FS $3]++ { print }' \
    "$work/words.src" "$work/words.build" "$work/bare" > "$work/unknown"
while IFS="$tab" read -r word document text; do
    fail "$text" "is not in the code of src/ nor among the build's names ($word)"
done < "$work/unknown"

[ "$failures" -eq 0 ] || {
    echo "$failures name(s) above are not in the tree: bring the document in line with the code"
    echo "(a name that is not ours and that our code need not spell goes into the list 'foreign' of $0)"
    exit 1
}
