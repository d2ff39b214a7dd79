// The ini command's verbs over the module's edit operations: set -c, del
// and list.
#include "cmd_edit.h"

int cmd_put(struct cmd_call *c)
{
    int16_t result =
        ini_put_value_ex(c->path, c->section, c->key, c->value, &c->options);
    return result == INI_UPDATED ? CMD_DONE : cmd_failed(c, result);
}

int cmd_del(const char *file, const char *section, const char *key)
{
    struct cmd_call c;
    int status = cmd_begin(&c, file, section, key, 1);
    if (status != CMD_DONE)
        return status;
    int16_t result = ini_remove_key_ex(c.path, section, key, &c.options);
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

// The listing calls say nothing of why they failed: the message names the
// file alone.
static int cmd_list_failed(struct cmd_call *c)
{
    c->reason.step = INI_STEP_READ;
    c->reason.file = INI_FILE_INI;
    c->reason.error = 0;
    return cmd_failed(c, INI_FILE_ERROR);
}

int cmd_list(const char *file, const char *section)
{
    struct cmd_call c;
    int status = cmd_begin(&c, file, section ? section : "", "", 0);
    if (status != CMD_DONE)
        return status;
    struct ini_cursor cursor = {};
    char key[INI_LINE_SIZE], value[INI_LINE_SIZE];
    int16_t result;
    while (status == CMD_DONE) {
        if (section == 0) {
            result = ini_next_section(c.path, &cursor, key);
            if (result == INI_FOUND)
                status = cmd_print(key);
        } else {
            result = ini_next_key(c.path, section, &cursor, key, value);
            if (result == INI_FOUND)
                status = cmd_print_key(key, value);
        }
        if (result != INI_FOUND)
            break;
    }
    cmd_end(&c);
    if (status != CMD_DONE)
        return status;
    if (result == INI_FILE_ERROR)
        return cmd_list_failed(&c);
    // The end of the listing; a section without an occurrence is not found.
    return section != 0 && !cursor.section_seen ? CMD_NOT_FOUND : CMD_DONE;
}
