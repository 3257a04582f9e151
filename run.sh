#!/bin/sh
# Sets up what is missing, builds, and runs the monitor: on the meter when one
# is plugged in or VX350_PORT names a port, else on the simulated meter.
# Quiet: one line per step; the build's output only when it fails.
set -eu
root=$(cd "$(dirname "$0")" && pwd)

# A display, or a Qt platform that needs none, given to Qt by its option or variable.
display_given() {
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
        return 0
    fi
    for arg in "$@"; do
        case "$arg" in -platform | --platform) return 0 ;; esac
    done
    return 1
}

if ! display_given "$@"; then
    echo "run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window cannot open." >&2
    echo "run.sh: to record without one: build/vx350-record --help, e.g. build/vx350-record --duration 1m" \
         "(made by cmake --build build --target vx350-record)" >&2
    exit 1
fi

VX_SCRIPT_NAME=run.sh "$root/scripts/build.sh" vx350-monitor vx350-sim

monitor="$root/build/vx350-monitor"
simulator="$root/build/vx350-sim"

# A tty whose USB device is the meter's bridge, 10C4:EA60.
meter_plugged_in() {
    for tty in /sys/class/tty/*/device; do
        [ -e "$tty" ] || continue
        dir=$(readlink -f "$tty")
        for _ in 1 2 3 4; do
            if [ -r "$dir/idVendor" ]; then
                [ "$(cat "$dir/idVendor")" = 10c4 ] && [ "$(cat "$dir/idProduct")" = ea60 ] && return 0
                break
            fi
            dir=$(dirname "$dir")
        done
    done
    return 1
}

if [ -z "${VX350_PORT:-}" ] && ! meter_plugged_in && [ -x "$simulator" ]; then
    work=$(mktemp -d)
    link="$work/meter"
    # Its lines go to a file: where it runs is said below, its errors if it fails.
    "$simulator" --link "$link" --log "$work/commands.log" >"$work/simulator.log" 2>&1 &
    simulator_pid=$!
    trap 'kill "$simulator_pid" 2>/dev/null || true; wait "$simulator_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
    trap 'exit 130' INT TERM HUP PIPE
    tries=0
    while [ ! -e "$link" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 50 ] || ! kill -0 "$simulator_pid" 2>/dev/null; then
            echo "run.sh: the simulated meter did not start:" >&2
            cat "$work/simulator.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "run.sh: no meter found; the simulated meter runs on $link, its commands logged in $work/commands.log"
    VX350_PORT="$link"
    export VX350_PORT
fi

echo "run.sh: starting the monitor..."
status=0
"$monitor" "$@" || status=$?
exit "$status"
