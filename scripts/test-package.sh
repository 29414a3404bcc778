#!/usr/bin/env bash
# The Debian package end to end, on this machine's own /usr: builds the package, checks it with
# lintian, installs it with apt, validates the installed menu entry and metainfo, starts the
# installed dustwick-web from PATH and fetches the page, starts the installed dustwick under
# Xvfb and sees its window, then removes the package and checks nothing of it is left in /usr.
#
# Needs root (or sudo without a password). Package tests on one machine take turns, and the
# package, with any package its installation brought in, is removed again however the test
# ends. Ends with one line "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
work="$build_dir/package-test"
package_dir="$build_dir/package"
lock_file=/var/lock/dustwick-package-test.lock

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; }
measure() { echo "MEASURE $1: $2"; }
check() {  # check NAME COMMAND...: passes when the command succeeds
    local name="$1"
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi
}
apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600 "$@"
}
package_installed() {
    dpkg-query -W -f='${Status}' dustwick 2>/dev/null | grep -q 'install ok installed'
}
now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }

web_pid=""
new_packages=()
must_remove=0
removed=0

remove_package() {
    if [ "$must_remove" -eq 1 ] && { package_installed || [ "${#new_packages[@]}" -gt 0 ]; }; then
        apt_get remove --purge dustwick "${new_packages[@]}" >"$work/remove.log" 2>&1
    fi
    removed=1
}

