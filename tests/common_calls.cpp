#include "common_calls.h"

#include <cstring>

#include "common_model.h"
#include "plat.h"

const char *const COMMON_OP_NAMES[] = {"get", "set", "put", "del",
                                       "del section"};

std::string default_end()
{
    return PLAT_LINE_END_CRLF ? "\r\n" : "\n";
}

namespace
{

// A buffer of `size` bytes filled with a pattern, which tells afterwards
// whether a call wrote into it.
struct Buffer {
    explicit Buffer(unsigned long size)
        : bytes(size ? size : INI_LINE_SIZE, '\x55')
    {
    }
    char *data()
    {
        return &bytes[0];
    }
    bool untouched() const
    {
        return bytes.find_first_not_of('\x55') == std::string::npos;
    }
    std::string bytes;
};

} // namespace

struct ini_options common_options(unsigned long size, struct ini_reason *why)
{
    struct ini_options o;
    memset(&o, 0, sizeof o);
    o.reason = why;
    o.rules = INI_RULES_COMMON;
    o.size = size;
    return o;
}

int16_t common_call(CommonOp op, const char *file, const std::string &section,
                    const std::string &key, const std::string &value,
                    unsigned long size, struct ini_reason *why,
                    std::string *found, bool *untouched)
{
    const struct ini_options o = common_options(size, why);
    const char *s = section.c_str(), *k = key.c_str(), *v = value.c_str();
    Buffer out(size);
    int16_t r = INI_FILE_ERROR;
    switch (op) {
    case GET:
        r = ini_get_value_ex(file, s, k, out.data(), &o);
        break;
    case SET:
        r = ini_set_value_ex(file, s, k, v, &o);
        break;
    case PUT:
        r = ini_put_value_ex(file, s, k, v, &o);
        break;
    case DEL:
        r = ini_remove_key_ex(file, s, k, &o);
        break;
    case DEL_SECTION:
        r = ini_remove_section_ex(file, s, &o);
        break;
    }
    if (r == INI_FOUND && found)
        *found = std::string(out.bytes.c_str());
    if (untouched)
        *untouched = out.untouched();
    return r;
}

int16_t modelled_call(CommonOp op, const std::string &raw,
                      const std::string &section, const std::string &key,
                      const std::string &value, unsigned long size,
                      std::string *after, std::string *found)
{
    *after = raw;
    switch (op) {
    case GET:
        return (int16_t)common::get(raw, section, key,
                                    size ? size : INI_LINE_SIZE, found);
    case SET:
        return (int16_t)common::set(raw, section, key, value, after);
    case PUT:
        return (int16_t)common::put(raw, section, key, value, default_end(),
                                    after);
    case DEL:
        return (int16_t)common::remove_key(raw, section, key, after);
    case DEL_SECTION:
        return (int16_t)common::remove_section(raw, section, after);
    }
    return -1;
}

const std::pair<std::string, std::string> *first_listed(const Items &items,
                                                        const std::string &key)
{
    for (const auto &kv : items)
        if (common::same(kv.first, key))
            return &kv;
    return nullptr;
}

std::vector<std::string> common_sections(const char *file, unsigned long size,
                                         int16_t *end, bool *untouched)
{
    const struct ini_options o = common_options(size, nullptr);
    std::vector<std::string> names;
    struct ini_cursor cursor;
    memset(&cursor, 0, sizeof cursor);
    for (;;) {
        Buffer name(size);
        *end = ini_next_section_ex(file, &cursor, name.data(), &o);
        *untouched = name.untouched();
        if (*end != INI_FOUND)
            return names;
        names.push_back(name.bytes.c_str());
    }
}

Items common_keys(const char *file, const std::string &section,
                  unsigned long size, int16_t *end, int16_t *seen,
                  bool *untouched)
{
    const struct ini_options o = common_options(size, nullptr);
    Items items;
    struct ini_cursor cursor;
    memset(&cursor, 0, sizeof cursor);
    for (;;) {
        Buffer key(size), value(size);
        *end = ini_next_key_ex(file, section.c_str(), &cursor, key.data(),
                               value.data(), &o);
        *untouched = key.untouched() && value.untouched();
        *seen = cursor.section_seen;
        if (*end != INI_FOUND)
            return items;
        items.push_back({key.bytes.c_str(), value.bytes.c_str()});
    }
}
