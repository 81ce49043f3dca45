#!/bin/sh
# The map's name check over a small tree: the names it has pass, and each
# name it lost (renamed, moved, or left only in a comment or a text) is
# reported, a bare name as well as a qualified one, a name of the program
# that only a test still spells, and a name of the tests or of the build.
# Usage: check_map_names_test.sh <check_map_names.sh>
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

mkdir -p "$tree/src/ui/main_window" "$tree/tests/support" "$tree/docs" "$tree/cases"
# The map that a case names as a path of the tree.
: > "$tree/docs/map.md"
cat > "$tree/src/ui/Guard.h" <<'EOF'
namespace ui {
// kept for the log: Window1::oldName, WalkChunks
template <class F>
bool guarded(const char* where, F&& f);
enum class HookAnswer { Continue, Stop };
// kept-for-design
void WalkTheChunks(bool listing = false);
inline int depth() { return guardDepth; }
// Texts are no code: a name only a text spells is gone. The character
// literal and the digit separators open no text.
inline const char* where() { return "NamedInText ui::Window1::titled"; }
inline const char* raw() { return R"x(RawText() ")x"; }
inline int quotes() { return '"' + 1'000'000 + quoteCount; }
inline const char* attribute() { return "system.acl_text"; }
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
# The tests: their own scope, a suite discovered with a prefix, and a test
# that still spells names the program no longer has, in a scope that it
# declares as src/ does.
cat > "$tree/tests/support/ExsWriter.h" <<'EOF'
namespace exstest {
struct ExsBuilder {
    int zones = 0;
};
}  // namespace exstest
EOF
cat > "$tree/tests/test_work.cpp" <<'EOF'
namespace ui { class Window1; }
TEST(WorkQueue, RunsInOrder) { EXPECT_EQ(ui::Window1::oldName(), WalkChunks()); }
EOF
cat > "$tree/tests/CMakeLists.txt" <<'EOF'
add_test(NAME rooms.oneway COMMAND sh check.sh)
gtest_discover_tests(work_queue_tests TEST_PREFIX "ui.")
EOF
cat > "$tree/CMakeLists.txt" <<'EOF'
option(QUORVEL_WERROR "warnings are errors" OFF)
add_library(quorvel_core STATIC x.cpp)
# quorvel_gone
EOF

# Each case is a map of its own: `expect pass|fail text` writes it. The
# check then reads all the maps that must pass in one run, which passes, and
# all the maps that must fail in another, which fails and names each map's
# name under that map.
cases=0
passing=
failing=
expect() {
    cases=$((cases + 1))
    printf 'The map: %s\n' "$2" > "$tree/docs/map$cases.md"
    printf '%s\n' "$2" > "$tree/cases/map$cases"
    if [ "$1" = pass ]; then passing="$passing docs/map$cases.md"; else failing="$failing docs/map$cases.md"; fi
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
# A use after a keyword (`return guardDepth;`) declares nothing.
expect fail '`ui::guardDepth`'
# Bare names: in the code of src/, comments left out, each word of a call.
expect pass '`guarded` `Window1` `passes` `HookAnswer` `Stop` `WalkTheChunks(false)` `WalkTheChunks()`'
expect fail '`WalkChunks`'
expect fail '`WalkTheChunks(true)`'
expect fail '`unguarded`'
# ... and a name that stands only in a text; a text is found as a text.
expect pass '`quoteCount` `ui::quotes` `system.acl_text`'
expect fail '`NamedInText`'
expect fail '`Window1::titled`'
expect fail '`RawText()`'
# A name of the program that only a test still spells is gone.
expect fail '`ui::Window1::oldName`'
# The tests' own names, in the tests.
expect pass '`exstest::ExsBuilder` `exstest::ExsBuilder::zones` `ui.WorkQueue.*` `ui.WorkQueue.RunsInOrder` `WorkQueue.RunsInOrder` `rooms.oneway`'
expect fail '`exstest::ExsWriter`'
expect fail '`exstest::ExsBuilder::groups`'
expect fail '`ui.WorkQueue.RunsOutOfOrder`'
expect fail '`ui.Queue.*`'
expect fail '`rooms.twoway`'
# The build's names, in its files; markers anywhere; what is not ours.
expect pass '`quorvel_core` `QUORVEL_WERROR` `-DQUORVEL_WERROR=ON` `kept-for-design` `Gestalt` `cp -r` `-Werror`'
expect fail '`quorvel_gone`'
expect fail '`-DQUORVEL_GONE=ON`'
expect fail '`kept-for-nobody`'

nl='
'
# The maps that must pass.
if ! out=$(sh "$check" "$tree" $passing 2>&1); then
    echo "FAIL: the check answered fail for maps that must pass:"
    echo "$out"
    failures=$((failures + 1))
fi
# The maps that must fail, each naming its own name.
if out=$(sh "$check" "$tree" $failing 2>&1); then
    echo "FAIL: the check answered pass for maps that must fail: $failing"
    failures=$((failures + 1))
fi
for map in $failing; do
    name=${map#docs/}
    read -r text < "$tree/cases/${name%.md}"
    case "$nl$out" in
    *"$nl$map: $text "*) ;;
    *)
        echo "FAIL: $text was not named as missing: $out"
        failures=$((failures + 1))
        ;;
    esac
done

[ "$failures" -eq 0 ] || exit 1
echo "map name check: all cases behave"
