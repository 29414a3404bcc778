#!/usr/bin/env bash
# Sets up the machine, builds Dustwick and starts it: the desktop window when a display is
# available, otherwise the loopback web shell (open the printed address in a browser).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
export BUILD_DIR="$build_dir"
"$root/scripts/setup.sh"

desktop="$build_dir/src/shell/dustwick"
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x "$desktop" ]; then
    echo "Starting the Dustwick desktop window."
    exec "$desktop"
fi
echo "No desktop display found: starting the Dustwick web shell on 127.0.0.1."
exec "$build_dir/src/shell/dustwick-web" "$@"
