#!/usr/bin/env bash
# The Windows front end under Wine: dustwick.exe starts, finds no WebView2 runtime (Wine has none)
# with the loader beside it, prints its loopback address, serves the
# page and answers the protocol, takes the default-browser path (Wine has no Edge) at start and
# from the tray's "Open Dustwick" and "Scan now", shows the folder dialog for "shell:pick_folder",
# and ends with code 0 on the tray's "Quit Dustwick". tray-poke.exe posts what a click on a menu
# entry posts (or opens the menu); the dialog and the menu's last entry are clicked with xdotool.
#
#   scripts/test-windows-shell.sh
#
# Builds the Windows programs first; a missing cross compiler, Wine, Xvfb or xdotool is a failure
# (scripts/setup.sh installs them). It runs in the Wine prefix the Windows suites share
# (scripts/wine-prefix.sh); screenshots of the tray's menu and the folder dialog are kept in
# build/windows/shell-check. Ends with "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}/windows"
work="$build_dir/shell-check"

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

for tool in x86_64-w64-mingw32-g++-posix wine wineserver Xvfb xdotool import python3; do
    if ! command -v "$tool" >/dev/null; then
        fail "$tool is installed (scripts/setup.sh installs it)"
        finish
    fi
done

# The first time everything (scripts/build-windows.sh configures the build folder); later only the
# two programs this check runs.
if [ -f "$build_dir/build.ninja" ]; then
    build=(cmake --build "$build_dir" --target dustwick tray-poke)
else
    build=("$root/scripts/build-windows.sh")
fi
mkdir -p "$build_dir"
if ! "${build[@]}" >"$build_dir/shell-build.log" 2>&1; then
    tail -30 "$build_dir/shell-build.log"
    fail "the Windows programs build"
    finish
fi
exe="$build_dir/src/shell/dustwick.exe"
poke="$build_dir/src/shell/windows/tests/tray-poke.exe"
for program in "$exe" "$poke"; do
    [ -f "$program" ] || { fail "$(basename "$program") was built"; finish; }
done

rm -rf "$work/run"
mkdir -p "$work/run"
source "$root/scripts/wine-prefix.sh" "$build_dir"

