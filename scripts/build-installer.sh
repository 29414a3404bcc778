#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and the installer made from them with
# NSIS, then prints the installer's path: build/windows/packaging/windows/Dustwick-VERSION-setup.exe.
#
#   scripts/build-installer.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}/windows"
if ! command -v makensis >/dev/null; then
    echo "missing makensis: run scripts/setup.sh" >&2
    exit 1
fi
"$root/scripts/build-windows.sh"
cmake --build "$build_dir" --target installer
find "$build_dir/packaging/windows" -maxdepth 1 -name 'Dustwick-*-setup.exe' | sort | tail -1
