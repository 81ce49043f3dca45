#!/bin/sh
# Checks that every name a document gives in backticks still exists in the
# tree, so a rename or a move cannot leave the document behind. Each kind of
# name is looked for where it lives:
#  - paths: `src/...`, `tests/...`, `bench/...` and the other top folders,
#    paths inside src/ named from their room (`platform/Failure.h`,
#    `ui/main_window/`), a path without its ending (`platform/copy/FileCopy`:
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
#    `EingabeMoeglich(false)`): each word in the code of src/, or, for the
#    build's own names (targets, options, variables: `quorvel_core`,
#    `QUORVEL_WERROR`, `-DQUORVEL_WERROR=ON`), in the CMake files and the
#    build's scripts;
#  - test names (`rooms.oneway`, `ui.WorkQueue.*`, `EngineSuite.Case`): a
#    ctest added by that name, or a test prefix with a GoogleTest suite (and
#    case) of the tests' code;
#  - marker words (`kept-for-design`): anywhere in the tree's files.
# The code is read without its comments and without the texts of its string
# and character literals: a name that only a comment or a text spells is
# gone.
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
# spell, or spells only in a text: the design's platform and its calls, the
# system's settings and files, the SFZ format's opcodes, keywords. One a
# line; add a name here only when it is not ours.
foreign="
FolderItem
Gestalt
NSUserDefaults
setTabbingMode:
register
fs.protected_symlinks
WM_TRANSIENT_FOR
_NET_WM_STATE_SKIP_TASKBAR
XDG_RUNTIME_DIR
default_path
"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tab=$(printf '\t')

