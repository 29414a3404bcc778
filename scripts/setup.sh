#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Dustwick and builds everything. Safe to run again:
# packages already present are not fetched twice, and the build is incremental.
#
#   scripts/setup.sh            install what is missing, then build (build/)
#   BUILD_TYPE=Debug scripts/setup.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
build_type="${BUILD_TYPE:-RelWithDebInfo}"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$pkg"
        fi
    done
}

mapfile -t packages < <(grep -vE '^\s*(#|$)' "$root/scripts/packages.txt")
mapfile -t missing < <(missing_packages "${packages[@]}")
chromium_missing=$(missing_packages chromium)
if [ "${#missing[@]}" -gt 0 ] || [ -n "$chromium_missing" ]; then
    echo "Installing Debian packages: ${missing[*]} $chromium_missing"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -o DPkg::Lock::Timeout=600
    if [ "${#missing[@]}" -gt 0 ]; then
        as_root apt-get install -y -o DPkg::Lock::Timeout=600 "${missing[@]}"
    fi
    # Chromium's recommended packages pull in system services the tests do not need.
    if [ -n "$chromium_missing" ]; then
        as_root apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 chromium
    fi
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "Node.js and npm are needed to build the page; installing Debian's."
    as_root apt-get install -y -o DPkg::Lock::Timeout=600 nodejs npm
fi

# The Windows build restores the WebView2 SDK (dustwick.exe's window) from NuGet with the .NET
# SDK's `dotnet` client, which Debian does not package: it cannot be installed from here.
# Without it the Windows build goes on and dustwick.exe shows the page in Edge or the browser.
if ! command -v dotnet >/dev/null; then
    echo "Note: dotnet (the .NET SDK) is not installed: the Windows build cannot restore the WebView2 SDK," \
        "and dustwick.exe will be built without its WebView2 window." >&2
fi

# The page's modules (also used by its tests), then the whole build.
"$root/scripts/build-page.sh" >/dev/null
# The test programs without optimisation: they build in a third of the time, and the code they
# test keeps the build type's options. Debug information is line tables only (-g1): backtraces
# and sanitizer reports name functions, files and lines from them, and the package is stripped
# anyway.
relwithdebinfo_flags="${RELWITHDEBINFO_FLAGS--O2 -g1 -DNDEBUG}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$relwithdebinfo_flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$relwithdebinfo_flags" \
    -DDUSTWICK_TEST_COMPILE_OPTIONS="${TEST_COMPILE_OPTIONS--O0}" >/dev/null
cmake --build "$build_dir"
