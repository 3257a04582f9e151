#!/bin/sh
# Fuzzes one target, or every one, for SECONDS each (default 60) on a copy of
# its seed corpus, after building them with clang, ASan and UBSan in
# build-fuzz/. Prints the executions a second of each; non-zero on a finding,
# whose input is kept in build-fuzz/findings/ to replay with the target.
# Usage: scripts/fuzz.sh TARGET|all [SECONDS]
#   TARGET: scan, session, record_options, ... (a file tests/fuzz/TARGET_fuzzer.cpp)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ $# -ge 1 ] || { echo "usage: scripts/fuzz.sh TARGET|all [SECONDS]" >&2; exit 2; }
seconds=${2:-60}
if [ "$1" = all ]; then
    targets=$(cd tests/fuzz && ls ./*_fuzzer.cpp | sed 's|^\./||; s|_fuzzer\.cpp$||')
else
    [ -f "tests/fuzz/$1_fuzzer.cpp" ] || { echo "fuzz.sh: no target '$1' (tests/fuzz/$1_fuzzer.cpp)" >&2; exit 2; }
    targets=$1
fi

scripts/install_missing.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 $(for t in $targets; do printf -- '--target %s_fuzzer ' "$t"; done) >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for target in $targets; do
    # The fuzzer adds what it finds to its corpus: a copy keeps the repository's seeds as they are.
    mkdir "$work/$target"
    cp "tests/fuzz/corpus/$target"/* "$work/$target/"
    log="$work/$target.log"
    if "build-fuzz/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$work/$target-" "$work/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^#[0-9]*[[:space:]]*DONE.*exec\/s: \([0-9]*\).*/\1/p' "$log")
        echo "$target: $runs inputs in $seconds s ($rate a second), no finding"
    else
        tail -n 40 "$log"
        mkdir -p build-fuzz/findings
        for input in "$work/$target"-*; do
            if [ -e "$input" ]; then cp "$input" build-fuzz/findings/; fi
        done
        echo "$target: a finding; its input is in build-fuzz/findings/ (replay: build-fuzz/tests/fuzz/${target}_fuzzer FILE)" >&2
        failed=1
    fi
done
exit $failed
