#!/bin/sh
# Runs a link command and keeps what the linker writes to its error output
# (its list of dropped sections) in a file, after a first line that names
# the folder the link ran in (the object paths are relative to it). Only the
# linker's other lines (errors) reach the build's output. A link that fails
# leaves no file, so that no check reads a list of a link that did not end.
# Usage: linker-output.sh <file> <link command...>
set -u
out=$1
shift
rm -f "$out"
echo "link folder: $(pwd)" >"$out.part"
"$@" 2>>"$out.part"
status=$?
grep -v -e "removing unused section" -e "^link folder: " "$out.part" >&2
if [ $status -eq 0 ]; then mv "$out.part" "$out"; else rm -f "$out.part"; fi
exit $status
