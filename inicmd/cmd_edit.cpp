// The ini command's verbs over the module's edit operations: set -c, del
// and list.
#include "cmd_edit.h"

int cmd_put(struct cmd_call *c)
{
    int16_t result =
        ini_put_value_ex(c->path, c->section, c->key, c->value, &c->options);
    return result == INI_UPDATED ? CMD_DONE : cmd_failed(c, result);
}

int cmd_del(const char *file, const char *section, const char *key, int rules)
{
    struct cmd_call c;
    int status = cmd_begin(&c, file, section, key, 1, rules);
    if (status == CMD_DONE && rules == INI_RULES_COMMON)
        status = cmd_fits(&c);
    if (status != CMD_DONE)
        return status;
    int16_t result = key != 0
                         ? ini_remove_key_ex(c.path, section, key, &c.options)
                         : ini_remove_section_ex(c.path, section, &c.options);
    return result == INI_UPDATED ? CMD_DONE : cmd_failed(&c, result);
}

// Writes "key=value" and a newline.
static int cmd_print_key(const char *key, const char *value)
{
    int status = cmd_show(key);
    if (status == CMD_DONE)
        status = cmd_show("=");
    return status == CMD_DONE ? cmd_print(value) : status;
}

// Each item goes out as it is found: where a later one fails, those
// before it stand, and the message follows them.
int cmd_list(const char *file, const char *section, int rules)
{
    struct cmd_call c;
    int status = cmd_begin(&c, file, section, 0, 0, rules);
    if (status != CMD_DONE)
        return status;
    struct ini_cursor cursor = {};
    int16_t result;
    while (status == CMD_DONE) {
        if (section == 0) {
            result = ini_next_section_ex(c.path, &cursor, cmd_key, &c.options);
            if (result == INI_FOUND)
                status = cmd_print(cmd_key);
        } else {
            result = ini_next_key_ex(c.path, section, &cursor, cmd_key,
                                     cmd_value, &c.options);
            if (result == INI_FOUND)
                status = cmd_print_key(cmd_key, cmd_value);
        }
        if (result != INI_FOUND)
            break;
    }
    cmd_end(&c);
    if (status != CMD_DONE)
        return status;
    if (result == INI_FILE_ERROR)
        return cmd_failed(&c, result);
    // The end of the listing; a section without an occurrence is not found.
    return section != 0 && !cursor.section_seen ? CMD_NOT_FOUND : CMD_DONE;
}
