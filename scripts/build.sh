#!/bin/sh
# Installs the Debian packages the build needs (only those missing), then
# configures build/ and builds with two jobs. Shared by run.sh and test.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# Qt Charts finds its package only beside Qt OpenGL's, which Debian ships apart.
"$root/scripts/install_missing.sh" cmake make g++ qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgtest-dev fonts-dejavu-core

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2
