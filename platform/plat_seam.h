/*
 * plat_seam.h - a test seam in the platform layer: counts every call, logs
 * their order, and makes a chosen one fail, or kills the process right
 * before it. The hooks below are the common layer's (plat_stream.cpp,
 * plat_os.cpp), compiled in only when PLAT_TEST_SEAM is defined (the test
 * builds; the state and plat_seam_fails are the tests', tests/seam/);
 * otherwise they cost nothing.
 */
#ifndef PLAT_SEAM_H
#define PLAT_SEAM_H

enum plat_op {
    PLAT_OP_OPEN,
    PLAT_OP_READ,
    PLAT_OP_WRITE,
    PLAT_OP_SYNC,
    PLAT_OP_SYNC_DIR,
    PLAT_OP_SEEK,
    PLAT_OP_SIZE,
    PLAT_OP_CUT,
    PLAT_OP_CLOSE,
    PLAT_OP_REMOVE,
    PLAT_OP_EXISTS,
    PLAT_OP_IDENTIFY,
    PLAT_OP_LOCK,
    PLAT_OP_RESERVE,
    PLAT_OP_PUBLISH,
    PLAT_OP_RELOCK,    /* a lock taken again: the name moved meanwhile */
    PLAT_OP_LOCK_WAIT, /* right before a lock is waited for */
    PLAT_OP_COUNT
};

/* One logged call: its kind and the name of the file it was for. */
struct plat_seam_call {
    enum plat_op op;
    char name[16];
};

#define PLAT_SEAM_LOG_SIZE 4096

struct plat_seam_state {
    long calls[PLAT_OP_COUNT];   /* calls so far, by kind */
    long fail_at[PLAT_OP_COUNT]; /* the call of each kind that fails; 0: none */
    long total;                  /* calls so far, all kinds */
    long kill_at;     /* the call that is never made: SIGKILL; 0: none */
    long hold_at;     /* the call before which the process waits; 0: none */
    int hold_signal;  /* written a byte when the process waits there */
    int hold_release; /* read a byte from to go on */
    int open_streams; /* streams opened and not yet closed */
    int no_fallocate; /* reserve as where fallocate is unsupported */
    int ignore_cut;   /* cuts do nothing, as on some DOS drives */
    int logged;       /* entries of log in use; the rest is dropped */
    struct plat_seam_call log[PLAT_SEAM_LOG_SIZE];
};

#ifdef __cplusplus
extern "C" {
#endif

extern struct plat_seam_state plat_seam;

/* Clears the counters, the log and the planned faults. */
void plat_seam_reset(void);

/* Counts and logs a call of kind `op` for the file `name` (may be NULL);
   returns 1 when it is the one to fail. */
int plat_seam_fails(enum plat_op op, const char *name);

#ifdef __cplusplus
}
#endif

#ifdef PLAT_TEST_SEAM
/* Returns -1 from the calling function when the seam fails this call. */
#define PLAT_SEAM(op, name)                                                    \
    do {                                                                       \
        if (plat_seam_fails(op, name))                                         \
            return -1;                                                         \
    } while (0)
#define PLAT_SEAM_OPENED(delta) (plat_seam.open_streams += (delta))
/* Counts and logs a call that cannot fail. */
#define PLAT_SEAM_COUNT(op, name) ((void)plat_seam_fails(op, name))
/* Counts and logs a call; true when it is the one to fail. */
#define PLAT_SEAM_FAILS(op, name) plat_seam_fails(op, name)
/* What the test asked the streams to play: a drive that ignores a cut, a
   file system without fallocate. */
#define PLAT_SEAM_IGNORES_CUT (plat_seam.ignore_cut != 0)
#define PLAT_SEAM_NO_FALLOCATE (plat_seam.no_fallocate != 0)
#else
#define PLAT_SEAM(op, name) ((void)0)
#define PLAT_SEAM_OPENED(delta) ((void)0)
#define PLAT_SEAM_COUNT(op, name) ((void)0)
#define PLAT_SEAM_FAILS(op, name) 0
#define PLAT_SEAM_IGNORES_CUT 0
#define PLAT_SEAM_NO_FALLOCATE 0
#endif

#endif
