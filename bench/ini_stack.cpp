// ini_stack: measures the stack that ini_get_value and ini_set_value take.
// Each call runs on a thread whose stack this program maps and fills with a
// pattern; afterwards, the deepest byte that no longer holds the pattern
// tells how much of the stack was used. A thread that calls nothing gives
// the base that is subtracted. Prints the figures in KiB.
//
//   ini_stack [DIR]    (DIR: where the files go; default: the current one)
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ini/ini.h"

namespace
{

const size_t STACK_SIZE = 1 << 20;
const unsigned char PATTERN = 0xA5;

void *run_job(void *job)
{
    (*static_cast<std::function<void()> *>(job))();
    return nullptr;
}

// Returns the bytes of stack that a thread running `job` used, or 0 when
// the thread could not be run.
size_t stack_used(std::function<void()> job)
{
    void *mem = mmap(nullptr, STACK_SIZE, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return 0;
    unsigned char *stack = static_cast<unsigned char *>(mem);
    memset(stack, PATTERN, STACK_SIZE);
    pthread_attr_t attr;
    pthread_t thread;
    size_t used = 0;
    if (pthread_attr_init(&attr) == 0 &&
        pthread_attr_setstack(&attr, stack, STACK_SIZE) == 0 &&
        pthread_create(&thread, &attr, run_job, &job) == 0) {
        pthread_join(thread, nullptr);
        size_t untouched = 0;
        while (untouched < STACK_SIZE && stack[untouched] == PATTERN)
            untouched++;
        used = STACK_SIZE - untouched;
    }
    pthread_attr_destroy(&attr);
    munmap(mem, STACK_SIZE);
    return used;
}

bool write_file(const char *name, const std::string &text)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

const char SAMPLE[] = "[header1]\r\na = 1\r\n\r\n[header2]\r\naddress = 3f8\r\n"
                      "c = hello\r\n\r\n[header3]\r\nd = 42\r\n";

} // namespace

int main(int argc, char **argv)
{
    const char *dir = argc > 1 ? argv[1] : ".";
    if (chdir(dir) != 0) {
        perror(dir);
        return 1;
    }
    const char *name = "stack-test.ini";
    if (!write_file(name, SAMPLE)) {
        perror(name);
        return 1;
    }
    size_t base = stack_used([] {});
    char value[INI_LINE_SIZE];
    int16_t result = 0;
    struct {
        const char *what;
        std::function<void()> prepare;
        std::function<void()> call;
        int16_t expected;
    } cases[] = {
        {"lookup", [] {},
         [&] { result = ini_get_value(name, "header2", "c", value); },
         INI_FOUND},
        {"update", [] {},
         [&] { result = ini_set_value(name, "header1", "a", "9"); },
         INI_UPDATED},
        // tmp.ini holds the whole text, the INI file only its start: the
        // update first finishes that copy.
        {"update after a cut-off copy back",
         [&] {
             write_file("tmp.ini", SAMPLE);
             write_file(name, std::string(SAMPLE, 20));
         },
         [&] { result = ini_set_value(name, "header1", "a", "9"); },
         INI_UPDATED},
    };
    printf("%-34s %10s\n", "call", "stack KiB");
    int status = 0;
    for (auto &c : cases) {
        c.prepare();
        size_t used = stack_used(c.call);
        bool ok = used > base && result == c.expected;
        printf("%-34s %10.1f%s\n", c.what, (double)(used - base) / 1024,
               ok ? "" : "  WRONG RESULT");
        if (!ok)
            status = 1;
    }
    unlink(name);
    return status;
}
