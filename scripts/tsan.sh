#!/usr/bin/env bash
# ThreadSanitizer over the code where threads meet: the bridge (queues, stops, event hub), the
# command host's and the application's start-up and shutdown, the scans, the clean, the duplicate
# engine and the loopback server (with the real dustwick-web it starts). Builds only those test
# programs, with -fsanitize=thread, in build-tsan/ (TSAN_BUILD_DIR overrides; JOBS, default 2,
# sets the build's parallelism), runs each, and exits non-zero on a failed test or on any report.
#   scripts/tsan.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${JOBS:-2}"
targets=(dustwick_bridge_tests dustwick_host_tests dustwick_app_tests dustwick_scan_tests
         dustwick_clean_tests dustwick_engine_tests dustwick_web_shell_tests)

if [ ! -f "$build_dir/build.ninja" ]; then
    launcher="$(command -v ccache || true)"
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
        ${launcher:+-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} >/dev/null
fi
cmake --build "$build_dir" --target "${targets[@]}" -j "$jobs"

# A report fails the program that made it (children such as dustwick-web included).
# Suppressed: only libraries built without the sanitizer (scripts/tsan.supp says which and why).
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
failed=()
for target in "${targets[@]}"; do
    program="$(find "$build_dir" -type f -name "$target" -perm -u+x | head -n 1)"
    echo "== $target"
    # Without address randomisation: some kernels map memory where the sanitizer's shadow goes.
    if ! setarch "$(uname -m)" -R "$program" --gtest_brief=1; then failed+=("$target"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "ThreadSanitizer: failed in ${failed[*]}"
    exit 1
fi
echo "ThreadSanitizer: ${#targets[@]} test programs clean"
