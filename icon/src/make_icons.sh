#!/bin/sh
# Redraws every image of the window into icon/, and the program's desktop
# icon into packaging/icons/hicolor/, from draw_icons.cpp.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$here" -B "$work" >/dev/null
make -C "$work" -j2 >/dev/null
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$work/draw_icons" "$here/.." "$here/../../packaging/icons/hicolor"
