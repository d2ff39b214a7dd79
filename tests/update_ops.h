// The updates that the fault and the kill tables run over each of their
// platform calls: a set, a put that adds a key inside an occurrence, a
// remove, and a put that creates a missing file; under the common rules a
// put, a remove of a key and a remove of a section; and the directory each
// of them starts in.
#ifndef UPDATE_OPS_H
#define UPDATE_OPS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct UpdateOp {
    const char *what;
    int16_t (*call)();
    // test.ini does not exist before: its old text is none, or the empty
    // file that a fault or a kill after the create leaves.
    bool missing;
    std::string old_text, new_text;
    // The text that a cut-off copy back before this update was writing:
    // the update finishes it, then makes its own change (none for the put
    // that creates).
    std::string journaled;
    int16_t again; // what the call gives on its new text
};

// The updates, on texts of a header, the key "a" and then `tail(lines)`:
// the set on tail(300), the others on tail(20) (what they add to the set
// is their scan, and their copy back is the set's).
std::vector<UpdateOp> make_update_ops(std::string (*tail)(int lines));

// Each update once as the system reserves room, and once more with room
// reserved by writing (the seam's no_fallocate), as where the file system
// cannot reserve it, where the update makes its file longer: a fault or a
// kill past the reserve then leaves the old text with a Ctrl-Z and zero
// bytes behind it.
struct UpdateRun {
    size_t which; // into make_update_ops()
    int by_writing;
};
std::vector<UpdateRun> update_runs(const std::vector<UpdateOp> &ops);

// Writes the update's test.ini (or removes it where it is missing) and,
// with `left_over`, a stale tmp.ini of the module's own.
void set_up_update(const UpdateOp &op, bool left_over);

#endif
