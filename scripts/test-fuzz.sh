#!/usr/bin/env bash
# The short fuzz run of the test command: every fuzz target for FUZZ_SECONDS (30 s) each.
# The long runs are scripts/fuzz.sh TARGET SECONDS. Ends with "N passed, N failed", one per target.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
passed=0
failed=0
for t in $("$root/scripts/fuzz.sh" list); do
    if "$root/scripts/fuzz.sh" "$t" "$seconds"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "0 skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
