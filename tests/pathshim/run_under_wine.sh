#!/bin/sh
# Runs the Trelvix test program under Wine in a prefix made for this run
# and removed afterwards, so no state carries over between runs and no
# user's own prefix is touched.
#   run_under_wine.sh <wine> <wineserver> <program.exe>
set -u
wine=$1
wineserver=$2
program=$3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/trelvix-wine.XXXXXX") || exit 1
export WINEPREFIX="$prefix"
cleanup() {
    "$wineserver" -k >/dev/null 2>&1
    rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export WINEARCH=win32
export WINEDEBUG=-all
# No desktop integration, no .NET or HTML engine installers: nothing that
# wants a display or a download while the prefix is made.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# UTF-8 file names on the Unix side, and a user whose name, profile and
# temp folder lie outside every single-byte code page.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export USER="用户😀" LOGNAME="用户😀"

if ! "$wine" wineboot -i >"$prefix/wineboot.log" 2>&1; then
    echo "run_under_wine: making the prefix failed:" >&2
    cat "$prefix/wineboot.log" >&2
    exit 1
fi
"$wineserver" -w

"$wine" "$program"
status=$?
"$wineserver" -w
exit $status
