#!/bin/sh
# Builds the benchmarks (Release, in build-bench/) and runs them all; each
# prints its figures next to its floor. Takes about eight minutes: two of them
# the journal's benchmark, which records for twice the CPU span, and three
# the recorder's CPU with and without publishing, three rounds of the CPU span.
# Usage: ./bench.sh [SECONDS]   (the CPU span, 60 by default)
set -eu
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build-bench"
seconds=${1:-60}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target file_write_bench journal_bench scan_bench trend_bench program_bench mqtt_bench plant_bench page_bench >/dev/null

echo "== machine"
echo "$(uname -srm); $(nproc) cores; $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "$(awk '/MemTotal/ {printf "%.1f GB memory", $2 / 1048576}' /proc/meminfo);" \
     "data directory on $(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 {print $2}')"
echo
echo "== writing a full data file"
"$build/bench/file_write_bench"
echo
echo "== the journal of a run at 0.1 s"
"$build/bench/journal_bench" "$seconds"
echo
echo "== receive scan"
runtime=$(mktemp -d)
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$build/bench/scan_bench"
echo
echo "== the trend view with 24 hours of readings"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$build/bench/trend_bench"
rmdir "$runtime"
echo
echo "== the program next to a bare Qt program"
"$build/bench/program_bench" --seconds "$seconds"
echo
echo "== publishing to a broker, and the collector"
"$build/bench/mqtt_bench" --seconds "$seconds" --rounds 3
echo
echo "== a plant's collectors: PostgreSQL and a share group"
"$build/bench/plant_bench"
echo
echo "== the line's page: a million captures, 30 stations, 20 open pages"
"$build/bench/page_bench"
