#!/bin/sh
# Installs what is missing, builds the application and starts it; a file
# given as argument becomes the current instrument.
set -eu
here=$(pwd)
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target quorvel
# File arguments are taken from where the command was given.
for arg in "$@"; do
    case "$arg" in
        /*) set -- "$@" "$arg" ;;
        *) set -- "$@" "$here/$arg" ;;
    esac
    shift
done
exec ./build/src/quorvel "$@"
