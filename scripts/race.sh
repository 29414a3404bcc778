#!/usr/bin/env bash
# The long link-swap race: ROUNDS (1,000) rounds in permanent mode, then in trash mode, against
# the real clean, and the same against the duplicate merge (hard links, shared blocks). scripts/test.sh plays 100 rounds of each through CTest. Prints the figures of
# each mode and exits non-zero if anything outside was deleted or moved.
#   scripts/race.sh [ROUNDS]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
rounds="${1:-1000}"
cmake --build "$build_dir" --target dustwick-link-swap-race dustwick-merge-swap-race >/dev/null || { echo "build failed"; exit 1; }
status=0
for mode in permanent trash; do
    "$build_dir/tests/race/dustwick-link-swap-race" --mode "$mode" --rounds "$rounds" || status=1
done
for method in hardLinks sharedBlocks; do
    "$build_dir/tests/race/dustwick-merge-swap-race" --method "$method" --rounds "$rounds" || status=1
done
exit $status
