#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the back end's (CTest), the
# page's (Vitest) and the end-to-end ones. Ends with one line "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
export BUILD_DIR="$build_dir"

if ! "$root/scripts/setup.sh"; then
    echo "set-up or build failed"
    echo "0 passed, 1 failed"
    exit 1
fi

passed=0
failed=0
add_counts() { passed=$((passed + $1)); failed=$((failed + $2)); }

echo "== back end (ctest)"
ctest_log="$build_dir/ctest.log"
(cd "$build_dir" && ctest --output-on-failure -j2 --timeout 300) 2>&1 | tee "$ctest_log"
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_log" | tail -1)
if [ -n "$summary" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    add_counts $((total - bad)) "$bad"
else
    add_counts 0 1
fi

echo "== page (vitest)"
vitest_json="$build_dir/vitest.json"
rm -f "$vitest_json"
(cd "$root/ui" && npx vitest run --reporter=default --reporter=json --outputFile="$vitest_json")
if [ -f "$vitest_json" ]; then
    read -r p f < <(node -e 'const r=require(process.argv[1]);console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites||0))' "$vitest_json")
    add_counts "$p" "$f"
else
    add_counts 0 1
fi

for suite in "$root"/scripts/test-*.sh; do
    [ -e "$suite" ] || continue
    echo "== $(basename "$suite" .sh)"
    out="$build_dir/$(basename "$suite" .sh).log"
    "$suite" 2>&1 | tee "$out"
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$out" | tail -1)
    if [ -n "$line" ]; then
        add_counts "$(cut -d' ' -f1 <<<"$line")" "$(cut -d' ' -f3 <<<"$line")"
    else
        add_counts 0 1
    fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
