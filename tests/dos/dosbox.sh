# Sourced by the DOS test scripts: one headless DOSBox run.

# Runs RUN.BAT of the directory DIR in DOSBox without a window, DIR mounted
# as DRIVE; the configuration and DOSBox's own output go to WORK. DOSBox
# exits with 0 whatever happened inside: only the files left count.
run_dosbox() {
    local work=$1 drive=$2 dir=$3
    cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount $drive "$(realpath "$dir")"
$drive:
call run.bat
exit
CONF
    SDL_VIDEODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" \
        -noconsole >"$work/dosbox.log" 2>&1 || true
}
