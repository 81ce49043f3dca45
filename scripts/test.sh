#!/bin/sh
# Installs what is missing, builds everything and runs the whole test suite.
# QUORVEL_WERROR=ON in the environment turns compiler warnings into errors
# (CI sets it).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR="${QUORVEL_WERROR:-OFF}"
cmake --build build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
