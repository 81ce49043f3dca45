#!/bin/sh
# Live code and kept code, told apart by the linker.
#
# The program is made once more (target quorvel_gc, built by the default
# build of the tests beside the program): unoptimized, each function in a
# section of its own, every object of ours linked, with --gc-sections. The linker drops each function that nothing reached from
# main calls and names it (--print-gc-sections); scripts/linker-output.sh
# keeps that list in <build>/src/quorvel.gc-sections.txt. Each dropped
# function written in our sources must carry one of two markers, in a
# comment at its declaration or at its definition:
#
#   kept-for-design   a name the design gives, kept although the program
#                     never calls it, or a helper that only such code calls
#   test-seam         a way in for the tests that the program never uses
#
# A marker on a comment line of its own marks every function declared or
# defined below it up to the next blank line; a marker at the end of a line
# marks what that line declares. A mark holds for a name in its class or
# namespace, so overloads share it. Functions defined in a header (inline)
# are emitted only where they are used: the linker never sees them unused,
# so their markers are kept by hand (grep -rn test-seam src).
#
# Usage:
#   kept-code.sh check <linker output> <source root>
#       fails on every dropped function of ours without a marker, and when
#       the map's list (docs/architecture.md) differs from `list`
#   kept-code.sh list <linker output> <source root>
#       prints the map's list: the dropped functions by marker
#   kept-code.sh update <linker output> <source root>
#       writes that list into the map, between its kept-code list comments
# Again after a change (the ctest build.keptCode does the check):
#   cmake --build build --target quorvel_gc &&
#       sh scripts/kept-code.sh check build/src/quorvel.gc-sections.txt .
set -eu
LC_ALL=C
export LC_ALL