# Our code, read once: src/ apart from the rest (tests, benchmarks, fuzz
# targets, tools). In code.<corpus> every line led by its file and a tab,
# comments left out and the texts of its string and character literals too
# (their quotes stay): a name that only a text spells is not in the code.
# In texts.<corpus> the lines with their texts, comments left out, for the
# names that are texts of the code (`system.posix_acl_access`).
code_of() {
    corpus=$1
    shift
    : > "$work/texts.$corpus"
    roots=$(for d in "$@"; do if [ -d "$d" ]; then echo "$d"; fi; done)
    [ -n "$roots" ] || { : > "$work/code.$corpus"; return 0; }
    find $roots -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
        xargs -0 awk -v texts="$work/texts.$corpus" '
        # The end of a literal that opens at `i` of `s` (its closing quote),
        # or 0 when it runs past the line (a raw string: `rawEnd` is then the
        # text that closes it on a later line).
        function literalEnd(s, i,    q, n, j, word, open, closer) {
            q = substr(s, i, 1)
            word = substr(s, 1, i - 1)
            sub(/.*[^A-Za-z0-9_]/, "", word)
            if (q == "\"" && word ~ /^(u8|u|U|L)?R$/) {
                open = index(substr(s, i + 1), "(")
                if (!open) return 0
                closer = ")" substr(s, i + 1, open - 1) "\""
                j = index(substr(s, i + open + 1), closer)
                if (!j) { rawEnd = closer; return 0 }
                return i + open + j + length(closer) - 1
            }
            n = length(s)
            for (j = i + 1; j <= n; j++) {
                if (substr(s, j, 1) == "\\") j++
                else if (substr(s, j, 1) == q) return j
            }
            return 0
        }
        function code(s,    out, i, n, c, word, end) {
            if (rawEnd != "") {
                i = index(s, rawEnd)
                if (!i) return ""
                s = "\"" substr(s, i + length(rawEnd) - 1)
                rawEnd = ""
            }
            if (s !~ /["\047]/) { sub(/\/\/.*/, "", s); return s }
            out = ""
            n = length(s)
            for (i = 1; i <= n; i++) {
                c = substr(s, i, 1)
                if (c == "/" && substr(s, i + 1, 1) == "/") break
                if (c == "\047") {
                    # after a name or a number: a digit separator (1\047000)
                    word = substr(s, 1, i - 1)
                    sub(/.*[^A-Za-z0-9_]/, "", word)
                    if (word != "" && word !~ /^(u8|u|U|L)$/) { out = out c; continue }
                }
                if (c == "\"" || c == "\047") {
                    end = literalEnd(s, i)
                    if (!end) return out c
                    out = out c c
                    i = end
                    continue
                }
                out = out c
            }
            return out
        }
        FNR == 1 { rawEnd = "" }
        {
            print FILENAME "\t" code($0)
            line = $0
            sub(/\/\/.*/, "", line)
            print line >> texts
        }' > "$work/code.$corpus"
}
code_of src src
code_of other tests bench fuzz tools
# Each corpus's code lines; the words of src/, one a line, for the bare
# names.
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

# A bare file name, gathered for one look at the end against the names of
# the tree's files and folders; a name that is a pattern is looked for at
# once.
check_file_name() {
    case $1 in
    *[*?[\\]*) [ -n "$(find $tops -name "$1" -print -quit 2>/dev/null)" ] || fail "$1" "names no file of the tree" ;;
    *) printf '%s\t%s\n' "$document" "$1" >> "$work/file_names" ;;
    esac
}

# A qualified name, gathered for one look at the end (check_qualified_names).
check_qualified() {
    printf '%s\t%s\n' "$document" "$1" >> "$work/qualified"
}

# The qualified names gathered, each as "document, name, what is wrong" for
# those that fail, in one pass over the code:
#  - a scope is declared in a corpus when a line of it says `namespace`,
#    `class`, `struct` or `enum [class]` and then the scope, perhaps as a
#    later part of a qualified name (`class ui::Window1` declares `ui` and
#    `Window1`);
#  - the program's names are looked for in src/ alone; the tests' own (their
#    scope is not declared in src/) in theirs, every scope before the last
#    name declared there;
#  - code that names it with its scope (`Owner::name`, `Owner::~name`)
#    compiles: it exists;
#  - else a file that declares the scope declares the name: as a function,
#    field, variable or parameter after its type, as an enum value, or by one
#    of our macros (QUORVEL_DESIGN_NAME(FileName)).
# A word's edges are told as grep's \b does: a character of a name on one
# side only.
check_qualified_names() {
    [ -s "$work/qualified" ] || return 0
    awk -F "$tab" '
    function declared(x, c,    key, re, i, j, f) {
        key = c SUBSEP x
        if (key in isDeclared) return isDeclared[key]
        isDeclared[key] = 0
        filesOf[key] = ""
        re = "(^|[^A-Za-z0-9_])(namespace|class|struct|enum( class)?)[[:space:]]+([A-Za-z0-9_]+::)*" x "([^A-Za-z0-9_]|$)"
        for (j = 1; j <= keywordLines[c]; j++) {
            i = keywordLine[c, j]
            f = fileAt[c, i]
            if (index(textAt[c, i], x) && textAt[c, i] ~ re && !((key, f) in declaring)) {
                declaring[key, f] = 1
                filesOf[key] = filesOf[key] SUBSEP f
                isDeclared[key] = 1
            }
        }
        return isDeclared[key]
    }
    function namedWithScope(owner, last, c,    re, n, at, j) {
        re = "(^|[^A-Za-z0-9_])" owner "::~?" last "([^A-Za-z0-9_]|$)"
        n = split(scopedLines[c, owner], at, " ")
        for (j = 1; j <= n; j++)
            if (textAt[c, at[j]] ~ re) return 1
        return 0
    }
    function declaredBeside(name, owner, c,    n, f, i, j, line, skip, decl) {
        skip = "(^|[^A-Za-z0-9_])(return|throw|else|case|new|delete|goto|sizeof|using)[[:space:]]+[*&]*" name "([^A-Za-z0-9_]|$)"
        decl = "[A-Za-z0-9_>*&][[:space:]]+[*&]*" name "[[:space:]]*([][(;={:,]|$)" \
            "|(^|[^A-Za-z0-9_])enum[^A-Za-z0-9_](.*[^A-Za-z0-9_])?" name "([^A-Za-z0-9_]|$)" \
            "|^[[:space:]]*" name "[[:space:]]*(=[^=].*)?,?[[:space:]]*$" \
            "|QUORVEL_[A-Z_]+\\([[:space:]]*" name "[[:space:]]*[,)]"
        n = split(filesOf[c, owner], f, SUBSEP)
        for (j = 2; j <= n; j++)
            for (i = firstLine[c, f[j]]; i <= lastLine[c, f[j]]; i++) {
                line = textAt[c, i]
                if (index(line, name) && line !~ skip && line ~ decl) return 1
            }
        return 0
    }
    FILENAME == ARGV[1] || FILENAME == ARGV[2] {
        c = FILENAME == ARGV[1] ? "src" : "other"
        i = ++lines[c]
        fileAt[c, i] = $1
        textAt[c, i] = substr($0, length($1) + 2)
        if (!((c, $1) in firstLine)) firstLine[c, $1] = i
        lastLine[c, $1] = i
        # Where to look: the lines that may declare a scope, and for each
        # word before a "::" the lines that have it there.
        if (textAt[c, i] ~ /(namespace|class|struct|enum)/) keywordLine[c, ++keywordLines[c]] = i
        rest = textAt[c, i]
        while (match(rest, /[A-Za-z0-9_]+::/)) {
            word = substr(rest, RSTART, RLENGTH - 2)
            rest = substr(rest, RSTART + RLENGTH)
            if (lastScoped[c, word] != i) scopedLines[c, word] = scopedLines[c, word] " " i
            lastScoped[c, word] = i
        }
        next
    }
    {
        document = $1
        text = substr($0, length($1) + 2)
        if (text !~ /^[A-Za-z_][A-Za-z0-9_]*(::([{]anon[}]|~?[A-Za-z_][A-Za-z0-9_]*))+(\(.*\))?$/) next
        name = text
        sub(/\(.*/, "", name)
        gsub(/::[{]anon[}]/, "", name)
        k = split(name, part, "::")
        if (part[1] ~ /^(std|vector|Qt)$/ || part[1] ~ /^Q[A-Z]/) next
        last = part[k]
        if (k == 1) { scopes = name; k = 2 } else scopes = substr(name, 1, length(name) - length(last) - 2)
        owner = part[k - 1]
        c = declared(owner, "src") ? "src" : "other"
        bad = ""
        for (j = 1; j < k && bad == ""; j++)
            if (!declared(part[j], c)) bad = part[j]
        if (bad != "") print document FS text FS "has a scope that is not declared: " bad
        else if (!namedWithScope(owner, last, c) && !declaredBeside(last, owner, c))
            print document FS text FS "is declared nowhere beside its scope " scopes
    }' "$work/code.src" "$work/code.other" "$work/qualified" > "$work/unqualified"
    while IFS="$tab" read -r document text why; do
        fail "$text" "$why"
    done < "$work/unqualified"
}

# The bare file names gathered, against the names of the tree's files and
# folders.
check_file_names() {
    [ -s "$work/file_names" ] || return 0
    find $tops -print > "$work/paths" 2>/dev/null || :
    awk -F "$tab" 'FILENAME == ARGV[1] { sub(/.*\//, ""); have[$0] = 1; next }
        !($2 in have) { print }' "$work/paths" "$work/file_names" > "$work/unfound"
    while IFS="$tab" read -r document text; do
        fail "$text" "names no file of the tree"
    done < "$work/unfound"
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
    grep -qF -- "$1" "$work/texts.src" && return 0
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
        *::*) check_qualified "$text" ;;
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
check_qualified_names
check_file_names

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
