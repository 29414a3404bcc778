#!/usr/bin/env bash
# The short fuzz run of the test command: every fuzz target for FUZZ_SECONDS (15 s) each,
# FUZZ_JOBS (2) side by side once all are built. The long runs are scripts/fuzz.sh TARGET SECONDS.
# Ends with "N passed, N failed", one per target; a build that fails counts as one failure.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-15}"
jobs="${FUZZ_JOBS:-2}"
fuzz_build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

if ! "$root/scripts/fuzz.sh" build; then
    echo "0 skipped"
    echo "0 passed, 1 failed"
    exit 1
fi

results="$fuzz_build/short-run"
rm -rf "$results"
mkdir -p "$results"
running=0
for t in $("$root/scripts/fuzz.sh" list); do
    (
        if FUZZ_SKIP_BUILD=1 "$root/scripts/fuzz.sh" "$t" "$seconds" >"$results/$t.out" 2>&1; then
            echo passed >"$results/$t.result"
        else
            echo failed >"$results/$t.result"
        fi
    ) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

passed=0
failed=0
for t in $("$root/scripts/fuzz.sh" list); do
    cat "$results/$t.out"
    if [ "$(cat "$results/$t.result" 2>/dev/null)" = passed ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "0 skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
