#!/usr/bin/env bash
# The Windows build (scripts/build-windows.sh) tested under Wine, in three steps:
#   1. the back end's unit tests through the cross build's CTest;
#   2. the installer (packaging/windows) run silently: its files, Start-menu entry and uninstall key;
#   3. the installed dustwick-web.exe driven from Linux over its loopback protocol (first line,
#      scan_junk, clean_files in both modes, list_apps finding the installed copy in the real Wine
#      registry), then the silent uninstaller, after which nothing of it may be left.
# Ends with one line "N passed, N failed".
#
# Wine runs in the prefix the Windows suites share (scripts/wine-prefix.sh), with no display; its
# server is started before the tests and stopped afterwards.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}/windows"

finish() {
    echo "${skipped:-0} skipped"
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

source "$root/scripts/wine-prefix.sh" "$build_dir"
wine_start
trap 'wineserver -k >/dev/null 2>&1' EXIT

passed=0
failed=0
skipped=0

# Each test program runs once with all its tests: one Wine process per test, as CTest starts them,
# cost about two minutes of Wine start-ups. Counts come from each program's own summary.
echo "== unit tests under Wine (each test program once)"
unit_logs="$build_dir/unit-tests"
rm -rf "$unit_logs"
mkdir -p "$unit_logs"
# "program<TAB>working folder" for every program CTest knows, once each.
(cd "$build_dir" && ctest --show-only=json-v1) | /usr/bin/python3 -c '
import json, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    program = next((part for part in test.get("command", []) if part.endswith(".exe")), None)
    folder = next((p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), ".")
    if program and program not in seen:
        seen.add(program)
        print(program + "\t" + folder)
' >"$unit_logs/programs.txt"
run_unit_program() {
    local program=$1 folder=$2
    local log="$unit_logs/$(basename "$program" .exe).log"
    (cd "$folder" && timeout --kill-after=10 600 wine "$program" --gtest_brief=1) >"$log" 2>&1
    echo "$?" >"$log.status"
}
export -f run_unit_program
export unit_logs
tr '\t' '\n' <"$unit_logs/programs.txt" | xargs -d '\n' -n 2 -P 2 bash -c 'run_unit_program "$0" "$1"'
if [ ! -s "$unit_logs/programs.txt" ]; then
    echo "no unit-test programs were found"
    failed=$((failed + 1))
fi
while IFS=$'\t' read -r program _; do
    name=$(basename "$program" .exe)
    log="$unit_logs/$name.log"
    status=$(cat "$log.status" 2>/dev/null || echo 1)
    summary=$(tr -d '\r' <"$log")
    ran=$(sed -nE 's/^\[==========\] ([0-9]+) tests? from .* ran\..*/\1/p' <<<"$summary" | tail -1)
    p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' <<<"$summary" | tail -1)
    # "[  SKIPPED ] 1 test." in brief mode, "[  FAILED  ] 2 tests, listed below:" otherwise.
    s=$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?[.,].*/\1/p' <<<"$summary" | tail -1)
    f=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?[.,].*/\1/p' <<<"$summary" | tail -1)
    p=${p:-0} s=${s:-0} f=${f:-0}
    # A program that ended without its summary, or with a bad exit and nothing failed, failed.
    if [ -z "$ran" ] || { [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; }; then f=$((f + 1)); fi
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
    echo "$name: $p passed, $f failed, $s skipped"
    if [ "$f" -ne 0 ]; then
        grep -E '^\[  FAILED  \]|Failure|error' <<<"$summary" | head -20
        tail -20 <<<"$summary"
    fi
done <"$unit_logs/programs.txt"

check() {
    if [ "$2" = ok ]; then
        passed=$((passed + 1))
        echo "ok: $1"
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
    fi
}
# check NAME COMMAND...: passes when the command succeeds.
expect() {
    local name=$1
    shift
    if "$@"; then check "$name" ok; else check "$name" failed; fi
}
# Waits up to $2 half-seconds for the command after it to succeed.
wait_for() {
    local tries=$1
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}

echo "== the installer under Wine"
installer=""
if cmake --build "$build_dir" --target installer >"$build_dir/installer.log" 2>&1; then
    installer=$(find "$build_dir/packaging/windows" -maxdepth 1 -name 'Dustwick-*-setup.exe' | sort | tail -1)
fi
if [ -z "$installer" ]; then
    tail -20 "$build_dir/installer.log"
    check "makensis makes the installer" failed
else
    check "makensis makes $(basename "$installer") ($(du -k "$installer" | cut -f1) KiB)" ok
fi
version=$(sed -nE 's/^project\(Dustwick VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")

user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
install_dir="$user_dir/AppData/Local/Programs/Dustwick"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Dustwick.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dustwick'
# The value of one registry entry as `reg query` prints it ("    NAME    REG_SZ    DATA").
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -nE "s/^ +$2 +REG_[A-Z_]+ +(.*)$/\1/p"
}

# A copy left from an earlier run would make every check below pass on its own.
rm -rf "$install_dir" "$shortcut"
wine reg delete "$uninstall_key" /f >/dev/null 2>&1

# The installer returns before it is done, and `wineserver -w` would wait for ever on the server
# kept running above: wait for its last steps' results instead (the key, then the shortcut).
if [ -n "$installer" ]; then
    wine "$installer" /S >/dev/null 2>&1
    installed() { test -n "$(reg_value "$uninstall_key" QuietUninstallString)" -a -f "$shortcut"; }
    wait_for 120 installed
fi
expect "installs dustwick-web.exe and its uninstaller" \
    test -f "$install_dir/dustwick-web.exe" -a -f "$install_dir/uninstall.exe"
# dustwick.exe loads the loader of its WebView2 window from its own folder; the licence comes along.
if [ -f "$build_dir/src/shell/WebView2Loader.dll" ]; then
    expect "installs WebView2Loader.dll and its licence beside dustwick.exe" \
        test -f "$install_dir/dustwick.exe" -a -f "$install_dir/WebView2Loader.dll" -a \
             -f "$install_dir/WebView2Loader-LICENSE.txt"
fi
expect "adds the Start-menu entry" test -f "$shortcut"
expect "names the program and its version in the uninstall key" \
    test "$(reg_value "$uninstall_key" DisplayName)" = Dustwick -a \
         "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
win_dir='C:\users\'"$(id -un)"'\AppData\Local\Programs\Dustwick'
expect "records the install folder and both uninstall commands" \
    test "$(reg_value "$uninstall_key" InstallLocation)" = "$win_dir" -a \
         "$(reg_value "$uninstall_key" UninstallString)" = "\"$win_dir\\uninstall.exe\"" -a \
         "$(reg_value "$uninstall_key" QuietUninstallString)" = "\"$win_dir\\uninstall.exe\" /S"

echo "== the installed dustwick-web.exe under Wine"
# Two crash dumps older than the junk scan's ten minutes in LocalAppData\CrashDumps: one goes to
# the Recycle Bin (Wine's is the Linux trash under XDG_DATA_HOME), one is deleted.
dumps="$user_dir/AppData/Local/CrashDumps"
mkdir -p "$dumps"
rm -rf "$XDG_DATA_HOME/Trash"
for name in recycled permanent; do
    head -c 4096 /dev/zero >"$dumps/$name.dmp"
    touch -d '2 days ago' "$dumps/$name.dmp"
done

program="$install_dir/dustwick-web.exe"
out="$build_dir/dustwick-web.out"
rm -f "$out"
line=""
if [ -f "$program" ]; then
    wine "$program" --port 0 >"$out" 2>"$build_dir/dustwick-web.err" &
    web_pid=$!
    for _ in $(seq 1 120); do
        line=$(head -n1 "$out" 2>/dev/null | tr -d '\r')
        [ -n "$line" ] && break
        sleep 0.5
    done
fi
echo "first line: $line"
if [[ "$line" =~ ^Dustwick\ is\ running\ at\ http://127\.0\.0\.1:([0-9]+)/#token=([0-9a-f]{32})$ ]]; then
    check "prints its address and token first" ok
    port=${BASH_REMATCH[1]}
    token=${BASH_REMATCH[2]}
    call() {
        curl -s --max-time 120 -X POST -H "X-Dustwick-Token: $token" -H 'Content-Type: application/json' \
            --data "${2:-{\}}" "http://127.0.0.1:$port/ipc/$1"
    }
    junk=$(call scan_junk)
    if grep -q '"ok":{"categories":\[' <<<"$junk" && grep -q 'recycled.dmp' <<<"$junk" &&
        grep -q 'permanent.dmp' <<<"$junk"; then
        check "scan_junk finds the crash dumps" ok
    else
        check "scan_junk finds the crash dumps ($junk)" failed
    fi
    # The paths exactly as the scan reported them (the page sends them back unchanged).
    dump_path() { grep -oE '"path":"[^"]*'"$1"'\.dmp"' <<<"$junk" | head -1 | cut -d'"' -f4; }
    for pair in recycled:trash permanent:permanent; do
        name=${pair%%:*}
        mode=${pair#*:}
        path=$(dump_path "$name")
        result=$(call clean_files "{\"paths\":[\"$path\"],\"mode\":\"$mode\",\"scope\":\"junk\"}")
        if grep -q '"freedBytes":4096' <<<"$result" && grep -q '"deletedCount":1' <<<"$result" &&
            [ ! -e "$dumps/$name.dmp" ]; then
            check "clean_files ($mode) removes a dump" ok
        else
            check "clean_files ($mode) removes a dump ($result)" failed
        fi
    done
    expect "the trash mode puts the dump in the Recycle Bin" \
        test -f "$XDG_DATA_HOME/Trash/files/recycled.dmp"
    apps=$(call list_apps)
    if grep -q '"ok":' <<<"$apps" && grep -q '"name":"Dustwick"' <<<"$apps" &&
        grep -q "\"version\":\"$version\"" <<<"$apps" && grep -q 'uninstall.exe\\" /S' <<<"$apps"; then
        check "list_apps lists the installed Dustwick from the Wine registry" ok
    else
        check "list_apps lists the installed Dustwick from the Wine registry ($apps)" failed
    fi
    refused=$(curl -s -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/ipc/list_apps")
    expect "refuses a call without the token" test "$refused" = 403
else
    check "prints its address and token first ($(head -c 300 "$build_dir/dustwick-web.err" 2>/dev/null))" failed
fi
if [ -n "${web_pid:-}" ]; then
    kill "$web_pid" 2>/dev/null
    wait "$web_pid" 2>/dev/null
fi
# The program must be gone before its uninstaller runs: Windows keeps a running program's file.
wine taskkill /f /im dustwick-web.exe >/dev/null 2>&1

echo "== uninstalling under Wine"
# What the page's browser keeps in the program's machine-local folder (WebView2's data, Edge's
# profile), as a run of the program would have left it.
local_data="$user_dir/AppData/Local/Dustwick"
mkdir -p "$local_data/WebView2/EBWebView" "$local_data/edge-profile"
echo data >"$local_data/WebView2/EBWebView/Local State"
if [ -f "$install_dir/uninstall.exe" ]; then
    # The uninstaller copies itself to the temporary folder and finishes from there.
    wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1
    uninstalled() { test ! -e "$install_dir" -a ! -e "$shortcut" -a -z "$(reg_value "$uninstall_key" DisplayName)"; }
    wait_for 120 uninstalled
fi
expect "the silent uninstaller removes the install folder" wait_for 60 test ! -e "$install_dir"
expect "and the Start-menu entry" test ! -e "$shortcut"
expect "and the uninstall key" test -z "$(reg_value "$uninstall_key" DisplayName)"
expect "and the browser's data in %LOCALAPPDATA%\\Dustwick" wait_for 20 test ! -e "$local_data"

finished=$(date +%s)
echo "Windows: build $((built - started)) s, tests under Wine $((finished - built)) s"
finish "$passed" "$failed"
