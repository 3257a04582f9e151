#!/bin/sh
# Sets up what is missing, builds, and runs every test; non-zero on any failure.
set -eu
root=$(cd "$(dirname "$0")" && pwd)
VX_SCRIPT_NAME=test.sh "$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j2
