#!/usr/bin/env bash
# Runs INI.COM and PLATEST.COM on the cases of tests/dos/drives.txt, each
# with a floppy of its own as drive B: (write-protected, missing, full, or a
# FAT image where a cut may be ignored), and compares what they leave with
# the expected results: ERRORLEVEL, standard output and the files on B:.
#
#   run_drives.sh dosbox  INI.COM PLATEST.COM CASES WORK
#   run_drives.sh freedos INI.COM PLATEST.COM CASES WORK IMAGE
#
# Under FreeDOS (the kernel, booted in QEMU from a copy of the boot floppy
# IMAGE as A:) each case is one boot, with its B: attached as QEMU's second
# floppy drive: read-only for "ro", without a medium for "none". Inside
# DOSBox, A: is a mounted directory and each case's B: a FAT image that
# IMGMOUNT attaches, all in one start; DOSBox can neither write-protect an
# image nor leave a drive empty, so those cases are skipped there, visibly.
# The images are made and read with mtools. A case whose results are
# missing failed, and so does a run that never reached its mark (a prompt
# that waits for a key is stopped by a timeout). For a case with a
# drives/NAME/stderr.txt, the error output of its INI lines (run from A:,
# through ERR.COM as run_dos.sh runs them) must be that file's lines, in
# the order of the table.
#
# Without the emulator, mtools or the image the test reports itself skipped
# (exit status 77), unless INI_REQUIRE_DOS=1 is set in the environment.
set -euo pipefail

mode=$1 ini=$(realpath "$2") platest=$(realpath "$3") cases=$(realpath "$4")
work=$5 image=${6:-}
err_com=$(dirname "$ini")/ERR.COM
source "$(dirname "$0")/../compare_tree.sh"
source "$(dirname "$0")/dosbox.sh"
source "$(dirname "$0")/dos_tools.sh"
need_dos_tools "$mode" "$image" mformat mcopy

rm -rf "$work"
mkdir -p "$work/tree/R"
tree=$work/tree
export MTOOLS_NO_VFAT=1 # 8.3 names only, as DOS makes them
case_dir=$(dirname "$cases")/drives

