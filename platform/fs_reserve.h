#pragma once
// ext4 keeps a pool of clusters back from every writer, root included (reserved_clusters, about
// 2 % of a small volume), so that it never runs out of room for its own metadata. A fill that must
// reach every free block (the free-space wipe) lowers the pool to zero for its duration and puts
// the old value back afterwards. The value lives only in the running kernel, so a process that is
// killed meanwhile cannot put it back itself: the old value is written to a small record file in
// the suite's state folder before the pool is lowered, and the next lift of the same volume takes
// the old value from there instead of from the volume it finds lowered.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vx::platform {

// Writes everything of the volume that holds `path` to the medium (syncfs, through the sync seam
// of files.h), so that data still in the cache is placed and written before the files holding it
// are deleted. False with *error set (an errno) on failure.
bool syncVolume(const std::string& path, int* error = nullptr);

// The suite's folder for state that must outlive a process: $XDG_STATE_HOME/vellumtrex, else
// /var/lib/vellumtrex for root and ~/.local/state/vellumtrex for everyone else. Not created here.
std::string suiteStateFolder();

class ReservedClustersLift {
public:
    // Lowers the pool of the ext4 volume on block device `device` to zero. `volumeId` names the
    // volume in the record (its file system UUID); empty: the device number. Does nothing (lifted()
    // stays false, error() 0) on other file systems or without the right to change the setting
    // (root only). When the old value cannot be recorded the pool is left as it is and error() says
    // why.
    explicit ReservedClustersLift(dev_t device, const std::string& volumeId = {});
    ~ReservedClustersLift();
    ReservedClustersLift(const ReservedClustersLift&) = delete;
    ReservedClustersLift& operator=(const ReservedClustersLift&) = delete;

    bool lifted() const { return lifted_; }
    // The errno of the last step that failed (recording, lowering or restoring); 0 when none did.
    int error() const { return error_; }
    // Where the old value is recorded while the pool is lowered.
    const std::string& recordPath() const { return record_; }
    // The value that restore() puts back ("" when nothing is lifted).
    const std::string& oldValue() const { return oldValue_; }
    // Puts the old value back and removes the record (also done by the destructor). False with
    // error() set when the value could not be written; the record then stays for the next run.
    bool restore();

private:
    std::string setting_;
    std::string record_;
    std::string oldValue_;
    bool lifted_ = false;
    int error_ = 0;
};

}  // namespace vx::platform
