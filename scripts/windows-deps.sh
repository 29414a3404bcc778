#!/usr/bin/env bash
# The libraries the Windows build needs that Debian packages only for Linux, made for
# x86_64-w64-mingw32 from Debian's own source packages and kept in a folder of the build:
#
#   libsodium    the update signature (Ed25519), autotools, static, its minimal build
#   libplist     ".plist" files in the Startup folder, autotools, static
#   cpp-httplib  dustwick-web's server: the single header (Debian's -dev package ships the split
#                header of its shared library, not the whole one)
#   brotli       the page's decoder (its C sources compiled into libbrotlidec.a)
#   nlohmann     the JSON header, copied so the cross build never sees the host's /usr/include
#   CLI11        dustwick-cli's argument parser (header-only), copied the same way
#
# and, in a folder of its own beside DEPS_DIR, the WebView2 SDK for dustwick.exe's window: the
# NuGet package Microsoft.Web.WebView2 at the version pinned below, restored with the .NET SDK's
# `dotnet` client (packaging/windows/webview2-sdk.csproj) and checked against the SHA-512 pinned
# below. WEBVIEW2_DIR/sdk then names the checked package, whose build/native holds the headers
# and x64/WebView2Loader.dll; scripts/build-windows.sh hands it to CMake (DUSTWICK_WEBVIEW2_SDK).
# Without `dotnet`, or where the package cannot be restored, the script says so and leaves no
# WEBVIEW2_DIR/sdk: dustwick.exe is then built without its WebView2 window. A package whose
# hash differs is an error.
#
#   scripts/windows-deps.sh DEPS_DIR [WEBVIEW2_DIR]     # WEBVIEW2_DIR: DEPS_DIR/../webview2
#
# Each library is made once; delete DEPS_DIR/prefix (or the whole folder) to make them again.
# Fetching the sources needs "deb-src" lines for the machine's Debian suites: added (as root)
# when missing, beside the machine's own "deb" lines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Beside DEPS_DIR as given: DEPS_DIR may be a link to another build's libraries, which the SDK
# does not go into.
webview2_dir="${2:-$(dirname "$1")/webview2}"
# The folder itself, not a link to it: the pkg-config files written below name it.
deps_dir="$(mkdir -p "$1" && cd "$1" && pwd -P)"
prefix="$deps_dir/prefix"
sources="$deps_dir/src"
host=x86_64-w64-mingw32
mkdir -p "$prefix/include" "$prefix/lib" "$sources"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The machine's "deb" entries again as "deb-src", so `apt-get source` finds the same versions.
ensure_source_index() {
    if [ -n "$(apt-cache showsrc libsodium 2>/dev/null | head -1)" ]; then return; fi
    # On stderr: fetch_source's output is the folder it unpacked.
    echo "Adding deb-src entries for the machine's Debian suites" >&2
    local list=/etc/apt/sources.list.d/dustwick-deb-src.sources
    local tmp
    tmp=$(mktemp)
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
    fi
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' >"${tmp}.list" || true
        if [ -s "${tmp}.list" ]; then
            as_root cp "${tmp}.list" /etc/apt/sources.list.d/dustwick-deb-src.list
        fi
        rm -f "${tmp}.list"
    fi
    if [ -s "$tmp" ]; then as_root cp "$tmp" "$list"; fi
    rm -f "$tmp"
    as_root apt-get update -o DPkg::Lock::Timeout=600 >/dev/null
}

# Unpacks Debian's source of PACKAGE (patches applied) under src/ and prints its folder. The
# security suite's copy is preferred; where the mirror lacks it, the release's own.
fetch_source() {
    local package=$1 dir
    dir=$(find "$sources" -maxdepth 1 -type d -name "${package}-[0-9]*" | sort | tail -1)
    if [ -z "$dir" ]; then
        ensure_source_index
        (cd "$sources" && { apt-get source -qq "$package" >/dev/null 2>&1 ||
            apt-get source -qq "$package/bookworm" >/dev/null 2>&1; })
        dir=$(find "$sources" -maxdepth 1 -type d -name "${package}-[0-9]*" | sort | tail -1)
    fi
    [ -n "$dir" ] || { echo "could not unpack the source of $package" >&2; exit 1; }
    echo "$dir"
}

# autogen, configure for the target and build the library's own folders; no downloads (the
# variable keeps libsodium's autogen from fetching newer config scripts).
autotools_static() {
    local dir=$1
    shift
    (
        cd "$dir"
        [ -x configure ] || DO_NOT_UPDATE_CONFIG_SCRIPTS=1 NOCONFIGURE=1 ./autogen.sh >/dev/null 2>&1
        ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
            CC=$host-gcc-posix CXX=$host-g++-posix "$@" >/dev/null
    )
}

if [ ! -f "$prefix/lib/libsodium.a" ]; then
    echo "Building libsodium for Windows (about a minute)"
    dir=$(fetch_source libsodium)
    # The minimal build has all the update check uses (signatures, BLAKE2b, Base64) in half the
    # compile time.
    autotools_static "$dir" --enable-minimal
    make -C "$dir" -j"$(nproc)" >/dev/null
    make -C "$dir" install >/dev/null
