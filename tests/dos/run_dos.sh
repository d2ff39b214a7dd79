#!/usr/bin/env bash
# Runs the DOS programs inside a DOS and compares what they leave with the
# expected results:
#   - INITEST.COM on every fixture directory of tests/fixtures and on the
#     rows of its number table (the same ones the Linux build runs on):
#     console output, exit status 0, files;
#   - INI.COM and INITEST.COM on the cases of tests/dos/cases.txt: exit
#     status (ERRORLEVEL), standard output, files and their attributes, and
#     for a case with a stderr.txt beside its in/ and out/ the error output
#     too, which INI.COM writes there through ERR.COM (from INI.COM's
#     directory), since no DOS shell redirects it. ERR.COM also measures
#     the stack that INI.COM took: the case prints it, fails where it
#     reached the floor of the runtime's 8 KB, and the run ends with the
#     deepest. MSGTEST.COM (the command's message table), also from
#     INI.COM's directory, runs where a case names it.
#
#   run_dos.sh dosbox  INITEST.COM INI.COM FIXTURES CASES WORK
#   run_dos.sh freedos INITEST.COM INI.COM FIXTURES CASES WORK IMAGE
#
# CASES is a case table, or several joined by ':' (their cases all in the
# first one's cases/); a case of a later table replaces the one of the same
# name.
#
# Everything runs on drive A:. Under FreeDOS (the kernel, booted in QEMU)
# A: is a copy of the boot floppy IMAGE, filled and read with mtools,
# attributes included; FreeDOS runs it all in one boot, and one more boot
# for each other DOS version a case asks for (VERSION= in CONFIG.SYS).
# Inside DOSBox (its own DOS) A: is a directory of the host, mounted, in
# one start, with VER SET for the other versions. DOSBox 0.74 keeps no DOS
# attributes on a mounted directory, and on a FAT image it neither cuts a
# file with a write of 0 bytes nor heeds the read-only attribute: so the
# cases that set attributes are skipped there, visibly.
# A batch file runs the cases and writes a mark at its end; a case whose
# results are missing failed, and so does a run that never reached the
# mark (a program that hung is stopped by a timeout).
#
# Without the emulator, mtools or the image the test reports itself skipped
# (exit status 77), unless INI_REQUIRE_DOS=1 is set in the environment.
set -euo pipefail

mode=$1 initest=$(realpath "$2") ini=$(realpath "$3")
fixtures=$(realpath "$4") work=$6 image=${7:-}
IFS=: read -r -a case_tables <<<"$5"
cases=$(realpath "${case_tables[0]}")
err_com=$(dirname "$ini")/ERR.COM
source "$(dirname "$0")/../compare_tree.sh"
source "$(dirname "$0")/dosbox.sh"
source "$(dirname "$0")/dos_tools.sh"
source "$(dirname "$0")/../fixtures/numbers.sh"
if [ "$mode" = dosbox ]; then
    need_dos_tools dosbox ""
else
    need_dos_tools freedos "$image" mcopy mattrib
fi

rm -rf "$work"
mkdir -p "$work/tree/R" "$work/got"
disk=$work/disk.img tree=$work/tree
export MTOOLS_NO_VFAT=1 # 8.3 names only, as DOS makes them

crlf() { sed -z 's/\n/\r\n/g'; }

