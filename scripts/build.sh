#!/bin/sh
# Installs the Debian packages the build needs (only those missing), then
# configures build/ and builds with two jobs. Shared by run.sh and test.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

packages="cmake make g++ qt6-base-dev qt6-serialport-dev libgtest-dev fonts-dejavu-core"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        echo "These packages are missing:$missing" >&2
        echo "Install them as root (apt-get install$missing) and try again." >&2
        exit 1
    fi
    echo "Installing:$missing"
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086  # one word per package
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2
