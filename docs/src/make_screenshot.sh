#!/bin/sh
# Renders the window, connected to a pseudo-terminal, into docs/window.png.
# Usage: docs/src/make_screenshot.sh [BUILD_DIR]   (after ./test.sh or a build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root/docs/src" -B "$work" -DVX_BUILD="$build" -DVX_ROOT="$root" >/dev/null
make -C "$work" -j2 >/dev/null
cd "$root"
QT_QPA_PLATFORM=offscreen "$work/window_shot" "$root/docs/window.png" "$work/data"
