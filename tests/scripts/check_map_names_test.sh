#!/bin/sh
# The map's name check over a small tree: the names it has pass, and each
# name it lost (renamed, moved, or left only in a comment) is reported.
# Usage: check_map_names_test.sh <check_map_names.sh>
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

mkdir -p "$tree/src/ui/main_window" "$tree/tests" "$tree/docs"
cat > "$tree/src/ui/Guard.h" <<'EOF'
namespace ui {
// kept for the log: Window1::oldName
template <class F>
bool guarded(const char* where, F&& f);
enum class HookAnswer { Continue, Stop };
}  // namespace ui
EOF
cat > "$tree/src/ui/main_window/Window1.cpp" <<'EOF'
namespace ui {
class Window1 {
public:
    static Window1* shared();
    int passes = 0;
};
}  // namespace ui
EOF

# Whether the check, given `text` as the map, passes (`pass`) or names
# `text` as missing (`fail`).
expect() {
    printf 'The map: %s\n' "$2" > "$tree/docs/map.md"
    if out=$(sh "$check" "$tree" docs/map.md 2>&1); then got=pass; else got=fail; fi
    [ "$got" = "$1" ] || {
        echo "FAIL: $2: the check answered $got, expected $1"
        echo "$out"
        failures=$((failures + 1))
        return 0
    }
    [ "$got" = pass ] || echo "$out" | grep -qF "$2" || {
        echo "FAIL: $2 failed without being named: $out"
        failures=$((failures + 1))
    }
}

expect pass '`src/ui/Guard.h` `ui/main_window/` `ui/Guard` `Window1.cpp` `docs/map.md`'
expect pass '`ui::guarded` `ui::Window1::shared()` `Window1::passes` `HookAnswer::Stop` `ui::{anon}::guarded`'
expect pass '`std::vector<int>` `QFile::decodeName` `Qt::WA_X` `/proc/self/fd` `~/.local` `<build>/x.txt` `.exs`'
expect fail '`src/ui/Gone.h`'
expect fail '`ui/main_window/Gone.cpp`'
expect fail '`Gone.cpp`'
expect fail '`ui::unguarded`'
expect fail '`Window1::oldName`'
expect fail '`HookAnswer::Halt`'
expect fail '`nowhere::guarded`'

[ "$failures" -eq 0 ] || exit 1
echo "map name check: all cases behave"
