#!/bin/sh
# Installs the Debian packages the build needs (only those missing), then
# configures build/ and builds with two jobs. Shared by run.sh and test.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install_missing.sh" cmake make g++ qt6-base-dev libgtest-dev fonts-dejavu-core

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2
