#!/usr/bin/env bash
# The long crash-safe-save run: KILLS (1,000) settings-saving processes killed with SIGKILL at
# random moments, the file checked after each. scripts/test.sh plays 100 through CTest.
#   scripts/crash-saves.sh [KILLS]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
kills="${1:-1000}"
cmake --build "$build_dir" --target dustwick-settings-crash >/dev/null || { echo "build failed"; exit 1; }
exec "$build_dir/tests/crash/dustwick-settings-crash" --kills "$kills"
