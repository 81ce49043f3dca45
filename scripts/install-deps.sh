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
# The sanitizer and fuzzer runtime is the one of the clang installed:
# libclang-rt-<major>-dev (before Debian 12 a part of
# libclang-common-<major>-dev).
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev \
libbenchmark-dev qt6-base-dev clang fonts-liberation \
shared-mime-info desktop-file-utils libxcb1-dev"
TEST_PACKAGES="polyphone e2fsprogs xvfb xauth xdotool openbox icewm x11-utils x11-apps clang-format xdg-utils libfile-mimeinfo-perl acl llvm \
at-spi2-core python3-pyatspi dbus-daemon"
for arg in "$@"; do
    case "$arg" in
        --tests) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
        *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
    esac
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
updated=""

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

update_once() {
    [ -n "$updated" ] && return 0
    $SUDO apt-get update -qq
    updated=yes
}

# Installs those of the packages named that are missing.
install_missing() {
    missing=""
    for p in "$@"; do
        installed "$p" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    update_once
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
}

# The package of the installed clang's sanitizer and fuzzer runtime.
clang_runtime() {
    major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
    [ -n "$major" ] || {
        echo "cannot tell the version of clang from: $(clang --version | head -n 1)" >&2
        exit 1
    }
    for p in "libclang-rt-$major-dev" "libclang-common-$major-dev"; do
        if installed "$p" || apt-cache show "$p" >/dev/null 2>&1; then
            echo "$p"
            return 0
        fi
    done
    echo "libclang-rt-$major-dev"
}

# shellcheck disable=SC2086
install_missing $PACKAGES
runtime=$(clang_runtime)
# A lookup before the first update of the package lists may find nothing.
if ! installed "$runtime" && [ -z "$updated" ]; then
    update_once
    runtime=$(clang_runtime)
fi
install_missing "$runtime"
