#!/bin/sh
# Installs the Debian packages that building and testing Quorvel needs,
# only those that are missing; uses sudo only when not running as root.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev \
libbenchmark-dev qt6-base-dev clang libclang-rt-14-dev fonts-liberation \
shared-mime-info desktop-file-utils"
[ "${QUORVEL_WITH_X:-0}" = 1 ] && PACKAGES="$PACKAGES xvfb xauth"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