# The lines of the table, by index: case, runs, drive, dir, level, stdout,
# command; and the cases in their order.
trim() { sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$1"; }
l_case=() l_runs=() l_drive=() l_dir=() l_level=() l_out=() l_cmd=()
names=()
while IFS= read -r line; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    IFS='|' read -r name runs drive dir level out cmd <<<"$line"
    cmd=$(trim "$cmd")
    while [[ "$cmd" =~ \{(.)\*([0-9]+)\} ]]; do
        run=$(printf "%${BASH_REMATCH[2]}s" "" | tr ' ' "${BASH_REMATCH[1]}")
        cmd=${cmd/"${BASH_REMATCH[0]}"/$run}
    done
    name=$(trim "$name")
    [[ " ${names[*]} " == *" $name "* ]] || names+=("$name")
    l_case+=("$name") l_runs+=("$(trim "$runs")") l_drive+=("$(trim "$drive")")
    l_dir+=("$(trim "$dir")") l_level+=("$(trim "$level")")
    l_out+=("$(trim "$out")") l_cmd+=("$cmd")
done <"$cases"

# The first line of case $1: its runs and drive.
first_line() {
    local i
    for i in "${!l_case[@]}"; do
        [ "${l_case[$i]}" = "$1" ] && echo "$i" && return
    done
}
runs_here() {
    local i
    i=$(first_line "$1")
    [ "$mode" = freedos ] || [ "${l_runs[$i]}" = both ]
}
drive_of() {
    local i
    i=$(first_line "$1")
    echo "${l_drive[$i]}"
}
# Returns 0 when case $1 checks the error output of its INI lines.
checks_err() {
    [ -f "$case_dir/$1/stderr.txt" ]
}

# Makes B: of case $1 in $2: a fresh 1.44 MB FAT12 floppy with the files of
# in/ and, for fullN, FILL.BIN over all its free clusters but N.
make_floppy() {
    local name=$1 img=$2 drive free
    drive=$(drive_of "$name")
    mformat -C -f 1440 -i "$img" ::
    if [ -d "$case_dir/$name/in" ]; then
        (cd "$case_dir/$name/in" && mcopy -s -i "$img" ./* ::/)
    fi
    if [[ "$drive" =~ ^full([0-9]+)$ ]]; then
        free=$(mdir -i "$img" :: | sed -n 's/^ *\([0-9 ]*\) bytes free.*/\1/p' |
            tr -d ' ')
        head -c $((free - BASH_REMATCH[1] * 512)) /dev/zero >"$work/$name.fill"
        mcopy -i "$img" "$work/$name.fill" ::/FILL.BIN
    fi
}

# Batch lines that run the lines of case $1 and keep each one's output in
# \R\Ck.O and its ERRORLEVEL in \R\Ck.L, one line per level reached: a
# false IF still creates the file it redirects to. The mark \R\NAME.END
# says the case ran to its end.
case_lines() {
    local name=$1 i program rest level
    for i in "${!l_case[@]}"; do
        [ "${l_case[$i]}" = "$name" ] || continue
        if [ "${l_dir[$i]}" = B ]; then
            printf 'B:\r\nCD \\\r\n'
        else
            printf 'A:\r\nCD \\%s\r\n' "$name"
        fi
        read -r program rest <<<"${l_cmd[$i]}"
        if [ "$program" = INI ] && checks_err "$name"; then
            printf 'A:\\ERR.COM %s %s >A:\\R\\C%s.O\r\n' "$i" "$rest" "$i"
        else
            printf 'A:\\%s.COM %s >A:\\R\\C%s.O\r\n' "$program" "$rest" "$i"
        fi
        for level in 1 2 3 4; do
            printf 'IF ERRORLEVEL %s ECHO X>>A:\\R\\C%s.L\r\n' "$level" "$i"
        done
    done
    printf 'A:\r\nCD \\\r\nECHO X>A:\\R\\%s.END\r\n' "$name"
}

for name in "${names[@]}"; do
    mkdir -p "$tree/$name"
done
cp "$ini" "$tree/INI.COM"
cp "$platest" "$tree/PLATEST.COM"
cp "$err_com" "$tree/ERR.COM"

if [ "$mode" = freedos ]; then
    printf '\xb0\x00\xe6\xf4\xcd\x20' >"$tree/QEXIT.COM" # see run_dos.sh
    disk=$work/disk.img
    cp "$image" "$disk"
    chmod u+w "$disk"
    mcopy -s -i "$disk" "$tree/"* ::/
    for name in "${names[@]}"; do
        drive=$(drive_of "$name") floppy=()
        case $drive in
        none) floppy=(-drive if=floppy,index=1) ;;
        ro)
            make_floppy "$name" "$work/$name.img"
            floppy=(-drive "file=$work/$name.img,format=raw,if=floppy,index=1,readonly=on")
            ;;
        *)
            make_floppy "$name" "$work/$name.img"
            floppy=(-drive "file=$work/$name.img,format=raw,if=floppy,index=1")
            ;;
        esac
        case_lines "$name" >"$work/RUN.BAT"
        printf '@ECHO OFF\r\nCALL A:\\RUN.BAT\r\nA:\\QEXIT.COM\r\n' \
            >"$work/AUTOEXEC.BAT"
        mcopy -o -i "$disk" "$work/RUN.BAT" "$work/AUTOEXEC.BAT" ::/
        status=0
        timeout 30 qemu-system-i386 -display none -no-reboot -m 16 \
            -drive file="$disk",format=raw,if=floppy "${floppy[@]}" -boot a \
            -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
            >"$work/qemu-$name.log" 2>&1 || status=$?
        [ $status -eq 1 ] ||
            echo "QEMU ended with $status for $name (124: timed out)"
    done
    rm -rf "$tree/R"
    mcopy -s -n -i "$disk" ::/R "$tree/"
