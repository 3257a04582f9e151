#!/bin/sh
# Renders the window into docs/window.png: talking to the simulated meter when
# the build has it, else to a bare pseudo-terminal.
# Usage: docs/src/make_screenshot.sh [BUILD_DIR]   (after ./test.sh or a build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'kill "${simulator_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cmake -S "$root/docs/src" -B "$work/tool" -DVX_BUILD="$build" -DVX_ROOT="$root" >/dev/null
make -C "$work/tool" -j2 >/dev/null

unset VX350_PORT
seconds=0.2
if [ -x "$build/vx350-sim" ]; then
    # Past the meter's loading phase, with a reading on show.
    "$build/vx350-sim" --link "$work/meter" --log "$work/commands.log" --value 3.5 &
    simulator_pid=$!
    tries=0
    while [ ! -e "$work/meter" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || { echo "the simulated meter did not start" >&2; exit 1; }
        sleep 0.1
    done
    VX350_PORT="$work/meter"
    export VX350_PORT
    seconds=1.5
fi
cd "$root"
QT_QPA_PLATFORM=offscreen "$work/tool/window_shot" "$root/docs/window.png" "$work/data" "$seconds"
