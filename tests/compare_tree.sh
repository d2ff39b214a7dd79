# Sourced by the fixture runners: compares the files a program left with
# the expected ones.

# Lists the regular files below $1, as "lower-case-name<TAB>path", sorted.
# DOS names are case-insensitive, so names compare in lower case.
list_files() {
    (cd "$1" && find . -type f | sed 's|^\./||' |
        while IFS= read -r f; do
            printf '%s\t%s\n' "$(printf '%s' "$f" | tr 'A-Z' 'a-z')" "$f"
        done | sort)
}

# Compares the tree $1 (what is there) with $2 (what is expected; it may be
# missing: no files at all). Appends what differs to the array `problems`.
compare_tree() {
    local got=$1 want=$2 got_list want_list key path expected
    got_list=$(list_files "$got")
    want_list=""
    [ -d "$want" ] && want_list=$(list_files "$want")
    if [ "$(cut -f1 <<<"$got_list")" != "$(cut -f1 <<<"$want_list")" ]; then
        problems+=("files left: [$(cut -f1 <<<"$got_list" | tr '\n' ' ')]," \
            "expected: [$(cut -f1 <<<"$want_list" | tr '\n' ' ')]")
        return
    fi
    while IFS=$'\t' read -r key path; do
        [ -n "$key" ] || continue
        expected=$(grep -P "^\Q$key\E\t" <<<"$want_list" | cut -f2)
        if [[ "$key" == tmp.ini || "$key" == */tmp.ini ]] && is_journal "$got/$path" "$want/$expected"; then
            continue
        fi
        if ! cmp -s "$got/$path" "$want/$expected"; then
            problems+=("$key differs: cmp $want/$expected $got/$path")
        fi
    done <<<"$got_list"
}

# Succeeds when $1 is the text $2 followed by the update's record (a
# Ctrl-Z and its first line; the rest names the file and a mark of its
# own, which differ from run to run).
is_journal() {
    local pos
    pos=$(LC_ALL=C grep -obUaP '\x1a' "$1" | head -n 1 | cut -d: -f1)
    [ -n "$pos" ] &&
        cmp -s <(head -c "$pos" "$1") "$2" &&
        cmp -s <(tail -c +"$((pos + 1))" "$1" | head -c 16) \
            <(printf '\032ini-journal 2\r\n')
}
