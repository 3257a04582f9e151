#!/bin/sh
# Renders the window in its main states into docs/screenshots/, from a
# finished build (./test.sh or a build by hand). Run by hand, not by the tests.
# Usage: docs/src/make_screenshots.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root/docs/src" -B "$work/tool" -DVX_BUILD="$build" -DVX_ROOT="$root" >/dev/null
make -C "$work/tool" -j2 >/dev/null
mkdir -p "$root/docs/screenshots"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$work/tool/window_states" "$root/docs/screenshots" "$root/icon"
