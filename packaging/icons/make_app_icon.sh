#!/bin/sh
# Redraws the desktop icon in every size into packaging/icons/hicolor/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$here" -B "$work" >/dev/null
make -C "$work" -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$work/draw_app_icon" "$here/hicolor"
