#include "fs/merge.hpp"

namespace dw::fs {

// Order matters: the reason shown is the first that rules out every method, beginning with what
// no setting could change.
MergeSupport methods_for(const MergeFacts& f) {
    MergeSupport s;
    if (f.same_file) {
        s.reason = kReasonSameFile;
        return s;
    }
    if (!f.same_device) {
        s.reason = kReasonDifferentDevices;
        return s;
    }
    if (!f.cloning && !f.links) {
        s.reason = kReasonNoMethod;
        return s;
    }
    if (f.read_only) {
        s.reason = kReasonReadOnly;
        return s;
    }
    if (!f.copy_writable) {
        s.reason = kReasonNotWritable;
        return s;
    }
    s.shared_blocks = f.cloning;
    s.hard_links = f.links;
    return s;
}

}  // namespace dw::fs
