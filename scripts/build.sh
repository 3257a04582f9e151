#!/bin/sh
# Installs the Debian packages the build needs (only those missing), then
# configures build/ and builds the given targets, or all of them, with two
# jobs. Quiet: the build log is kept in build/build.log and shown only when
# the build fails. Shared by run.sh and test.sh, whose name it speaks under.
# Usage: scripts/build.sh [TARGET...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
name=${VX_SCRIPT_NAME:-build.sh}
build="$root/build"
log="$build/build.log"

echo "$name: setting up build tools..."
# The Charts build files of Debian need the OpenGL development files too. The
# data files must keep their decimal point where the user's locale writes a
# comma, which a test checks under de_DE.UTF-8.
"$root/scripts/install_missing.sh" --locale de_DE.UTF-8 locales cmake make g++ qt6-base-dev qt6-charts-dev libqt6opengl6-dev libfontconfig-dev libgtest-dev fonts-dejavu-core \
    libpaho-mqtt-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev mosquitto mosquitto-clients openssl sqlite3 postgresql \
    libcpp-httplib-dev libjs-dygraphs libxlsxwriter-dev chromium chromium-driver

echo "$name: building ${*:-everything}..."
[ $# -eq 0 ] || set -- --target "$@"
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" && cmake --build "$build" -j2 "$@"; } >"$log" 2>&1; then
    echo "$name: the build failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
fi