fi
# A static libsodium is declared without the DLL import attributes only when told so.
grep -q SODIUM_STATIC "$prefix/lib/pkgconfig/libsodium.pc" ||
    sed -i 's/^Cflags: .*/& -DSODIUM_STATIC/' "$prefix/lib/pkgconfig/libsodium.pc"

if [ ! -f "$prefix/lib/libplist-2.0.a" ]; then
    echo "Building libplist for Windows"
    dir=$(fetch_source libplist)
    autotools_static "$dir" --without-cython
    make -C "$dir/libcnary" -j"$(nproc)" >/dev/null
    make -C "$dir/src" -j"$(nproc)" >/dev/null
    make -C "$dir/src" install >/dev/null
    make -C "$dir/include" install >/dev/null
fi

# pkg-config files for what comes without one, so the build finds every library the same way.
write_pc() {
    local name=$1 description=$2 libs=$3 cflags=$4
    cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $name
Description: $description
Version: 0
Libs: $libs
Cflags: -I\${includedir} $cflags
PC
}
mkdir -p "$prefix/lib/pkgconfig"

if [ ! -f "$prefix/include/httplib.h" ]; then
    dir=$(fetch_source cpp-httplib)
    cp "$dir/httplib.h" "$prefix/include/httplib.h"
fi
# Header-only on Windows: sockets from ws2_32, certificates not needed without TLS.
write_pc cpp-httplib "cpp-httplib (header only)" "-lws2_32" ""

if [ ! -f "$prefix/lib/libbrotlidec.a" ]; then
    echo "Building the Brotli decoder for Windows"
    dir=$(fetch_source brotli)
    objects="$deps_dir/brotli-objects"
    mkdir -p "$objects"
    for source in "$dir"/c/common/*.c "$dir"/c/dec/*.c; do
        $host-gcc-posix -O2 -I"$dir/c/include" -c "$source" -o "$objects/$(basename "$source" .c).o"
    done
    $host-ar rcs "$prefix/lib/libbrotlidec.a" "$objects"/*.o
    mkdir -p "$prefix/include/brotli"
    cp "$dir"/c/include/brotli/*.h "$prefix/include/brotli/"
fi
write_pc libbrotlidec "Brotli decoder" "-L\${libdir} -lbrotlidec" ""

if [ ! -f "$prefix/include/nlohmann/json.hpp" ]; then
    cp -r /usr/include/nlohmann "$prefix/include/"
fi
if [ ! -f "$prefix/include/CLI/CLI.hpp" ]; then
    cp -r /usr/include/CLI "$prefix/include/"
fi

# The WebView2 SDK, pinned: the version, and the SHA-512 of its .nupkg file.
webview2_version=1.0.4314.35
webview2_sha512=70e6a256a3f7066407327c46a59cc034cdb6b545e0c9cae2b322478c818dcc868cb26f225e3ecac7e71e620f916d8c09b734f4d3da9f7054e872f54b63e7a433
without_webview2() {
    echo "WebView2 SDK: $1" >&2
    echo "WebView2 SDK: dustwick.exe is built without its WebView2 window (the page shows in Edge or the browser)." >&2
    exit 0
}

webview2_dir="$(mkdir -p "$webview2_dir" && cd "$webview2_dir" && pwd)"
rm -f "$webview2_dir/sdk"
webview2_package="$webview2_dir/packages/microsoft.web.webview2/$webview2_version"
webview2_nupkg="$webview2_package/microsoft.web.webview2.$webview2_version.nupkg"
if [ ! -f "$webview2_nupkg" ]; then
    if ! command -v dotnet >/dev/null; then
        without_webview2 "\`dotnet\` (the .NET SDK) is not installed, so Microsoft.Web.WebView2 $webview2_version cannot be restored from NuGet. Debian does not package it; install the .NET SDK to build the window."
    fi
    echo "Restoring the WebView2 SDK (Microsoft.Web.WebView2 $webview2_version)"
    mkdir -p "$webview2_dir/restore"
    cp "$root/packaging/windows/webview2-sdk.csproj" "$webview2_dir/restore/"
    if ! DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
        dotnet restore "$webview2_dir/restore/webview2-sdk.csproj" --packages "$webview2_dir/packages" \
        -p:WebView2Version="$webview2_version" >"$webview2_dir/restore.log" 2>&1; then
        tail -5 "$webview2_dir/restore.log" >&2
        without_webview2 "NuGet would not give Microsoft.Web.WebView2 $webview2_version (log: $webview2_dir/restore.log)."
    fi
fi
actual=$(sha512sum "$webview2_nupkg" 2>/dev/null | cut -d' ' -f1 || true)
if [ "$actual" != "$webview2_sha512" ]; then
    echo "WebView2 SDK: $webview2_nupkg does not have the pinned SHA-512 (got ${actual:-no file}); it is removed, not used." >&2
    rm -rf "$webview2_package"
    exit 1
fi
for file in build/native/include/WebView2.h build/native/x64/WebView2Loader.dll LICENSE.txt; do
    [ -f "$webview2_package/$file" ] || { echo "WebView2 SDK: the package lacks $file" >&2; exit 1; }
done
ln -s "$webview2_package" "$webview2_dir/sdk"
