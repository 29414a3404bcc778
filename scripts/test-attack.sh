#!/usr/bin/env bash
# The attack suite against the real dustwick-web (tests/attack/attack_web.py): refused requests,
# oversized and malformed input, slow and numerous clients, and the memory of the process before
# and after. Needs a build (scripts/setup.sh). Ends with one line "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
binary="$build_dir/src/shell/dustwick-web"
if [ ! -x "$binary" ]; then
    echo "missing $binary: build first (scripts/setup.sh)"
    echo "0 passed, 1 failed"
    exit 1
fi
# The scratch folders live in the build folder, not under /tmp: the clean's junk roots must be
# scratch folders only.
PYTHONDONTWRITEBYTECODE=1 timeout 600 python3 "$root/tests/attack/attack_web.py" "$binary" \
    "$build_dir/attack-scratch"
