#!/usr/bin/env bash
# Fuzzes one reader of outside input with libFuzzer (clang), or all of them one after another.
#
#   scripts/fuzz.sh TARGET [SECONDS]     one target, 60 s unless SECONDS is given
#   scripts/fuzz.sh all [SECONDS]        every target in turn, SECONDS each
#   scripts/fuzz.sh list                 the targets
#   scripts/fuzz.sh build                build every fuzz program, run none
#
# FUZZ_SKIP_BUILD=1 runs what is built without building again (for runs side by side).
#
# The programs are built in their own folder (build-fuzz, or FUZZ_BUILD_DIR) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer. Inputs found along the way are kept in
# build-fuzz/corpus/TARGET; the seeds in fuzz/corpus/TARGET are read too. A crash is saved in
# build-fuzz/crashes/TARGET/: copy it into fuzz/regressions/TARGET/ once mended, and the
# ordinary test run replays it from then on. Ends with one line per target:
#   fuzz TARGET: N runs in S s, cov C, ft F, corpus K: ok|FAILED (...)
# and exits non-zero if any target failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
mapfile -t all_targets < <(sed -n '/^set(DUSTWICK_FUZZ_TARGETS/,/^)/p' "$root/fuzz/CMakeLists.txt" | sed '1d;$d' | tr -d ' ')

usage() {
    echo "usage: scripts/fuzz.sh TARGET|all|list|build [SECONDS]" >&2
    echo "targets: ${all_targets[*]}" >&2
    exit 2
}
[ $# -ge 1 ] || usage
if [ "$1" = list ]; then printf '%s\n' "${all_targets[@]}"; exit 0; fi
build_only=0
if [ "$1" = build ]; then build_only=1; set -- all 0; fi
seconds="${2:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
if [ "$1" = all ]; then
    targets=("${all_targets[@]}")
else
    printf '%s\n' "${all_targets[@]}" | grep -qx "$1" || usage
    targets=("$1")
fi

dictionary_for() {
    case "$1" in
        arg_decoder | settings_loader | update_description) echo "$root/fuzz/dict/json.dict" ;;
        loopback_request) echo "$root/fuzz/dict/http.dict" ;;
    esac
}

# Line tables are all a sanitizer's report needs to name file and line; full debug information
# and -O2 for the whole back end made this build the longest step of the test command.
fuzz_opt_flags="-O1 -gline-tables-only -DNDEBUG"
if [ "${FUZZ_SKIP_BUILD:-0}" = 1 ]; then
    :
elif [ ! -f "$fuzz_build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDUSTWICK_FUZZ=ON -DDUSTWICK_SANITIZE=address,undefined \
        -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$fuzz_opt_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$fuzz_opt_flags" >/dev/null ||
        { echo "fuzz: configuring $fuzz_build failed (clang with libFuzzer is needed)"; exit 1; }
fi
if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ] && ! cmake --build "$fuzz_build" --target "${targets[@]/#/fuzz_}"; then
    echo "fuzz: building the fuzz programs failed"
    exit 1
fi
[ "$build_only" = 1 ] && exit 0

summary=()
failures=0
for t in "${targets[@]}"; do
    work="$fuzz_build/corpus/$t"
    crashes="$fuzz_build/crashes/$t"
    log="$fuzz_build/logs/$t.log"
    mkdir -p "$work" "$crashes" "$(dirname "$log")"
    args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix="$crashes/")
    dict="$(dictionary_for "$t")"
    [ -n "$dict" ] && args+=(-dict="$dict")
    echo "== fuzz $t for $seconds s"
    "$fuzz_build/fuzz/fuzz_$t" "${args[@]}" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1
    status=$?
    runs=$(grep -E '^stat::number_of_executed_units:' "$log" | tail -1 | awk '{print $2}')
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
    cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
    ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
    corpus=$(find "$work" -type f | wc -l)
    time=$(grep -E '^stat::' "$log" >/dev/null && sed -nE 's/.*Done [0-9]+ runs in ([0-9]+) second.*/\1/p' "$log" | tail -1)
    outcome=ok
    if [ "$status" -ne 0 ]; then
        failures=$((failures + 1))
        artifact=$(sed -nE 's/.*Test unit written to (.*)$/\1/p' "$log" | tail -1)
        outcome="FAILED (exit $status${artifact:+, input saved as $artifact}; see $log)"
        tail -40 "$log"
    fi
    summary+=("fuzz $t: ${runs:-0} runs in ${time:-$seconds} s, cov ${cov:-0}, ft ${ft:-0}, corpus $corpus: $outcome")
done
printf '%s\n' "${summary[@]}"
[ "$failures" -eq 0 ]
