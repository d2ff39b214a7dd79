#!/usr/bin/env bash
# Installs the DOS build into a scratch prefix, builds the consumer project
# from it as another project would, and runs its .COM inside DOSBox: its
# output, and its exit status for a key found and one not found.
#
#   check.sh BUILD SOURCE WORK
set -euo pipefail
source "$(dirname "$0")/../dosbox.sh"

build=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work/run"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ini/dos-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build" >/dev/null
com=$work/build/consumer.COM
[ -f "$com" ] || {
    echo "FAIL no consumer.COM: $(ls "$work/build")"
    exit 1
}
echo "consumer.COM: $(stat -c %s "$com") bytes"

if ! command -v dosbox >/dev/null; then
    echo "SKIPPED: dosbox is not installed; install it with: apt-get install dosbox"
    [ "${INI_REQUIRE_DOS:-}" = 1 ] && exit 1 # CI: it must run
    exit 77
fi
cp "$com" "$work/run/CONSUMER.COM"
printf '[s]\r\nk = found\r\n' >"$work/run/T.INI"
# A false IF still creates the file it redirects to: the line count is
# the number of levels reached.
{
    printf '@ECHO OFF\r\nCONSUMER T.INI s k > OUT1.TXT\r\n'
    printf 'IF ERRORLEVEL 1 ECHO X>>LEVEL1.TXT\r\n'
    printf 'CONSUMER T.INI s x > OUT2.TXT\r\n'
    printf 'IF ERRORLEVEL %s ECHO X>>LEVEL2.TXT\r\n' 4 5
} >"$work/run/RUN.BAT"
run_dosbox "$work" c "$work/run"

cd "$work/run"
problems=()
[ "$(cat OUT1.TXT 2>/dev/null)" = $'k = FOUND\r' ] ||
    problems+=("output for [s] k: $(od -c OUT1.TXT 2>&1 | head -3)")
[ ! -s LEVEL1.TXT ] || problems+=("ERRORLEVEL for [s] k is not 0")
[ -f OUT2.TXT ] && [ ! -s OUT2.TXT ] || problems+=("output for [s] x")
[ "$(grep -c X LEVEL2.TXT 2>/dev/null)" = 1 ] ||
    problems+=("ERRORLEVEL for [s] x is not 4 (INI_NOT_FOUND)")
if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL"
    printf '     %s\n' "${problems[@]}"
    exit 1
fi
echo "PASS consumer.COM in DOSBox"