cleanup() {
    if [ -n "$web_pid" ]; then
        kill "$web_pid" 2>/dev/null
        wait "$web_pid" 2>/dev/null
    fi
    if [ "$removed" -eq 0 ]; then
        remove_package
        echo "$passed passed, $((failed + 1)) failed"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rm -rf "$work"
mkdir -p "$work"

if ! as_root true 2>/dev/null; then
    echo "the package test installs into /usr: run it as root or with password-less sudo"
    removed=1
    echo "0 passed, 1 failed"
    exit 1
fi

# One package test at a time on this machine: each installs and removes the same package.
if ! { exec 9>>"$lock_file"; } 2>/dev/null; then exec 9>>/tmp/dustwick-package-test.lock; fi
if ! flock -w 1500 9; then
    fail "another package test held the machine for 25 minutes"
    removed=1
    echo "$passed passed, $failed failed"
    exit 1
fi

# A dustwick in /usr/bin that no package owns is someone's own copy: leave it alone.
for program in /usr/bin/dustwick /usr/bin/dustwick-web /usr/bin/dustwick-cli; do
    if [ -e "$program" ] && ! dpkg -S "$program" >/dev/null 2>&1; then
        fail "$program exists and is not from the dustwick package: not installing over it"
        removed=1
        echo "$passed passed, $failed failed"
        exit 1
    fi
done

# --- the package ---------------------------------------------------------------------------------
echo "== building the package"
started=$(now)
if ! deb=$(PACKAGE_DIR="$package_dir" "$root/scripts/package.sh"); then
    fail "the package builds"
    removed=1
    echo "$passed passed, $failed failed"
    exit 1
fi
pass "the package builds: $(basename "$deb")"
measure "package build (cpack, from a finished build)" "$(seconds_since "$started")"
measure "package size" "$(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"

project_version=$(sed -nE 's/^project\(Dustwick VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
check "the package's version is the project's ($project_version)" \
    test "$(dpkg-deb -f "$deb" Version)" = "$project_version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "dependencies are computed from the binaries (WebKitGTK, GTK, AppIndicator, libnotify) plus libflatpak and libcurl, opened on first use" \
    bash -c 'for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libayatana-appindicator3-1 libnotify4 libcurl4 libc6 libflatpak0; do
                 grep -qE "(^|, )$lib( |,|$)" <<<"$1" || { echo "missing $lib"; exit 1; }; done' _ "$depends"

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^$' | sort >"$work/contents"
desktop_entry=$(grep -E '^/usr/share/applications/[^/]+\.desktop$' "$work/contents" | head -1)
desktop_id=$(basename "${desktop_entry:-none.desktop}" .desktop)
expected=(/usr/bin/dustwick /usr/bin/dustwick-web /usr/bin/dustwick-cli "/usr/share/applications/$desktop_id.desktop"
    "/usr/share/metainfo/$desktop_id.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$desktop_id.svg"
    /usr/share/man/man1/dustwick.1.gz /usr/share/man/man1/dustwick-web.1.gz /usr/share/man/man1/dustwick-cli.1.gz
    /usr/share/bash-completion/completions/dustwick-cli /usr/share/zsh/vendor-completions/_dustwick-cli
    /usr/share/fish/vendor_completions.d/dustwick-cli.fish
    /usr/share/doc/dustwick/copyright /usr/share/doc/dustwick/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$desktop_id.png")
done
missing=$(printf '%s\n' "${expected[@]}" | sort | comm -23 - "$work/contents")
check "the package holds the three programs, the completions, the menu entry $desktop_id, the icons, metainfo, manual pages and docs" \
    test -z "$missing"
[ -z "$missing" ] || echo "missing from the package: $missing"

echo "== lintian"
lintian --info "$deb" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
check "lintian reports no errors" bash -c '! grep -q "^E: " "$1"' _ "$work/lintian.log"

# --- installed ---------------------------------------------------------------------------------
# What the package's folders were before, so the removal can be checked against them.
while read -r path; do
    if [ -d "$path" ]; then echo "$path"; fi
done <"$work/contents" >"$work/folders-before"
find /usr \( -iname '*dustwick*' -o -iname "*$desktop_id*" \) 2>/dev/null | sort >"$work/named-before"

echo "== installing with apt"
must_remove=1
started=$(now)
apt_get install "$deb" >"$work/install.log" 2>&1
install_status=$?
install_time=$(seconds_since "$started")
mapfile -t new_packages < <(awk '/^The following NEW packages will be installed:/ { list = 1; next }
                                 list && /^  / { for (i = 1; i <= NF; i++) print $i; next }
                                 { list = 0 }' "$work/install.log" | grep -vx dustwick)
if [ "$install_status" -eq 0 ] && package_installed; then
    pass "apt-get installs the package"
else
    tail -20 "$work/install.log"
    fail "apt-get installs the package"
fi
measure "install with apt" "$install_time (packages it brought in: ${new_packages[*]:-none})"

check "desktop-file-validate accepts the installed menu entry" \
    desktop-file-validate "/usr/share/applications/$desktop_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$desktop_id.metainfo.xml" >"$work/appstream.log" 2>&1
appstream_status=$?
cat "$work/appstream.log"
check "appstreamcli validates the installed metainfo" test "$appstream_status" -eq 0
check "the metainfo names the project's version as its release" \
    grep -q "<release version=\"$project_version\"" "/usr/share/metainfo/$desktop_id.metainfo.xml"
check "man finds the three manual pages" \
    bash -c 'man -w dustwick >/dev/null && man -w dustwick-web >/dev/null && man -w dustwick-cli >/dev/null'

echo "== the installed dustwick-cli"
cli_home="$work/cli"
mkdir -p "$cli_home/config" "$cli_home/cache" "$cli_home/data"
cli_version=$(env PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$cli_home" XDG_CONFIG_HOME="$cli_home/config" \
    XDG_CACHE_HOME="$cli_home/cache" XDG_DATA_HOME="$cli_home/data" dustwick-cli version 2>&1)
check "dustwick-cli from PATH prints the project's version" test "$cli_version" = "dustwick-cli $project_version"
# The completion as bash-completion loads it on demand: sourced, then asked for the subcommands.
check "the installed bash completion loads and completes dustwick-cli's subcommands" \
    bash -c 'source /usr/share/bash-completion/completions/dustwick-cli && complete -p dustwick-cli >/dev/null &&
             COMP_WORDS=(dustwick-cli cl) COMP_CWORD=1 && _dustwick_cli && [ "${COMPREPLY[*]}" = clean ]'

echo "== the installed dustwick-web"
web_home="$work/web"
mkdir -p "$web_home/config" "$web_home/cache" "$web_home/data"
(
    cd "$web_home" || exit 1
    exec env PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$web_home" XDG_CONFIG_HOME="$web_home/config" \
        XDG_CACHE_HOME="$web_home/cache" XDG_DATA_HOME="$web_home/data" dustwick-web --port 0
) >"$work/web.out" 2>"$work/web.err" &
web_pid=$!
address=""
for _ in $(seq 1 100); do
    address=$(sed -nE 's|^Dustwick is running at (http://127\.0\.0\.1:[0-9]+)/#token=([0-9a-f]+)$|\1 \2|p' "$work/web.out")
    [ -n "$address" ] && break
    kill -0 "$web_pid" 2>/dev/null || break
    sleep 0.2
done
read -r base token <<<"${address:-none none}"
check "dustwick-web from PATH prints its address" test -n "$address"
check "the page comes from the installed dustwick-web" \
    bash -c 'curl -fsS --max-time 10 "$1/" | grep -q "<title>Dustwick</title>"' _ "$base"
settings='{"newSettings":{"scheduleEnabled":false,"intervalHours":168,"thresholdBytes":2147483648,
  "launchAtLogin":true,"minimiseToTray":true,"defaultCleanMode":"trash","telemetryEnabled":false,
  "autoCheckUpdates":false}}'
reply=$(curl -fsS --max-time 10 -X POST -H "X-Dustwick-Token: $token" -H 'Content-Type: application/json' \
    --data "$settings" "$base/ipc/save_settings" 2>&1)
login_entry="$web_home/config/autostart/dustwick.desktop"
check "the installed copy's login entry starts /usr/bin/dustwick-web with the installed icon" \
    bash -c '[ "$1" = "{\"ok\":null}" ] && grep -qx "Exec=\"/usr/bin/dustwick-web\"" "$2" &&
             grep -qx "Icon=$3" "$2" && desktop-file-validate "$2"' _ "$reply" "$login_entry" "$desktop_id"
[ -f "$login_entry" ] && cat "$login_entry"
kill "$web_pid" 2>/dev/null
wait "$web_pid" 2>/dev/null
web_pid=""

echo "== the installed dustwick under Xvfb"
shot="$package_dir/installed-window.png"
PYTHONDONTWRITEBYTECODE=1 timeout 180 xvfb-run -a -s "-screen 0 1600x1000x24" \
    dbus-run-session -- env PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/python3 \
    "$root/tests/package/installed_window.py" "/usr/share/applications/$desktop_id.desktop" "$shot" 2>&1 |
    grep --line-buffered -v '^dbus-daemon\[' | tee "$work/window.log"
window_passed=$(grep -c '^PASS ' "$work/window.log")
window_failed=$(grep -c '^FAIL ' "$work/window.log")
passed=$((passed + window_passed))
failed=$((failed + window_failed))
[ "$window_passed" -gt 0 ] || fail "the installed window's checks ran"
[ -f "$shot" ] && echo "screenshot: $shot"

# --- removed -----------------------------------------------------------------------------------
echo "== removing with apt"
started=$(now)
remove_package
measure "remove with apt" "$(seconds_since "$started")"
check "apt-get removes the package" bash -c '! dpkg-query -W -f="\${Status}" dustwick 2>/dev/null | grep -q "ok installed"'
left=""
while read -r path; do
    if [ -e "$path" ] && ! grep -qxF "$path" "$work/folders-before"; then left+="$path"$'\n'; fi
done <"$work/contents"
find /usr \( -iname '*dustwick*' -o -iname "*$desktop_id*" \) 2>/dev/null | sort |
    comm -13 "$work/named-before" - >"$work/named-after"
left+=$(cat "$work/named-after")
check "nothing of the package is left in /usr" test -z "$left"
[ -z "$left" ] || printf 'left behind:\n%s\n' "$left"
check "no dustwick, dustwick-web or dustwick-cli is left on PATH" \
    bash -c '! PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v dustwick && ! PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v dustwick-web &&
             ! PATH=/usr/sbin:/usr/bin:/sbin:/bin command -v dustwick-cli'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
