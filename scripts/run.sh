#!/bin/sh
# Installs what is missing, builds the application and starts it; a file
# given as argument becomes the current instrument.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target quorvel
exec ./build/src/quorvel "$@"
