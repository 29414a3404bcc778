#!/usr/bin/env bash
# Makes the Debian package from the normal build: builds (setting the machine up first when
# there is no build yet), then runs CPack's Debian generator.
#
#   scripts/package.sh      prints the path of build/package/dustwick_<version>_<arch>.deb
#
# BUILD_DIR chooses the build folder, PACKAGE_DIR the folder the package is put in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
package_dir="${PACKAGE_DIR:-$build_dir/package}"

if [ -f "$build_dir/CMakeCache.txt" ]; then
    cmake --build "$build_dir" >&2
else
    BUILD_DIR="$build_dir" "$root/scripts/setup.sh" >&2
fi

rm -rf "$package_dir"
mkdir -p "$package_dir"
(cd "$build_dir" && cpack --config CPackConfig.cmake -G DEB -B "$package_dir") >&2
rm -rf "$package_dir/_CPack_Packages"
shopt -s nullglob
debs=("$package_dir"/dustwick_*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
    echo "package.sh: expected one dustwick_*.deb in $package_dir, found ${#debs[@]}" >&2
    exit 1
fi
echo "${debs[0]}"
