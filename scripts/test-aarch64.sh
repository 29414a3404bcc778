#!/usr/bin/env bash
# The engine's own package (duplicate finder, BLAKE3 with its NEON kernel, the file-system layer)
# cross-built for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, and its tests run under
# qemu-user. GoogleTest is built for the target from Debian's /usr/src/googletest. Needs the
# packages of scripts/packages.txt (scripts/setup.sh). Ends with one line "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}/aarch64-engine"

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool: run scripts/setup.sh"
        echo "0 passed, 1 failed"
        exit 1
    fi
done

if ! cmake -S "$root/engine" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DDUSTWICK_GTEST_SOURCE_DIR=/usr/src/googletest -DDUSTWICK_TEST_COMPILE_OPTIONS="-O1;-g0" >/dev/null ||
    ! cmake --build "$build_dir"; then
    echo "the aarch64 cross build failed"
    echo "0 passed, 1 failed"
    exit 1
fi

# The build must really be for the target: a host binary would pass without qemu. The ELF
# header's machine field (two bytes at offset 18) is 0xb7 for AArch64.
machine=$(od -An -tx1 -j18 -N2 "$build_dir/tests/dustwick_engine_tests" 2>/dev/null | tr -d ' \n')
if [ "$machine" != "b700" ]; then
    echo "the engine's tests were not built for aarch64"
    echo "0 passed, 1 failed"
    exit 1
fi

# qemu-user does not pass the kernel's dedupe request (FIDEDUPERANGE) through, so the cases that
# share blocks on a real file system run only natively; they are counted as skipped here.
not_emulated='^(MergeFacts\.EachFileSystemOffersWhatItCanDo|CloningFileSystems/SharedBlocks\.)'
skipped=$(cd "$build_dir" && ctest -N -R "$not_emulated" | grep -cE '^ *Test +#')
log="$build_dir/ctest.log"
(cd "$build_dir" && ctest --output-on-failure -j2 --timeout 120 -E "$not_emulated") 2>&1 | tee "$log"
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
if [ -z "$summary" ]; then
    echo "the aarch64 tests did not run"
    echo "0 passed, 1 failed"
    exit 1
fi
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
echo "$skipped skipped"
echo "$((total - bad)) passed, $bad failed"
[ "$bad" -eq 0 ]
