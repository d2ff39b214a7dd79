#!/usr/bin/env bash
# Checks the FreeDOS package INI.ZIP as a user gets it: unzip tests and
# unpacks it, its LSM names the project's version, and its BIN\INI.COM,
# run from the unpacked tree inside DOSBox, prints that version and looks
# up and replaces a value.
#
#   freedos_zip.sh INI.ZIP VERSION WORK
#
# Without unzip or dosbox the test reports itself skipped (exit status
# 77), unless INI_REQUIRE_DOS=1 is set in the environment.
set -euo pipefail
zip=$(realpath "$1") version=$2 work=$3
source "$(dirname "$0")/dosbox.sh"

skip() {
    if [ "${INI_REQUIRE_DOS:-}" = 1 ]; then
        echo "FAIL (INI_REQUIRE_DOS=1): $*"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}
for tool in unzip dosbox; do
    command -v $tool >/dev/null ||
        skip "$tool is not installed; install it with: apt-get install $tool"
done
fail() {
    echo "FAIL $*"
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
unzip -tq "$zip" >"$work/unzip.log" || fail "unzip -t: $(cat "$work/unzip.log")"
tree=$work/A
unzip -q "$zip" -d "$tree"
for file in APPINFO/INI.LSM BIN/INI.COM DOC/INI/INI.TXT DOC/INI/LICENSE.TXT \
    DOC/INI/CHANGES.TXT; do
    [ -f "$tree/$file" ] || fail "the package has no $file"
done
grep -q $'^Version: *'"$version"$'\r$' "$tree/APPINFO/INI.LSM" ||
    fail "APPINFO/INI.LSM does not give version $version: $(cat "$tree/APPINFO/INI.LSM")"
head -n 1 "$tree/APPINFO/INI.LSM" | grep -q $'^Begin3\r$' ||
    fail "APPINFO/INI.LSM does not begin with Begin3 and CR LF"

printf '[s]\r\nk = 1\r\n' >"$tree/T.INI"
printf '@ECHO OFF\r\n%s\r\n%s\r\n%s\r\n%s\r\n' \
    'A:\BIN\INI.COM --version >A:\VER.TXT' \
    'A:\BIN\INI.COM GET A:\T.INI s k >A:\GET1.TXT' \
    'A:\BIN\INI.COM SET A:\T.INI s k 2' \
    'A:\BIN\INI.COM GET A:\T.INI s k >A:\GET2.TXT' >"$tree/RUN.BAT"
run_dosbox "$work" a "$tree"

# Prints the file $1 of the tree, in any case, or nothing.
got() {
    local f
    f=$(find "$tree" -maxdepth 1 -iname "$1" | head -n 1)
    [ -n "$f" ] && cat "$f"
    return 0
}
[ "$(got VER.TXT)" = "ini $version"$'\r' ] ||
    fail "INI.COM --version printed: $(got VER.TXT | od -c | head -n 3)"
[ "$(got GET1.TXT)" = $'1\r' ] || fail "INI.COM GET printed: $(got GET1.TXT)"
[ "$(got GET2.TXT)" = $'2\r' ] ||
    fail "INI.COM GET after SET printed: $(got GET2.TXT)"
[ "$(got T.INI)" = $'[s]\r\nk = 2\r' ] || fail "T.INI afterwards: $(got T.INI)"
echo "PASS INI.ZIP $version: unpacked, INI.COM ran in DOSBox"
