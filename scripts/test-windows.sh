#!/usr/bin/env bash
# The Windows build (scripts/build-windows.sh) tested under Wine: the back end's unit tests through
# the cross build's CTest, then dustwick-web.exe started under Wine and driven from Linux over its
# loopback protocol (first line, scan_junk, list_apps from the real Wine registry). Ends with one
# line "N passed, N failed".
#
# Wine runs in a prefix of its own inside the build folder, with no display, no debug output and
# no desktop integration; its server is started before the tests and stopped afterwards.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}/windows"

finish() {
    echo "$1 passed, $2 failed"
    [ "$2" -eq 0 ]
    exit
}

for tool in x86_64-w64-mingw32-g++-posix wine wineserver curl; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool: run scripts/setup.sh"
        finish 0 1
    fi
done

started=$(date +%s)
if ! "$root/scripts/build-windows.sh"; then
    echo "the Windows build failed"
    finish 0 1
fi
built=$(date +%s)

# The programs must really be Windows programs: a Linux one would pass without Wine.
program="$build_dir/src/shell/dustwick-web.exe"
if [ "$(head -c2 "$program" 2>/dev/null)" != "MZ" ]; then
    echo "dustwick-web.exe was not built for Windows"
    finish 0 1
fi

export WINEPREFIX="$build_dir/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export XDG_DATA_HOME="$build_dir/wine-data"  # where Wine's Recycle Bin (the Linux trash) goes
mkdir -p "$XDG_DATA_HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making a Wine prefix (about 20 s)"
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi
# The server and its services first: otherwise the first test starts them and CTest can wait on
# a pipe they inherited.
wineserver -p
wine cmd /c exit 0 >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT

passed=0
failed=0

echo "== unit tests under Wine (ctest)"
log="$build_dir/ctest.log"
(cd "$build_dir" && ctest --output-on-failure -j2 --timeout 300) 2>&1 | tee "$log"
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
if [ -n "$summary" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
else
    echo "the unit tests did not run"
    failed=$((failed + 1))
fi

echo "== dustwick-web.exe under Wine"
check() {
    if [ "$2" = ok ]; then
        passed=$((passed + 1))
        echo "ok: $1"
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
    fi
}

# What the program should find: an application in the current user's uninstall keys, and a crash
# dump older than the junk scan's ten minutes in LocalAppData\CrashDumps.
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\DustwickSmoke' /v DisplayName \
    /d "Dustwick Smoke Test" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\DustwickSmoke' /v UninstallString \
    /d 'C:\Program Files\Smoke\uninstall.exe' /f >/dev/null 2>&1
dumps="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/CrashDumps"
mkdir -p "$dumps"
head -c 4096 /dev/zero >"$dumps/smoke.dmp"
touch -d '2 days ago' "$dumps/smoke.dmp"

out="$build_dir/dustwick-web.out"
rm -f "$out"
wine "$program" --port 0 >"$out" 2>"$build_dir/dustwick-web.err" &
web_pid=$!
line=""
for _ in $(seq 1 120); do
    line=$(head -n1 "$out" 2>/dev/null | tr -d '\r')
    [ -n "$line" ] && break
    sleep 0.5
done
echo "first line: $line"
if [[ "$line" =~ ^Dustwick\ is\ running\ at\ http://127\.0\.0\.1:([0-9]+)/#token=([0-9a-f]{32})$ ]]; then
    check "prints its address and token first" ok
    port=${BASH_REMATCH[1]}
    token=${BASH_REMATCH[2]}
    call() {
        curl -s --max-time 120 -X POST -H "X-Dustwick-Token: $token" -H 'Content-Type: application/json' \
            --data '{}' "http://127.0.0.1:$port/ipc/$1"
    }
    junk=$(call scan_junk)
    if grep -q '"ok":{"categories":\[' <<<"$junk" && grep -q 'smoke.dmp' <<<"$junk"; then
        check "scan_junk finds the crash dump" ok
    else
        check "scan_junk finds the crash dump ($junk)" failed
    fi
    apps=$(call list_apps)
    if grep -q '"ok":' <<<"$apps" && grep -q 'Dustwick Smoke Test' <<<"$apps"; then
        check "list_apps reads the Wine registry" ok
    else
        check "list_apps reads the Wine registry ($apps)" failed
    fi
    refused=$(curl -s -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/ipc/list_apps")
    [ "$refused" = 403 ] && check "refuses a call without the token" ok || check "refuses a call without the token" failed
else
    check "prints its address and token first ($(head -c 300 "$build_dir/dustwick-web.err"))" failed
fi
kill "$web_pid" 2>/dev/null
wait "$web_pid" 2>/dev/null

finished=$(date +%s)
echo "Windows: build $((built - started)) s, tests under Wine $((finished - built)) s"
finish "$passed" "$failed"
