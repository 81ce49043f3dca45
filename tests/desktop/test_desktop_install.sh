#!/bin/sh
# Installs into a temporary prefix and asks, as a desktop outside any desktop
# session asks (xdg-mime, which uses `mimetype`), what an instrument and an
# Elixir script are and which program opens instruments; validates the
# installed desktop entry and icons.
# Usage: test_desktop_install.sh <cmake> <build dir> <source dir> <write_instrument>
set -eu
cmake=$1 build=$2 source=$3 writer=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# xdg-mime splits its data folders at blanks: this prefix has none.
prefix=$work/prefix
# A desktop session of no kind: nothing but the installed folders and the
# system's own.
mkdir "$work/config-home" "$work/config-dirs" "$work/files"
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share"
export XDG_CONFIG_HOME="$work/config-home" XDG_CONFIG_DIRS="$work/config-dirs"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION XDG_SESSION_DESKTOP KDE_FULL_SESSION \
    GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

# What the README asks a user to do.
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"

files=$work/files
"$writer" "$files/Little Piano.exs" little
"$writer" "$files/Big Piano.exs" big
"$writer" "$files/LITTLE.EXS" little
"$writer" "$files/BIG.EXS" big
printf 'IO.puts "hi"\n' > "$files/script.exs"

expect_type() {
    got=$(xdg-mime query filetype "$files/$1" 2>&1) || true
    [ "$got" = "$2" ] || fail "xdg-mime query filetype '$1': '$got', expected '$2'"
}
expect_type "Little Piano.exs" application/x-exs24-instrument
expect_type "Big Piano.exs" application/x-exs24-instrument
expect_type "LITTLE.EXS" application/x-exs24-instrument
expect_type "BIG.EXS" application/x-exs24-instrument
expect_type "script.exs" text/x-elixir

got=$(xdg-mime query default application/x-exs24-instrument 2>&1) || true
[ "$got" = quorvel.desktop ] || fail "xdg-mime query default: '$got', expected 'quorvel.desktop'"

entry=$prefix/share/applications/quorvel.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
grep -qx "Exec=$prefix/bin/quorvel %F" "$entry" || fail "Exec line: $(grep '^Exec=' "$entry")"
[ -x "$prefix/bin/quorvel" ] || fail "no program at $prefix/bin/quorvel"
grep -qx "Icon=quorvel" "$entry" || fail "no Icon=quorvel"

for icon in apps/quorvel.png mimetypes/application-x-exs24-instrument.png; do
    cmp -s "$prefix/share/icons/hicolor/64x64/$icon" "$source/resources/quorvel_64_64.png" ||
        fail "installed icon $icon differs from resources/quorvel_64_64.png"
done

# What the README asks a user to do to uninstall: its list names every file
# that the install wrote, and once they are removed the desktop knows
# neither the instrument type nor the program.
sed -n "s|^$prefix/||p" "$build/install_manifest.txt" > "$work/installed"
[ -s "$work/installed" ] || fail "install_manifest.txt names no file below $prefix"
while IFS= read -r file || [ -n "$file" ]; do  # the list ends without a line break
    grep -qF "~/.local/$file" "$source/README.md" || fail "the README's uninstall list lacks ~/.local/$file"
    rm -f "$prefix/$file"
done < "$work/installed"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
expect_type "Little Piano.exs" text/x-elixir
got=$(xdg-mime query default application/x-exs24-instrument 2>&1) || true
[ -z "$got" ] || fail "xdg-mime query default after the uninstall: '$got', expected none"

# A prefix with blanks and characters the Exec line must escape.
odd='odd prefix $HOME "q" 100%'
"$cmake" --install "$build" --prefix "$work/$odd" >/dev/null
entry="$work/$odd/share/applications/quorvel.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate on the entry of an odd prefix"
expected=$(printf '%s' "$work/$odd/bin/quorvel" | sed -e 's/[\\"`$]/\\\\&/g' -e 's/%/%%/g')
grep -qxF "Exec=\"$expected\" %F" "$entry" || fail "Exec line with an odd prefix: $(grep '^Exec=' "$entry")"

[ "$failures" -eq 0 ] || exit 1
echo "desktop install: all checks passed"
