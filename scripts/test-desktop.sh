#!/usr/bin/env bash
# The desktop program's tests: the real window under Xvfb with a private session bus, HOME and
# the XDG folders in scratch folders. Needs a build (scripts/setup.sh). Ends with one line
# "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

for binary in "$build_dir/src/shell/dustwick" "$build_dir/tests/desktop/dustwick-desktop-probe"; do
    if [ ! -x "$binary" ]; then
        echo "missing $binary: build first (scripts/setup.sh)"
        echo "0 passed, 1 failed"
        exit 1
    fi
done

log="$build_dir/desktop-suite.log"
# Debian's own Python: the harness needs its GObject and Xlib modules.
PYTHONDONTWRITEBYTECODE=1 timeout 300 xvfb-run -a -s "-screen 0 1600x1000x24" \
    dbus-run-session -- /usr/bin/python3 "$root/tests/desktop/run_desktop_suite.py" "$build_dir" 2>&1 |
    grep --line-buffered -v '^dbus-daemon\[' | tee "$log"
# Helpers the session bus started may still report the X server going away after the summary.
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
if [ -z "$summary" ]; then
    echo "the desktop suite did not finish"
    echo "0 passed, 1 failed"
    exit 1
fi
echo "$summary"
[[ "$summary" == *" 0 failed" ]]