else
    # One start: each case's image attached as B:, its lines run from a
    # batch file of their own, the image detached again.
    for k in "${!names[@]}"; do
        name=${names[$k]}
        runs_here "$name" || continue
        make_floppy "$name" "$work/$name.img"
        printf 'IMGMOUNT B %s -t floppy\r\nCALL A:\\RUN%s.BAT\r\nIMGMOUNT -u B\r\n' \
            "$(realpath "$work/$name.img")" "$k"
        { printf '@ECHO OFF\r\n' && case_lines "$name"; } >"$tree/RUN$k.BAT"
    done >"$tree/RUN.BAT"
    run_dosbox "$work" a "$tree"
fi

# Prints the file of the results named $1 (any case), or nothing.
result() {
    local f
    f=$(find "$tree" -maxdepth 2 -ipath "*/r/$1" | head -n 1)
    [ -n "$f" ] && cat "$f"
    return 0
}
# Copies the tree $1 to $2 as a reader sees it: each file's bytes up to
# its first Ctrl-Z; without the files that drives/NAME/loose names.
text_view() {
    local from=$1 to=$2 name=$3 f
    mkdir -p "$to"
    [ -d "$from" ] || return 0
    (cd "$from" && find . -type f | sed 's|^\./||') | while IFS= read -r f; do
        if [ -f "$case_dir/$name/loose" ] &&
            grep -qixF "$f" "$case_dir/$name/loose"; then
            continue
        fi
        mkdir -p "$to/$(dirname "$f")"
        sed -z 's/\x1a.*//;q' "$from/$f" >"$to/$f"
    done
}

passed=0 failed=0 skipped=0
for name in "${names[@]}"; do
    problems=()
    if ! runs_here "$name"; then
        echo "SKIP $name: FreeDOS only (see drives.txt)"
        skipped=$((skipped + 1))
        continue
    fi
    [ -n "$(result "$name.END")" ] || problems+=("the case did not run to its end")
    : >"$work/$name.err.got"
    for i in "${!l_case[@]}"; do
        [ "${l_case[$i]}" = "$name" ] || continue
        [[ "${l_cmd[$i]}" == "INI "* ]] && result "C$i.E" >>"$work/$name.err.got"
        want=$work/C$i.expected got=$work/C$i.got
        if [ "${l_out[$i]}" = - ]; then
            : >"$want"
        else
            printf '%s\r\n' "${l_out[$i]}" >"$want"
        fi
        result "C$i.O" >"$got"
        cmp -s "$got" "$want" ||
            problems+=("${l_cmd[$i]:0:50}: output differs: diff $want $got")
        level=$(result "C$i.L" | grep -c X || true)
        [ "$level" = "${l_level[$i]}" ] ||
            problems+=("${l_cmd[$i]:0:50}: ERRORLEVEL $level, expected ${l_level[$i]}")
    done
    if checks_err "$name"; then
        sed -z 's/\n/\r\n/g' <"$case_dir/$name/stderr.txt" >"$work/$name.err.want"
        cmp -s "$work/$name.err.got" "$work/$name.err.want" ||
            problems+=("error output differs: diff $work/$name.err.want $work/$name.err.got")
    fi
    if [ "$(drive_of "$name")" != none ]; then
        mkdir -p "$work/$name.got" "$work/$name.want"
        mcopy -s -n -i "$work/$name.img" ::/ "$work/$name.got/" 2>/dev/null || true
        [ -d "$case_dir/$name/out" ] &&
            cp -R "$case_dir/$name/out/." "$work/$name.want/"
        [ -f "$work/$name.fill" ] && cp "$work/$name.fill" "$work/$name.want/FILL.BIN"
        text_view "$work/$name.got" "$work/$name.got-text" "$name"
        text_view "$work/$name.want" "$work/$name.want-text" "$name"
        compare_tree "$work/$name.got-text" "$work/$name.want-text"
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        printf '     %s\n' "${problems[@]}"
        failed=$((failed + 1))
    fi
done

echo "$mode: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
