#!/usr/bin/env bash
# Runs the page's browser tests (ui/e2e) in Debian's Chromium against the built dustwick-web.
# Needs a finished scripts/setup.sh (chromium, the page's npm modules, build/). Screenshots go to
# build/e2e-screenshots; each is also checked by axe-core, whose count per screen is printed.
# Ends with "N skipped", then "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
shell_bin="$build_dir/src/shell/dustwick-web"
chromium_bin="${DW_E2E_CHROMIUM:-/usr/bin/chromium}"

missing=""
[ -x "$shell_bin" ] || missing="$missing $shell_bin (run scripts/setup.sh)"
[ -x "$chromium_bin" ] || missing="$missing $chromium_bin (apt-get install --no-install-recommends chromium)"
[ -d "$root/ui/node_modules/playwright-core" ] && [ -d "$root/ui/node_modules/axe-core" ] ||
    missing="$missing ui/node_modules (run scripts/setup.sh)"
if [ -n "$missing" ]; then
    echo "browser tests cannot run; missing:$missing"
    echo "0 skipped"
    echo "0 passed, 1 failed"
    exit 1
fi

report="$build_dir/e2e.json"
log="$build_dir/e2e-output.log"
rm -f "$report"
# Never fetch a browser: the system's Chromium is the one under test.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
export DW_E2E_BUILD="$build_dir" DW_E2E_SHELL="$shell_bin" DW_E2E_CHROMIUM="$chromium_bin"
export DW_E2E_SCREENSHOTS="$build_dir/e2e-screenshots" DW_E2E_SCRATCH="$build_dir/e2e-run"
(cd "$root/ui" && timeout --kill-after=10 900 npx vitest run --config e2e/vitest.config.ts \
    --reporter=default --reporter=json --outputFile="$report") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

read -r passed failed skipped < <(node "$root/scripts/vitest-counts.mjs" "$report" "$status")

grep -h '\[load\] page loaded' "$log" | sed 's/.*\[load\]/load and first click:/' || true
grep -h '\[perf\]' "$log" | sed 's/.*\[perf\] //' || true
grep -h '\[axe\]' "$log" | sed 's/.*\[axe\]/axe:/' || true
echo "screenshots: $build_dir/e2e-screenshots"
echo "$skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
