#!/bin/sh
# The kept-code check over a small program linked as the build links
# quorvel_gc: a function that main never reaches fails the check unless a
# marker covers it (a comment line above it in its paragraph, or the end of
# its own line); a blank line ends a marker's reach; the map's list must be
# the one the script prints.
# Usage: check_kept_code_test.sh <kept-code.sh> <linker-output.sh> <c++ compiler>
set -u
check=$1
linker_output=$2
cxx=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

root=$work/root
objects=$work/build/quorvel_gc.dir
mkdir -p "$root/src" "$root/docs" "$objects"
cat >"$root/src/lib.h" <<'EOF'
namespace lib {
int live();
int unmarked();
// kept-for-design: names the design gives.
int kept();
int keptToo();

int afterBlank();

class Box {
public:
    int seam() const;  // test-seam
    int other() const;
};
}  // namespace lib
EOF
cat >"$root/src/lib.cpp" <<'EOF'
#include "lib.h"
namespace lib {
int live() { return 1; }
int unmarked() { return 2; }
int kept() { return 3; }
int keptToo() { return 4; }
int afterBlank() { return 5; }
int Box::seam() const { return 6; }
int Box::other() const { return 7; }
}  // namespace lib
EOF
printf '#include "lib.h"\nint main() { return lib::live(); }\n' >"$root/src/main.cpp"

(cd "$work/build" &&
    "$cxx" -O0 -ffunction-sections -c "$root/src/lib.cpp" -o quorvel_gc.dir/lib.cpp.o &&
    "$cxx" -O0 -ffunction-sections -c "$root/src/main.cpp" -o quorvel_gc.dir/main.cpp.o &&
    sh "$linker_output" "$work/gc.txt" "$cxx" -Wl,--gc-sections -Wl,--print-gc-sections \
        quorvel_gc.dir/main.cpp.o quorvel_gc.dir/lib.cpp.o -o program) || {
    echo "FAILED: the small program did not build"
    exit 1
}

# Unmarked functions are named, each once; marked and live ones are not.
if out=$(sh "$check" check "$work/gc.txt" "$root" 2>&1); then fail "passed with unmarked functions: $out"; fi
for name in lib::unmarked lib::afterBlank lib::Box::other; do
    printf '%s\n' "$out" | grep -qx "  $name" || fail "$name not named as unmarked: $out"
done
for name in lib::live lib::kept lib::keptToo lib::Box::seam; do
    printf '%s\n' "$out" | grep -qx "  $name" && fail "$name named as unmarked: $out"
done

# Marked everywhere: only the map's list is missing; the update writes it
# between its comments, and the rest of the map stays.
sed -i -e 's|^int unmarked();|int unmarked();  // kept-for-design|' \
    -e 's|^int afterBlank();|int afterBlank();  // kept-for-design|' \
    -e 's|int other() const;|int other() const;  // test-seam|' "$root/src/lib.h"
touch "$work/gc.txt"
if out=$(sh "$check" check "$work/gc.txt" "$root" 2>&1); then fail "passed without the map's list: $out"; fi
printf '%s\n' "$out" | grep -q "carry no marker" && fail "marked functions still unmarked: $out"
printf 'before\n<!-- kept-code list: begin -->\nold\n<!-- kept-code list: end -->\nafter\n' >"$root/docs/architecture.md"
sh "$check" update "$work/gc.txt" "$root" >/dev/null || fail "update failed"
out=$(sh "$check" check "$work/gc.txt" "$root" 2>&1) || fail "failed with every function marked and listed: $out"
for entry in '| `lib::kept` | `src/lib.h` |' '| `lib::Box::seam` | `src/lib.h` |' before after; do
    grep -qxF "$entry" "$root/docs/architecture.md" || fail "the map lacks $entry after the update"
done
grep -qx old "$root/docs/architecture.md" && fail "the update kept the old list"

# A listed function that the program now reaches fails the check.
sed -i 's/^| `lib::kept` |/&\n| `lib::live` | `src\/lib.h` |/' "$root/docs/architecture.md"
if out=$(sh "$check" check "$work/gc.txt" "$root" 2>&1); then fail "passed with a live function listed: $out"; fi
printf '%s\n' "$out" | grep -q "lib::live" || fail "the live function listed is not named: $out"

# Sources newer than the linker's list: build again first.
touch "$root/src/lib.h"
sleep 1 && touch "$root/src/lib.h"
if out=$(sh "$check" check "$work/gc.txt" "$root" 2>&1); then fail "passed on a stale linker list: $out"; fi
printf '%s\n' "$out" | grep -q "quorvel_gc again" || fail "a stale list without the advice to build: $out"

[ $failures -eq 0 ] && echo "kept-code check: all cases as expected"
exit $((failures > 0))
