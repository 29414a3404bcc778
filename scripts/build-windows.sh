#!/usr/bin/env bash
# Cross-builds Dustwick for 64-bit Windows with Debian's mingw-w64 (the -posix compilers), linked
# statically: dustwick-web.exe and the tests, into $BUILD_DIR/windows (build/windows).
#
#   scripts/build-windows.sh
#
# Needs the packages of scripts/packages.txt (scripts/setup.sh installs them) and the page's npm
# modules (scripts/build-page.sh). Made along the way, once, inside the build folder:
#   deps/        libsodium, libplist, the Brotli decoder and cpp-httplib for the target, from
#                Debian's source packages (scripts/windows-deps.sh)
#   webview2/    the WebView2 SDK for dustwick.exe's window, restored from NuGet with `dotnet`
#                (scripts/windows-deps.sh); without it dustwick.exe is built without the window,
#                and this script says so at its end
#   host/        embed_assets for this machine: it runs while building, so it cannot be a Windows
#                program; it is compiled here with the machine's own compiler
# GoogleTest is built for the target from Debian's /usr/src/googletest. The test programs are
# compiled at -O1 without debug information (TEST_COMPILE_OPTIONS, a CMake list, changes that):
# they run once under Wine, and they are most of what this build compiles; the programs they
# test keep the build type's options, without debug information: Windows debuggers cannot read
# what mingw-w64 writes, it made the installer 28 MB, and it slowed the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}/windows"
build_type="${BUILD_TYPE:-RelWithDebInfo}"
mkdir -p "$build_dir"

for tool in x86_64-w64-mingw32-g++-posix c++ pkg-config; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool: run scripts/setup.sh" >&2
        exit 1
    fi
done

"$root/scripts/windows-deps.sh" "$build_dir/deps" "$build_dir/webview2"
webview2_sdk=""
if [ -e "$build_dir/webview2/sdk/build/native/include/WebView2.h" ]; then
    webview2_sdk="$build_dir/webview2/sdk"
fi

host_tool="$build_dir/host/embed_assets"
tool_source="$root/src/shell/assets/embed_assets.cpp"
if [ ! -x "$host_tool" ] || [ "$tool_source" -nt "$host_tool" ]; then
    mkdir -p "$build_dir/host"
    ${CXX_LAUNCHER:-$(command -v ccache || true)} c++ -std=c++20 -O2 -o "$host_tool" "$tool_source" \
        $(pkg-config --cflags --libs libbrotlienc)
fi

cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DDUSTWICK_WINDOWS_DEPS="$build_dir/deps/prefix" \
    -DDUSTWICK_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DDUSTWICK_TEST_COMPILE_OPTIONS="${TEST_COMPILE_OPTIONS--O1;-g0}" \
    -DDUSTWICK_HOST_EMBED_ASSETS="$host_tool" \
    -DDUSTWICK_WEBVIEW2_SDK="$webview2_sdk" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-2}"
if [ -z "$webview2_sdk" ]; then
    echo "Note: dustwick.exe was built WITHOUT its WebView2 window (no WebView2 SDK, see above);" \
        "it shows the page in Edge or the default browser." >&2
fi