usage() {
    echo "usage: $0 check|list|update <linker output> <source root>" >&2
    exit 2
}
[ $# -eq 3 ] || usage
mode=$1
gc=$2
root=$3
[ -r "$gc" ] || {
    echo "$gc: no linker output; build the target quorvel_gc first" >&2
    exit 2
}
newer=$(find "$root/src" -newer "$gc" \( -name '*.h' -o -name '*.cpp' \) | head -n 3)
if [ -n "$newer" ]; then
    echo "$gc is older than sources it was linked from ($(echo $newer)...);" >&2
    echo "build the target quorvel_gc again (cmake --build <build> --target quorvel_gc)" >&2
    exit 2
fi
map=$root/docs/architecture.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1. The dropped functions written in our sources, by mangled name. A
# function defined inline (in a header, or made by the compiler) or a
# template's instance is left out: it is emitted only where something uses
# it, and the program may hold it inlined elsewhere.
# GNU ld:  removing unused section '.text._Z...' in file 'src/CMakeFiles/quorvel_gui.dir/ui/X.cpp.o'
# lld:     removing unused section src/CMakeFiles/quorvel_gui.dir/ui/X.cpp.o:(.text._Z...)
folder=$(sed -n '1s/^link folder: //p' "$gc")
sed -n -e "s/.*removing unused section '\([^']*\)' in file '\([^']*\)'.*/\1 \2/p" \
    -e 's/.*removing unused section \(.*\):(\([^)]*\)).*/\2 \1/p' "$gc" |
    grep -E ' (.*/)?quorvel_gc\.dir/.*\.o$' |
    sed -n 's/^\.text\.\(unlikely\.\|hot\.\|startup\.\)\{0,1\}\(_Z[^ ]*\) /\2 /p' |
    sed 's/\.cold / /' | sort -u >"$work/sections"
# An unoptimized link of the program always drops functions of ours (the
# kept ones): none found means the linker's output was not understood.
[ -s "$work/sections" ] || {
    echo "$gc: no dropped function of ours found in it; the linker's output was not understood" >&2
    exit 2
}
cut -d ' ' -f 2 "$work/sections" | sort -u >"$work/objects"
# The functions each object defines, read by one nm for all of them (each
# line led by the object's path, "path:value type name").
set --
while read -r object; do
    case $object in /*) path=$object ;; *) path=$folder/$object ;; esac
    set -- "$@" "$path"
    printf '%s\t%s\n' "$path" "$object" >>"$work/paths"
done <"$work/objects"
nm -A --defined-only "$@" >"$work/nm" || {
    echo "the symbols of the objects named above cannot be read; build the target quorvel_gc again" >&2
    exit 2
}
awk -v paths="$work/paths" '
BEGIN { while ((getline line < paths) > 0) { i = index(line, "\t"); object[substr(line, 1, i - 1)] = substr(line, i + 1) } }
match($0, /:[0-9a-fA-F]+ [A-Za-z] [^ ]+$/) && ($(NF - 1) == "T" || $(NF - 1) == "t") {
    print $NF " " object[substr($0, 1, RSTART - 1)]
}' "$work/nm" | sort -u >"$work/written"
comm -12 "$work/sections" "$work/written" | cut -d ' ' -f 1 | sort -u >"$work/mangled"

# 2. Each one demangled, then reduced to the function it belongs to
# ("scope::name"): a lambda belongs to the function around it, template
# arguments and parameters go. Only ours stay (not std, Qt or the compiler's).
c++filt <"$work/mangled" | awk '
function strip_templates(s,   t) {
    gsub(/operator<</, "operator@shl", s); gsub(/operator>>/, "operator@shr", s)
    gsub(/operator<=>/, "operator@cmp", s); gsub(/operator<=/, "operator@le", s)
    gsub(/operator>=/, "operator@ge", s); gsub(/operator->/, "operator@arrow", s)
    gsub(/operator</, "operator@lt", s); gsub(/operator>/, "operator@gt", s)
    do { t = s; gsub(/<[^<>]*>/, "", s) } while (s != t)
    return s
}
function name_before_params(s,   i, depth, c) {
    # s ends with a parameter list, perhaps followed by qualifiers: drop them,
    # then the name is the run of name characters before them.
    sub(/( const| volatile| &| &&| noexcept)*$/, "", s)
    depth = 0
    for (i = length(s); i > 0; i--) {
        c = substr(s, i, 1)
        if (c == ")") depth++
        else if (c == "(") { depth--; if (depth == 0) break }
    }
    s = substr(s, 1, i - 1)
    match(s, /[A-Za-z0-9_:~@{}]+$/)
    return substr(s, RSTART, RLENGTH)
}
{
    d = $0
    gsub(/\(anonymous namespace\)/, "{anon}", d)
    gsub(/\[abi:[^]]*\]/, "", d)
    # A lambda, or a type inside a function: the function around it.
    if (match(d, /::\{(lambda|unnamed type)/)) {
        d = substr(d, 1, RSTART - 1)
        d = strip_templates(d)
        # what stands before the function may be the start of a template
        # argument list that was cut: keep the end only
        q = name_before_params(d)
    } else {
        q = name_before_params(strip_templates(d))
    }
    if (q == "") next
    n = split(q, part, "::")
    if (part[1] ~ /^(std|__gnu_cxx|__cxxabiv1|[qQ].*)$/) next
    if (part[1] == "" ) next
    scope = n > 1 ? part[n - 1] : ""
    print scope "::" part[n] "\t" q
}' | sort -u >"$work/dropped"

# 3. The marked functions of the sources, as "scope::name marker file".
# One awk reads them all, each file from its first line with no scope and
# no marker.
find "$root/src" -name '*.h' -o -name '*.cpp' | sort >"$work/sources"
awk -v root="$root" -v sources="$work/sources" '
    BEGIN { while ((getline f < sources) > 0) ARGV[ARGC++] = f; if (ARGC == 1) exit }
    FNR == 1 {
        file = index(FILENAME, root "/") == 1 ? substr(FILENAME, length(root) + 2) : FILENAME
        depth = 0; reach = 0; marker = ""; split("", kind)
    }
    function code(s) { sub(/\/\/.*/, "", s); gsub(/"([^"\\]|\\.)*"/, "\"\"", s); return s }
    {
        line = $0
        c = code(line)
        own = 0
        if (line ~ /^[ \t]*\/\//) {
            if (line ~ /kept-for-design/) { marker = "kept-for-design"; reach = 1 }
            else if (line ~ /test-seam/) { marker = "test-seam"; reach = 1 }
        } else if (line ~ /\/\/.*kept-for-design/) own = "kept-for-design"
        else if (line ~ /\/\/.*test-seam/) own = "test-seam"
        if (line ~ /^[ \t]*$/) reach = 0
        m = own ? own : (reach ? marker : "")
        # the scope this line stands in: the innermost class or namespace
        scope = ""
        for (i = depth; i > 0; i--) if (kind[i] != "") { scope = kind[i]; break }
        if (m != "" && line !~ /^[ \t]*\/\//) {
            s = c
            while (match(s, /[A-Za-z_~][A-Za-z0-9_:~]*[ \t]*\(/)) {
                nm = substr(s, RSTART, RLENGTH)
                s = substr(s, RSTART + RLENGTH)
                sub(/[ \t]*\($/, "", nm)
                if (nm ~ /^(if|for|while|switch|return|sizeof|alignof|decltype|noexcept|static_assert|explicit|operator)$/) continue
                k = split(nm, p, "::")
                sc = k > 1 ? p[k - 1] : scope
                print sc "::" p[k] "\t" m "\t" file
            }
        }
        # braces: a class, struct or namespace opened on this line names the scope
        opener = ""
        if (match(c, /(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[^;]*\{/)) {
            o = substr(c, RSTART, RLENGTH); sub(/^(class|struct)[ \t]+/, "", o); sub(/[^A-Za-z0-9_].*/, "", o); opener = o
        } else if (match(c, /namespace[ \t]*[A-Za-z0-9_:]*[ \t]*\{/)) {
            o = substr(c, RSTART, RLENGTH); sub(/^namespace[ \t]*/, "", o); sub(/[ \t]*\{$/, "", o)
            if (o == "") opener = "{anon}"; else { k = split(o, p, "::"); opener = p[k] }
        }
        first = 1
        for (i = 1; i <= length(c); i++) {
            ch = substr(c, i, 1)
            if (ch == "{") { depth++; kind[depth] = first ? opener : ""; first = 0 }
            else if (ch == "}") { if (depth > 0) depth-- }
        }
    }' | sort -u >"$work/marked"

# 4. Each dropped function with its marker (the first found), or none.
awk -F '\t' 'NR == FNR { if (!($1 in m)) { m[$1] = $2; at[$1] = $3 } next }
    { print $2 "\t" (($1 in m) ? m[$1] "\t" at[$1] : "-\t-") }' "$work/marked" "$work/dropped" |
    sort -u >"$work/judged"

list() {
    for marker in kept-for-design test-seam; do
        echo "Marked \`$marker\`:"
        echo
        echo "| function | marked in |"
        echo "|---|---|"
        awk -F '\t' -v m="$marker" '$2 == m { print $3 "\t" $1 }' "$work/judged" | sort |
            awk -F '\t' '{ print "| `" $2 "` | `" $1 "` |" }'
        [ $marker = test-seam ] || echo
    done
}

case $mode in
list)
    list
    ;;
update)
    grep -q '<!-- kept-code list: begin -->' "$map" && grep -q '<!-- kept-code list: end -->' "$map" || {
        echo "$map: the kept-code list's begin and end comments are missing" >&2
        exit 2
    }
    list >"$work/list"
    awk -v list="$work/list" '
        /<!-- kept-code list: end -->/ { skip = 0 }
        !skip { print }
        /<!-- kept-code list: begin -->/ { while ((getline line < list) > 0) print line; skip = 1 }
    ' "$map" >"$work/map.new"
    cat "$work/map.new" >"$map"
    echo "$map: the kept-code list written"
    ;;
check)
    status=0
    if awk -F '\t' '$2 == "-" { found = 1 } END { exit !found }' "$work/judged"; then
        echo "These functions of ours are never reached from main (the linker drops them) and carry no marker:"
        awk -F '\t' '$2 == "-" { print "  " $1 }' "$work/judged"
        cat <<'EOF'
For each: remove it if nothing needs it; if the program should call it, find
why it does not; if it is a name the design gives, or a helper that only such
code calls, mark its declaration "// kept-for-design: <why>"; if only the
tests use it, move it to tests/support or mark it "// test-seam". A marker on
a comment line of its own marks every function below it up to the next blank
line; at the end of a line it marks that line's declaration. Then build quorvel_gc again and bring the map's list up to date:
  sh scripts/kept-code.sh update <build>/src/quorvel.gc-sections.txt .
EOF
        status=1
    fi
    list >"$work/list"
    : >"$work/documented"
    [ ! -r "$map" ] || sed -n '/<!-- kept-code list: begin -->/,/<!-- kept-code list: end -->/p' "$map" |
        sed '1d;$d' >"$work/documented"
    if ! cmp -s "$work/list" "$work/documented"; then
        echo "The list in $map (between the kept-code list comments) is not the linker's; the difference (- map, + linker):"
        diff "$work/documented" "$work/list" | sed -n 's/^</  -/p; s/^>/  +/p'
        cat <<EOF
Write the linker's list into the map:
  sh scripts/kept-code.sh update $gc $root
A line that went means a function now reached from main: take its marker away.
EOF
        status=1
    fi
    [ $status -eq 0 ] && echo "Every function of ours that the program never reaches carries a marker, and the map lists them."
    exit $status
    ;;
*) usage ;;
esac
