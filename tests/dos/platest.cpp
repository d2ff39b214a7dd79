// PLATEST.COM: checks the DOS backend's calls that the module relies on
// and no INI.COM case shows by itself. Prints "ok", or what failed.
//
//   PLATEST hidden          "w+tx" creates a hidden file; it stays hidden
//                           when closed and can be removed
//   PLATEST publish         plat_publish clears the attribute for good,
//                           and the stream goes on where it stood
//   PLATEST stream          the same, but for the attribute (which DOSBox
//                           never clears)
//   PLATEST new             "wtx" creates a file that is not hidden, and
//                           no file where one exists
//   PLATEST hold            plat_hold points Ctrl-Break at an IRET, nested
//                           holds release in turn, the old vector comes back
//   PLATEST write FILE      a write and its commit on FILE fail: prints
//                           the error (19 for a write-protected disk)
//   PLATEST read FILE       opening FILE fails with a critical error's
//                           code (19 to 34): prints "critical"
#include "dos.h"
#include "ini/dosrt.h"
#include "plat.h"
#include "plat_os.h"

static const char NAME[] = "T.INI";
static unsigned char buf[PLAT_MIN_BUF_SIZE];
static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        dos_printf("FAIL %s (error %u)\n", what,
                   (unsigned int)plat_last_error());
        failures++;
    }
}

static int is(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

// Creates NAME, writes "abc\n", publishes it (or not), writes "def\n",
// closes it; checks what it reads and whether it is hidden then.
static void check_create(struct plat_file *f, int publish, int cleared)
{
    check(plat_open(f, NAME, "w+tx") == 0, "create");
    check(plat_is_unpublished(f, NAME) == 1, "hidden when created");
    check(plat_write(f, "abc\n", 4) == 0, "write");
    if (publish) {
        check(plat_publish(f, NAME) == 0, "publish");
        check(plat_tell(f) == 5, "offset after publish");
    }
    check(plat_write(f, "def\n", 4) == 0 && plat_seek(f, 0) == 0,
          "write after publish");
    char text[16];
    long n = plat_read_bytes(f, text, sizeof text);
    check(n == 10 && text[3] == '\r' && text[5] == 'd', "read back");
    check(plat_close(f) == 0, "close");
    check(plat_open(f, NAME, "rt") == 0, "open again");
    if (cleared)
        check(plat_is_unpublished(f, NAME) == !publish, "hidden after close");
    plat_close(f);
    check(plat_remove(NAME) == 0, "remove");
    check(plat_exists(NAME) == 0, "gone");
}

// The file of a put that creates its INI file: named and visible at once.
static void check_new(struct plat_file *f)
{
    check(plat_open(f, NAME, "wtx") == 0, "create");
    check(plat_write(f, "[s]\n", 4) == 0 && plat_close(f) == 0, "write");
    check(plat_open(f, NAME, "wtx") != 0, "refused where the file exists");
    check(plat_open(f, NAME, "rt") == 0, "open again");
    check(plat_is_unpublished(f, NAME) == 0, "not hidden");
    char text[8];
    check(plat_read_bytes(f, text, sizeof text) == 5 && text[3] == '\r',
          "read back");
    plat_close(f);
    check(plat_remove(NAME) == 0, "remove");
}

static void check_hold(void)
{
    plat_held outer, inner, again;
    plat_hold(&outer);
    plat_hold(&inner);
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    check(inner.segment == ds && inner.offset == (uint16_t)(uintptr_t)&dos_iret,
          "int 23h at the IRET");
    plat_release(&inner);
    plat_release(&outer);
    plat_hold(&again);
    plat_release(&again);
    check(again.segment == outer.segment && again.offset == outer.offset,
          "int 23h put back");
}

int main(int argc, char **argv)
{
    struct plat_file f;
    plat_buffer(&f, buf, sizeof buf);
    const char *what = argc > 1 ? argv[1] : "";
    if (is(what, "hidden")) {
        check_create(&f, 0, 1);
    } else if (is(what, "publish")) {
        check_create(&f, 1, 1);
    } else if (is(what, "stream")) {
        check_create(&f, 1, 0);
    } else if (is(what, "new")) {
        check_new(&f);
    } else if (is(what, "hold")) {
        check_hold();
    } else if (is(what, "write") && argc > 2) {
        int opened = plat_open(&f, argv[2], "r+b") == 0;
        int failed =
            opened && (plat_write_bytes(&f, "X", 1) != 0 || plat_sync(&f) != 0);
        long error = plat_last_error();
        if (opened)
            plat_close(&f);
        if (failed)
            dos_printf("error %u\n", (unsigned int)error);
        else
            check(0, "the write failed");
        return 0;
    } else if (is(what, "read") && argc > 2) {
        long error = 0;
        if (plat_open(&f, argv[2], "rt") == 0)
            plat_close(&f);
        else
            error = plat_last_error();
        if (error >= 19 && error <= 34)
            dos_printf("critical\n");
        else
            dos_printf("error %u\n", (unsigned int)error);
        return 0;
    } else {
        check(0, "usage");
    }
    if (failures == 0)
        dos_printf("ok\n");
    return failures != 0;
}
