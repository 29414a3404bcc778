#!/bin/sh
# Builds the benchmark programs and runs the driver: bench/run.sh [--runs N] [--only dupes,large,walk]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${DW_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target dw_bench_generate dw_bench_dupes dw_bench_large dw_bench_walk dw_bench_blake3
exec python3 "$here/run.py" --build "$build" "$@"
