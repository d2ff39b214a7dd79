/*
 * plat_seam.h - a test seam in the streams: counts every call and makes a
 * chosen one fail, or kills the process right before it. Compiled in only
 * when PLAT_TEST_SEAM is defined (the test builds).
 */
#ifndef PLAT_SEAM_H
#define PLAT_SEAM_H

enum plat_op {
    PLAT_OP_OPEN,
    PLAT_OP_READ,
    PLAT_OP_WRITE,
    PLAT_OP_SYNC,
    PLAT_OP_REWIND,
    PLAT_OP_CLOSE,
    PLAT_OP_REMOVE,
    PLAT_OP_COUNT
};

struct plat_seam_state {
    long calls[PLAT_OP_COUNT];   /* calls so far, by kind */
    long fail_at[PLAT_OP_COUNT]; /* the call of each kind that fails; 0: none */
    long total;                  /* calls so far, all kinds */
    long kill_at;     /* the call that is never made: SIGKILL; 0: none */
    int open_streams; /* streams opened and not yet closed */
};

extern struct plat_seam_state plat_seam;

/* Clears the counters and the planned faults. */
void plat_seam_reset(void);

/* Counts a call of kind `op`; returns 1 when it is the one to fail. */
int plat_seam_fails(enum plat_op op);

#endif
