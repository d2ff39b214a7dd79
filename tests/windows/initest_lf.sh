#!/bin/sh
# initest.exe under Wine, for fixtures/run_fixtures.sh, which compares the
# output with LF text: each CR LF of it made an LF, and a failure if a
# newline came without its CR. INI_WINE_RUN, INI_WINE_PREFIX and
# INI_INITEST name wine.sh, the prefix and the program.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
sh "$INI_WINE_RUN" "$INI_WINE_PREFIX" "$INI_INITEST" > "$out" || exit 1
if ! awk '!/\r$/ { bare = 1 } END { exit bare }' "$out"; then
    echo "initest.exe wrote a newline without its CR" >&2
    exit 1
fi
sed 's/\r$//' "$out"
