#!/bin/sh
# Runs a link command and keeps what the linker writes to its error output
# (its list of dropped sections) in a file, after a first line that names
# the folder the link ran in (the object paths are relative to it). Only the
# linker's other lines (errors) reach the build's output.
# Usage: linker-output.sh <file> <link command...>
set -u
out=$1
shift
echo "link folder: $(pwd)" >"$out.part"
"$@" 2>>"$out.part"
status=$?
grep -v -e "removing unused section" -e "^link folder: " "$out.part" >&2
mv "$out.part" "$out"
exit $status
