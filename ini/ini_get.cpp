#include "ini/ini.h"
#include "ini_line.h"
#include "ini_read.h"
#include "ini_str.h"
#include "plat.h"

// A file renamed over the name between the lock and the open is not the
// one locked: both are taken again.
int ini_open_shared(struct plat_file *file, struct plat_lock *lock,
                    const char *file_name)
{
    for (int tries = 0; tries < 10; tries++) {
        if (plat_lock(lock, file_name, PLAT_LOCK_SHARED) != 0)
            return -1;
        if (plat_open(file, file_name, "rt") != 0) {
            plat_unlock(lock);
            return -1;
        }
        if (plat_lock_holds(lock, file))
            return 0;
        plat_close(file);
        plat_unlock(lock);
    }
    return -1;
}

// Reads the file once from the start and stops at the first match or at
// the end of the section's first occurrence. Until the section begins, the
// stream passes over every piece but the headers that may name it. The
// format upper-cases each piece before it is split; since names are
// compared without regard to case, only the delivered value needs it, and
// it is upper-cased as it is copied.
int16_t ini_get_value(const char *file_name, const char *section,
                      const char *key, char *value_out)
{
    struct plat_lock lock;
    struct plat_file file;
    unsigned char buf[PLAT_BUF_SIZE];
    plat_buffer(&file, buf, sizeof buf);
    if (ini_open_shared(&file, &lock, file_name) != 0)
        return INI_FILE_ERROR;

    const struct plat_piece_pattern header = {'[', SECTION_DELIMITERS, section};
    int16_t result = INI_NOT_FOUND;
    int in_section = 0;
    char line[INI_LINE_SIZE];
    for (;;) {
        if (!in_section) {
            // Only its header can start the section: pass over the rest.
            int next = plat_pass_pieces(&file, NULL, &header, INI_LINE_SIZE);
            if (next <= 0) {
                if (next < 0)
                    result = INI_FILE_ERROR;
                break;
            }
        }
        int n = plat_read_piece(&file, line, INI_LINE_SIZE);
        if (n == 0)
            break;
        if (n < 0) {
            result = INI_FILE_ERROR;
            break;
        }
        int16_t kind = ini_line_kind(line);
        if (!in_section) {
            in_section = kind == LINE_SECTION && ini_section_is(line, section);
            continue;
        }
        if (kind != LINE_KEY)
            break; // the section ended without the key
        if (ini_key_is(line, key)) {
            ini_value(line, value_out, INI_LINE_SIZE);
            result = INI_FOUND;
            break;
        }
    }
    plat_close(&file);
    plat_unlock(&lock);
    return result;
}

int16_t ini_get_value_ex(const char *file_name, const char *section,
                         const char *key, char *value_out,
                         const struct ini_options *options)
{
    (void)options;
    return ini_get_value(file_name, section, key, value_out);
}
