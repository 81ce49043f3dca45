#!/bin/sh
# Runs a link command and keeps what the linker writes to its error output
# in a file (its list of dropped sections); only its other lines (errors)
# reach the build's output.
# Usage: linker-output.sh <file> <link command...>
set -u
out=$1
shift
"$@" 2>"$out.part"
status=$?
grep -v "removing unused section" "$out.part" >&2
mv "$out.part" "$out"
exit $status
