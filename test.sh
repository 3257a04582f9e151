#!/bin/sh
# Sets up what is missing, builds, and runs every test; non-zero on any failure.
set -eu
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j2
