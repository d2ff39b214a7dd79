// ini_refusal.h - why an edit refused its arguments or the line it met:
// the argument (INI_ARG_*) and the rule (INI_WHY_*) in one int, which the
// checks return (0: taken) and struct ini_reason keeps as two fields.
#ifndef INI_REFUSAL_H
#define INI_REFUSAL_H

#include "ini/ini.h"

#define INI_REFUSAL(argument, why) ((int16_t)((argument) << 8 | (why)))

// Keeps `refusal` (0: none) in `reason`, which may be NULL.
static inline void ini_note_refusal(struct ini_reason *reason, int16_t refusal)
{
    if (!reason)
        return;
    reason->argument = (int16_t)(refusal >> 8);
    reason->why = (int16_t)(refusal & 0xFF);
}

// Returns 0 when `text` holds none of the bytes of `set`, else the refusal
// of the argument `argument` (INI_ARG_*) for the first it holds: that byte
// is its why (ini_str.cpp).
int16_t ini_holds(const char *text, const char *set, int16_t argument);

#endif
