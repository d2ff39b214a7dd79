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

#endif
