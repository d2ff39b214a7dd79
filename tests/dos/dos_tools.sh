# Sourced by the DOS runners: reports the test skipped (exit status 77)
# when a tool it needs is missing, or failed where it must run
# (INI_REQUIRE_DOS=1 in the environment, as in CI).

skip() {
    if [ "${INI_REQUIRE_DOS:-}" = 1 ]; then
        echo "FAIL (INI_REQUIRE_DOS=1): $*"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}

# Checks the emulator of MODE (dosbox or freedos), the FreeDOS boot floppy
# IMAGE, and the mtools commands named after them.
need_dos_tools() {
    local mode=$1 image=$2 tool
    shift 2
    if [ "$mode" = dosbox ]; then
        command -v dosbox >/dev/null ||
            skip "dosbox is not installed; install it with: apt-get install dosbox"
    else
        command -v qemu-system-i386 >/dev/null ||
            skip "qemu-system-i386 is not installed; install it with:" \
                "apt-get install qemu-system-x86"
        [ -n "$image" ] ||
            skip "no FreeDOS boot floppy given: configure with" \
                "-DINI_FREEDOS_IMAGE=PATH"
        [ -f "$image" ] || skip "the FreeDOS boot floppy $image does not exist"
    fi
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            skip "mtools is not installed; install it with: apt-get install mtools"
    done
}
