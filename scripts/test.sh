#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the back end's (CTest), the
# page's (Vitest) and the end-to-end ones (scripts/test-*.sh). Ends with one line
# "N passed, N failed", with "N skipped" on the line above it. Nothing that went wrong may end
# as a pass: a test file that cannot load, an error outside any test, a runner's non-zero exit
# with nothing else failed, or a runner that reports no counts, each counts as one failure.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
export BUILD_DIR="$build_dir"

if ! "$root/scripts/setup.sh"; then
    echo "set-up or build failed"
    echo "0 skipped"
    echo "0 passed, 1 failed"
    exit 1
fi

passed=0
failed=0
skipped=0
add_counts() {
    passed=$((passed + $1))
    failed=$((failed + $2))
    skipped=$((skipped + ${3:-0}))
}

echo "== back end (ctest)"
ctest_log="$build_dir/ctest.log"
(cd "$build_dir" && ctest --output-on-failure -j2 --timeout 300) 2>&1 | tee "$ctest_log"
# "NN% tests passed, F tests failed out of T": T leaves disabled tests out and counts skipped
# ones as passed, so both are taken from the list of tests that did not run.
summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -1)
if [ -n "$summary" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    not_run=$(grep -cE '^\s*[0-9]+ - .+ \(Skipped\)$' "$ctest_log")
    disabled=$(grep -cE '^\s*[0-9]+ - .+ \(Disabled\)$' "$ctest_log")
    add_counts $((total - bad - not_run)) "$bad" $((not_run + disabled))
else
    add_counts 0 1
fi

echo "== page (vitest)"
vitest_json="$build_dir/vitest.json"
rm -f "$vitest_json"
(cd "$root/ui" && npx vitest run --reporter=default --reporter=json --outputFile="$vitest_json")
status=$?
read -r p f s < <(node "$root/scripts/vitest-counts.mjs" "$vitest_json" "$status")
add_counts "$p" "$f" "$s"

for suite in "$root"/scripts/test-*.sh; do
    [ -e "$suite" ] || continue
    echo "== $(basename "$suite" .sh)"
    out="$build_dir/$(basename "$suite" .sh).log"
    suite_started=$SECONDS
    "$suite" 2>&1 | tee "$out"
    status=${PIPESTATUS[0]}
    echo "($(basename "$suite" .sh) took $((SECONDS - suite_started)) s)"
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$out" | tail -1)
    skips=$(grep -E '^[0-9]+ skipped$' "$out" | tail -1 | cut -d' ' -f1)
    if [ -n "$line" ]; then
        p=$(cut -d' ' -f1 <<<"$line")
        f=$(cut -d' ' -f3 <<<"$line")
        if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
        add_counts "$p" "$f" "${skips:-0}"
    else
        add_counts 0 1
    fi
done

echo "(the whole run took $SECONDS s)"
echo "$skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
