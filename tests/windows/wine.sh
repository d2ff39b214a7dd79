#!/bin/sh
# Runs a Windows program under Wine, headless, for CTest:
#
#   wine.sh PREFIX PROGRAM ARGS...
#
# PREFIX is the Wine prefix (a directory of the build tree), made the
# first time under a lock, since CTest starts several programs at once.
# No debug output, and no installers for .NET or HTML that a new prefix
# would offer.
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.made" ]; then
    mkdir -p "$(dirname "$prefix")"
    flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/.made" ] ||
        { wineboot --init && wineserver --wait && touch "$WINEPREFIX/.made"; }' \
        >/dev/null 2>&1
fi
exec wine "$@"
