#!/bin/sh
# Installs the Debian packages that building Quorvel needs, only those that
# are missing; uses sudo only when not running as root.
# With --tests it also installs what only the test suite needs (an SFZ
# player to load exported files, an X server with real input, a window
# manager and the tools that look at its windows and read their pixels, the
# desktop's file-type tools, the formatter, the tools that make a file
# system image and read ACLs, the symbolizer that names a fuzzer's stack,
# the accessibility bus with its python bindings and a session bus of its
# own, as a screen reader finds the program); users of the application do
# not need them.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev \
libbenchmark-dev qt6-base-dev clang libclang-rt-14-dev fonts-liberation \
shared-mime-info desktop-file-utils libxcb1-dev"
TEST_PACKAGES="polyphone e2fsprogs xvfb xauth xdotool openbox x11-utils x11-apps clang-format xdg-utils libfile-mimeinfo-perl acl llvm \
at-spi2-core python3-pyatspi dbus-daemon"
for arg in "$@"; do
    case "$arg" in
        --tests) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
        *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
    esac
done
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
