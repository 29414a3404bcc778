#!/bin/sh
# A million files: generates bench/data/cache-million on first use (1,000,000 files, about 2 GB) and
# runs the junk scan (as the cache folder), the large-files scan and the duplicate search on it,
# each in a process of its own, printing the memory per file and the longest progress gap.
#   bench/million.sh [--runs N]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${DW_BUILD_DIR:-$root/build}
runs=1
[ "${1:-}" = "--runs" ] && runs=$2
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target dw_bench_generate dw_bench_million
data="$here/data/cache-million"
if [ ! -f "$data/.complete" ]; then
    rm -rf "$data"
    echo "generating $data (1,000,000 files)"
    "$build/bench/dw_bench_generate" cache-million "$data"
    touch "$data/.complete"
fi
i=0
while [ "$i" -lt "$runs" ]; do
    for scan in junk large dupes; do
        "$build/bench/dw_bench_million" "$scan" "$data"
    done
    i=$((i + 1))
done