# The cases of the table, by index: name, DOS version, directory,
# attributes, level, stdout, command.
trim() { sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$1"; }
c_name=() c_dos=() c_dir=() c_attr=() c_level=() c_out=() c_cmd=()
while IFS= read -r line; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    IFS='|' read -r name dos dir attr level out cmd <<<"$line"
    cmd=$(trim "$cmd")
    while [[ "$cmd" =~ \{(.)\*([0-9]+)\} ]]; do
        run=$(printf "%${BASH_REMATCH[2]}s" "" | tr ' ' "${BASH_REMATCH[1]}")
        cmd=${cmd/"${BASH_REMATCH[0]}"/$run}
    done
    # A case of a later table replaces the one of the same name.
    name=$(trim "$name") i=${#c_name[@]}
    for k in "${!c_name[@]}"; do
        [ "${c_name[$k]}" = "$name" ] && i=$k
    done
    c_name[i]=$name c_dos[i]=$(trim "$dos") c_dir[i]=$(trim "$dir")
    c_attr[i]=$(trim "$attr") c_level[i]=$(trim "$level")
    c_out[i]=$(trim "$out") c_cmd[i]=$cmd
done < <(cat "${case_tables[@]}")
case_dir=$(dirname "$cases")/cases

# The fixtures' names and directories, the number table's rows with them.
f_name=() f_dir=()
number_fixtures "$fixtures/numbers.txt" "$work/numbers"
for dir in "$fixtures"/*/ "$work/numbers"/*/; do
    f_name+=("$(basename "$dir")") f_dir+=("${dir%/}")
done

# The files each run finds: A:\NAME for every fixture and case.
for i in "${!f_name[@]}"; do
    mkdir "$work/tree/${f_name[$i]}"
    [ -d "${f_dir[$i]}/in" ] && cp -R "${f_dir[$i]}/in/." "$work/tree/${f_name[$i]}/"
done
for i in "${!c_name[@]}"; do
    name=${c_name[$i]}
    mkdir "$work/tree/$name"
    [ -d "$case_dir/$name/in" ] && cp -R "$case_dir/$name/in/." "$work/tree/$name/"
done
cp "$initest" "$work/tree/INITEST.COM"
cp "$ini" "$work/tree/INI.COM"
cp "$err_com" "$work/tree/ERR.COM"
cp "$(dirname "$ini")/MSGTEST.COM" "$work/tree/MSGTEST.COM"

# Returns 0 when case $1 runs on this DOS: see above for DOSBox; a case
# whose DOS is "dosbox" runs in DOSBox alone (FreeDOS's shell refuses a
# line that DOSBox cuts).
runs_here() {
    if [ "$mode" = freedos ]; then
        [ "${c_dos[$1]}" != dosbox ]
    else
        [ "${c_attr[$1]}" = - ]
    fi
}

# Returns 0 when case $1 checks the error output.
checks_err() {
    [ -f "$case_dir/${c_name[$1]}/stderr.txt" ]
}

# Batch lines that run case $1 and keep its output in \R\C$1.O and its
# ERRORLEVEL in \R\C$1.L, one line per level reached: a false IF still
# creates the file it redirects to, so the line count is the level.
case_lines() {
    local i=$1 dir=${c_dir[$1]} program rest
    read -r program rest <<<"${c_cmd[$i]}"
    [ "$dir" = . ] && dir="" || dir="\\${dir}"
    printf 'CD \\%s%s\r\n' "${c_name[$i]}" "$dir"
    if checks_err "$i"; then
        printf '\\ERR.COM %s %s >\\R\\C%s.O\r\n' "$i" "$rest" "$i"
    else
        printf '\\%s.COM %s >\\R\\C%s.O\r\n' "$program" "$rest" "$i"
    fi
    for level in 1 2 3 4; do
        printf 'IF ERRORLEVEL %s ECHO X>>\\R\\C%s.L\r\n' "$level" "$i"
    done
}

# The batch file of one run: the fixtures and the cases of DOS version $1
# ("-": the DOS's own), ending with the mark \R\DONE$2.
batch_for() {
    local dos=$1 mark=$2 i
    printf '@ECHO OFF\r\nA:\r\n'
    if [ "$dos" = - ]; then
        for i in "${!f_name[@]}"; do
            printf 'CD \\%s\r\n\\INITEST.COM >\\R\\F%s.O\r\n' "${f_name[$i]}" "$i"
            for level in 1 2 3 4; do
                printf 'IF ERRORLEVEL %s ECHO X>>\\R\\F%s.L\r\n' "$level" "$i"
            done
        done
    fi
    for i in "${!c_name[@]}"; do
        [ "${c_dos[$i]/#dosbox/-}" = "$dos" ] && runs_here "$i" && case_lines "$i"
    done
    printf 'CD \\\r\nECHO X>\\R\\DONE%s\r\n' "$mark"
}

versions=(-)
for dos in "${c_dos[@]}"; do
    dos=${dos/#dosbox/-}
    [[ " ${versions[*]} " == *" $dos "* ]] || versions+=("$dos")
done

if [ "$mode" = freedos ]; then
    cp "$image" "$disk"
    mcopy -n -i "$disk" ::CONFIG.SYS "$work/CONFIG.ORG"
    mcopy -s -i "$disk" "$tree/"* ::/
fi
for i in "${!c_name[@]}"; do
    [ "$mode" = freedos ] || break
    for entry in ${c_attr[$i]}; do
        [ "$entry" = - ] && continue
        file=${entry%%=*} letters=${entry#*=} flags=()
        for ((k = 0; k < ${#letters}; k++)); do
            flags+=("+${letters:$k:1}")
        done
        mattrib -i "$disk" "${flags[@]}" "::/${c_name[$i]}/${file//\\//}"
    done
done

finished=()
if [ "$mode" = dosbox ]; then
    # One start: each version's cases behind a VER SET (5.0 is DOSBox's
    # own), the DOS's own version last, where a hang loses least.
    {
        for v in "${!versions[@]}"; do
            [ $v -eq 0 ] && continue
            dos=${versions[$v]}
            printf 'VER SET %s %s\r\n' "${dos%%.*}" "${dos#*.}"
            printf 'CALL A:\\RUN%s.BAT\r\n' "$v"
        done
        printf 'VER SET 5 0\r\nCALL A:\\RUN0.BAT\r\n'
    } >"$tree/RUN.BAT"
    for v in "${!versions[@]}"; do
        batch_for "${versions[$v]}" "$v" >"$tree/RUN$v.BAT"
    done
    run_dosbox "$work" a "$tree"
else
    # A .COM that leaves QEMU through its debug-exit device (QEMU then
    # exits with status 1): mov al,0 / out 0F4h,al / int 20h.
    printf '\xb0\x00\xe6\xf4\xcd\x20' >"$work/QEXIT.COM"
    mcopy -i "$disk" "$work/QEXIT.COM" ::/
    for v in "${!versions[@]}"; do
        dos=${versions[$v]}
        batch_for "$dos" "$v" >"$work/RUN$v.BAT"
        printf '@ECHO OFF\r\nCALL A:\\RUN%s.BAT\r\nA:\\QEXIT.COM\r\n' "$v" \
            >"$work/AUTOEXEC.BAT"
        cp "$work/CONFIG.ORG" "$work/CONFIG.SYS"
        [ "$dos" = - ] || printf 'VERSION=%s\r\n' "$dos" >>"$work/CONFIG.SYS"
        mcopy -o -i "$disk" "$work/RUN$v.BAT" "$work/AUTOEXEC.BAT" \
            "$work/CONFIG.SYS" ::/
        status=0
        timeout 90 qemu-system-i386 -display none -no-reboot -m 16 \
            -drive file="$disk",format=raw,if=floppy -boot a \
            -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
            >"$work/qemu$v.log" 2>&1 || status=$?
        [ $status -eq 1 ] ||
            echo "QEMU ended with $status for DOS version $dos (124: timed out)"
    done
fi

# Takes the results off the disk.
got=$tree
if [ "$mode" = freedos ]; then
    got=$work/got
    mcopy -s -n -i "$disk" ::/R "$got/"
    for name in "${f_name[@]}" "${c_name[@]}"; do
        mcopy -s -n -i "$disk" "::/$name" "$got/" 2>/dev/null ||
            mkdir -p "$got/$name"
    done
fi
results=$(find "$got" -maxdepth 1 -iname r)
for v in "${!versions[@]}"; do
    if [ -z "$(find "$results" -iname "done$v")" ]; then
        echo "FAIL the run for DOS version ${versions[$v]} did not finish"
        finished+=(no)
    fi
done

# Prints the file of the results named $1 (any case), or nothing.
result() {
    local f
    f=$(find "$results" -maxdepth 1 -iname "$1" | head -n 1)
    [ -n "$f" ] && cat "$f"
    return 0
}
level_of() {
    result "$1.L" | grep -c X || true
}
# Prints the attribute letters (R, H, S, in that order) that a line of
# mattrib's listing shows.
letters_of() {
    local flags=${1%%::/*} l
    for l in R H S; do
        [[ "$flags" == *$l* ]] && printf '%s' $l
    done
    return 0
}
# The attributes of every file left below A:\NAME, as "lower-case-path
# letters", sorted.
attributes_of() {
    local name=$1 dir f
    dir=$(got_dir "$name")
    (cd "$dir" && find . -type f | sed 's|^\./||') | while IFS= read -r f; do
        printf '%s %s\n' "$(tr 'A-Z' 'a-z' <<<"$f")" \
            "$(letters_of "$(mattrib -i "$disk" "::/$name/$f")")"
    done | sort
}
expected_attributes() {
    local i=$1 name=${c_name[$1]} want=$case_dir/${c_name[$1]}/out f key letters
    [ -d "$want" ] || return 0
    (cd "$want" && find . -type f | sed 's|^\./||') | while IFS= read -r f; do
        key=$(tr 'A-Z' 'a-z' <<<"$f")
        letters=""
        for entry in ${c_attr[$i]}; do
            [ "$(tr 'A-Z\\' 'a-z/' <<<"${entry%%=*}")" = "$key" ] || continue
            for l in R H S; do
                [[ "${entry#*=}" == *$l* ]] && letters+=$l
            done
        done
        printf '%s %s\n' "$key" "$letters"
    done | sort
}
got_dir() {
    find "$got" -maxdepth 1 -iname "$1" | head -n 1
}

passed=0 failed=0 skipped=0 deepest=0 deepest_case=""
report() {
    if [ ${#problems[@]} -eq 0 ]; then
        echo "PASS $1"
        passed=$((passed + 1))
    else
        echo "FAIL $1"
        printf '     %s\n' "${problems[@]}"
        failed=$((failed + 1))
    fi
}

for i in "${!f_name[@]}"; do
    name=${f_name[$i]} problems=()
    crlf <"${f_dir[$i]}/stdout.txt" >"$work/F$i.expected"
    result "F$i.O" >"$work/F$i.got"
    if ! cmp -s "$work/F$i.got" "$work/F$i.expected"; then
        problems+=("console output differs: diff $work/F$i.expected $work/F$i.got")
    fi
    level=$(level_of "F$i")
    [ "$level" = 0 ] || problems+=("ERRORLEVEL $level, expected 0")
    compare_tree "$(got_dir "$name")" "${f_dir[$i]}/out"
    report "initest $name"
done

for i in "${!c_name[@]}"; do
    name=${c_name[$i]} problems=()
    if ! runs_here "$i"; then
        if [ "$mode" = freedos ]; then
            echo "SKIP $name: FreeDOS's shell refuses the line DOSBox cuts"
        else
            echo "SKIP $name: DOSBox keeps no DOS attributes on a mounted directory"
        fi
        skipped=$((skipped + 1))
        continue
    fi
    if [ "${c_out[$i]}" = - ]; then
        : >"$work/C$i.expected"
    elif [ "${c_out[$i]:0:1}" = @ ]; then
        crlf <"$case_dir/$name/${c_out[$i]:1}" >"$work/C$i.expected"
    else
        printf '%s\r\n' "${c_out[$i]}" >"$work/C$i.expected"
    fi
    result "C$i.O" >"$work/C$i.got"
    if ! cmp -s "$work/C$i.got" "$work/C$i.expected"; then
        problems+=("output differs: diff $work/C$i.expected $work/C$i.got")
    fi
    stack=""
    if checks_err "$i"; then
        crlf <"$case_dir/$name/stderr.txt" >"$work/C$i.err.expected"
        result "C$i.E" >"$work/C$i.err.got"
        cmp -s "$work/C$i.err.got" "$work/C$i.err.expected" ||
            problems+=("error output differs: diff $work/C$i.err.expected $work/C$i.err.got")
        stack=$(result "C$i.S")
        if ! [[ "$stack" =~ ^[0-9]+$ ]]; then
            problems+=("ERR.COM gave no stack figure")
        elif [ "$stack" -ge 8192 ]; then
            problems+=("the stack reached the floor of its 8192 bytes")
        elif [ "$stack" -gt "$deepest" ]; then
            deepest=$stack deepest_case=$name
        fi
    fi
    level=$(level_of "C$i")
    [ "$level" = "${c_level[$i]}" ] ||
        problems+=("ERRORLEVEL $level, expected ${c_level[$i]}")
    compare_tree "$(got_dir "$name")" "$case_dir/$name/out"
    if [ "$mode" = freedos ]; then
        got_attr=$(attributes_of "$name")
        want_attr=$(expected_attributes "$i")
        [ "$got_attr" = "$want_attr" ] ||
            problems+=("attributes [$(tr '\n' ';' <<<"$got_attr")]," \
                "expected [$(tr '\n' ';' <<<"$want_attr")]")
    fi
    report "$name: ${c_cmd[$i]:0:60}${stack:+ (stack: $stack bytes)}"
done

echo "$mode: $passed passed, $failed failed, $skipped skipped"
echo "$mode: the deepest stack of INI.COM: $deepest of 8192 bytes ($deepest_case)"
[ "$failed" -eq 0 ] && [ ${#finished[@]} -eq 0 ]
