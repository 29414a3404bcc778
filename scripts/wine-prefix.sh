# The Wine set-up the Windows suites share (sourced by scripts/test-windows.sh and
# scripts/test-windows-shell.sh): one 64-bit prefix inside the Windows build folder, made once
# (about 20 s and 700 MB, so the two suites do not each pay for one), with no debug output, no
# desktop integration and no .NET or HTML engine to install; Wine's Recycle Bin (the Linux trash)
# in a folder of the build.
#
#   source scripts/wine-prefix.sh BUILD_DIR     # BUILD_DIR: the Windows build folder
#   wine_start                                  # the server and its services, before the tests
#
# The caller stops the server with `wineserver -k` when it is done.
export WINEPREFIX="$1/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export XDG_DATA_HOME="$1/wine-data"
mkdir -p "$XDG_DATA_HOME"

wine_start() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Making a Wine prefix (about 20 s)"
        wineboot --init >/dev/null 2>&1
        wineserver -w
    fi
    # The server and its services first: otherwise the first program started under CTest starts
    # them, and CTest can wait on a pipe they inherited.
    wineserver -p
    wine cmd /c exit 0 >/dev/null 2>&1
}