# A display of our own, for the tray's hidden window, its menu and the screenshot.
display=""
for n in $(seq 140 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/run/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        display=$n
        break
    fi
done
if [ -z "$display" ]; then
    fail "Xvfb starts"
    finish
fi
export DISPLAY=":$display"

program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

wine_start

# Wine opens web addresses with winebrowser, which starts the first program of this list: here
# one that writes the address down instead of opening a browser.
browser="$work/run/browser.sh"
opened="$work/run/opened.txt"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$opened" >"$browser"
chmod +x "$browser"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$browser" /f >/dev/null 2>&1

out="$work/run/stdout.txt"
wine "$exe" >"$out" 2>"$work/run/stderr.txt" &
program_pid=$!

address=""
for _ in $(seq 120); do
    # A Windows program ends its lines with CR LF.
    address=$(tr -d '\r' <"$out" | grep -oE '^Dustwick is running at http://127\.0\.0\.1:[0-9]+/#token=[0-9a-f]+$' | head -1 |
        sed 's/^Dustwick is running at //')
    [ -n "$address" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
done
if [ -z "$address" ]; then
    fail "dustwick.exe prints its loopback address"
    cat "$work/run/stderr.txt"
    finish
fi
pass "dustwick.exe prints its loopback address"

# The loader is beside the program, as installed, so the program really asked for a runtime.
if [ -f "$(dirname "$exe")/WebView2Loader.dll" ]; then
    if tr -d '\r' <"$work/run/stderr.txt" |
        grep -q '^Dustwick shows its page without WebView2: no WebView2 runtime is installed'; then
        pass "it finds no WebView2 runtime and shows the page outside the program"
    else
        fail "it finds no WebView2 runtime and shows the page outside the program (stderr: $(head -c 300 "$work/run/stderr.txt"))"
    fi
else
    echo "SKIP the WebView2 runtime check: this build of dustwick.exe has no WebView2 window"
fi
origin="${address%%/#*}"
token="${address##*#token=}"

# The page, a call with the token and one without, as the page and a stranger would send them.
if python3 - "$origin" "$token" <<'PY'; then
import json, sys, urllib.request, urllib.error
origin, token = sys.argv[1], sys.argv[2]
page = urllib.request.urlopen(origin + "/", timeout=10).read().decode()
assert 'id="root"' in page, "the page has no root element"
def call(command, token):
    request = urllib.request.Request(origin + "/ipc/" + command, data=b"{}", method="POST",
                                     headers={"Content-Type": "application/json", "X-Dustwick-Token": token})
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            return response.status, json.loads(response.read())
    except urllib.error.HTTPError as error:
        return error.code, None
status, reply = call("get_settings", token)
assert status == 200 and reply["ok"]["minimiseToTray"] is True, (status, reply)
status, reply = call("no_such_command", token)
assert status == 200 and "error" in reply, (status, reply)
status, _ = call("get_settings", "wrong")
assert status == 403, status
PY
    pass "it serves the page and answers the protocol"
else
    fail "it serves the page and answers the protocol"
fi

wait_for_lines() {  # FILE COUNT: until FILE has COUNT lines, for up to 20 s
    for _ in $(seq 40); do
        [ "$(wc -l <"$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
        sleep 0.5
    done
    return 1
}
page_address="$address&host=window"
if wait_for_lines "$opened" 1 && [ "$(sed -n 1p "$opened")" = "$page_address" ]; then
    pass "without Edge the page opens in the default browser"
else
    fail "without Edge the page opens in the default browser (got: $(cat "$opened" 2>/dev/null))"
fi

wine "$poke" open >/dev/null 2>&1
if wait_for_lines "$opened" 2 && [ "$(sed -n 2p "$opened")" = "$page_address" ]; then
    pass "\"Open Dustwick\" opens the page again"
else
    fail "\"Open Dustwick\" opens the page again"
fi

# "Scan now": the window again, and the page told to scan over its event stream.
if python3 - "$origin" "$token" "$poke" <<'PY'; then
import subprocess, sys, threading, urllib.request
origin, token, poke = sys.argv[1:4]
stream = urllib.request.urlopen(origin + "/events?token=" + token, timeout=30)
seen = threading.Event()
def read():
    for line in stream:
        if line.decode().strip() == "event: tray-scan-requested":
            seen.set()
            return
threading.Thread(target=read, daemon=True).start()
subprocess.run(["wine", poke, "scan"], check=True, capture_output=True)
assert seen.wait(20), "no tray-scan-requested event"
PY
    pass "\"Scan now\" asks the page for a scan"
else
    fail "\"Scan now\" asks the page for a scan"
fi
if wait_for_lines "$opened" 3; then
    pass "\"Scan now\" opens the page again"
else
    fail "\"Scan now\" opens the page again"
fi

# "Choose folder…": the system's folder dialog (Wine's draws it at the top left of a display with
# no window manager). Cancel answers null; a folder typed in and opened answers its path.
pick_folder() {  # OUTPUT: calls shell:pick_folder in the background, its reply into OUTPUT
    python3 - "$origin" "$token" >"$1" 2>&1 <<'PY' &
import json, sys, urllib.request
origin, token = sys.argv[1:3]
request = urllib.request.Request(origin + "/ipc/shell:pick_folder", data=b"{}", method="POST",
                                 headers={"Content-Type": "application/json", "X-Dustwick-Token": token})
print(json.dumps(json.loads(urllib.request.urlopen(request, timeout=60).read())))
PY
}
export DISPLAY
pick_folder "$work/run/cancelled.json"
sleep 6
import -display "$DISPLAY" -window root "$work/folder-dialog.png" 2>/dev/null || true
xdotool mousemove 628 457 click 1
wait $!
if [ "$(cat "$work/run/cancelled.json")" = '{"ok": null}' ]; then
    pass "closing the folder dialog without a choice answers null"
else
    fail "closing the folder dialog without a choice answers null (got: $(cat "$work/run/cancelled.json"))"
fi
pick_folder "$work/run/chosen.json"
sleep 6
xdotool mousemove 450 431 click 1
xdotool type 'C:\windows'
xdotool mousemove 564 457 click 1
wait $!
if [ "$(cat "$work/run/chosen.json")" = '{"ok": "C:\\windows"}' ]; then
    pass "the folder chosen in the dialog is the answer"
else
    fail "the folder chosen in the dialog is the answer (got: $(cat "$work/run/chosen.json"))"
fi

# The menu as a click on the icon opens it (beside the pointer), then a click on its last entry,
# "Quit Dustwick", as the user would choose it.
xdotool mousemove 600 500
wine "$poke" menu >/dev/null 2>&1
sleep 2
xdotool mousemove 545 489
sleep 0.5
import -display "$DISPLAY" -window root "$work/tray-menu.png" 2>/dev/null || true
xdotool click 1
ended=""
for _ in $(seq 40); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        ended=yes
        break
    fi
    sleep 0.5
done
if [ -n "$ended" ]; then
    wait "$program_pid"
    code=$?
    program_pid=""
    if [ "$code" -eq 0 ]; then pass "\"Quit Dustwick\" ends the program with code 0"; else fail "\"Quit Dustwick\" ends the program with code 0 (got $code)"; fi
    if python3 -c "import sys, urllib.request; urllib.request.urlopen(sys.argv[1] + '/', timeout=3)" "$origin" 2>/dev/null; then
        fail "the server is gone after the quit"
    else
        pass "the server is gone after the quit"
    fi
else
    fail "\"Quit Dustwick\" ends the program"
fi

finish
