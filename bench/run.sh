#!/bin/sh
# Builds the benchmark programs and runs the driver (see bench/README.md):
#   bench/run.sh [--runs N] [--only dupes,million,large,walk,clean,junk,cli,window,page] [--quick] [--data DIR]
# The window and page figures need the page built (scripts/setup.sh does it once).
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${DW_BUILD_DIR:-$root/build}
# Asking how to run it should not first build nine programs.
case " $* " in
    *" --help "* | *" -h "*) exec python3 "$here/run.py" --help ;;
esac
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target dw_benchmarks dustwick-desktop-probe dustwick-web dustwick-cli
exec python3 "$here/run.py" --build "$build" "$@"
