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
#
#   scripts/windows-deps.sh DEPS_DIR
#
# Each library is made once; delete DEPS_DIR/prefix (or the whole folder) to make them again.
# Fetching the sources needs "deb-src" lines for the machine's Debian suites: added (as root)
# when missing, beside the machine's own "deb" lines.
set -euo pipefail
deps_dir="$(mkdir -p "$1" && cd "$1" && pwd)"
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
