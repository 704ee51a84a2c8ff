#pragma once
// ext4 keeps a pool of clusters back from every writer, root included (reserved_clusters, about
// 2 % of a small volume), so that it never runs out of room for its own metadata. A fill that must
// reach every free block (the free-space wipe) lowers the pool to zero for its duration and puts
// the old value back afterwards. The value lives only in the running kernel, never on the medium.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vx::platform {

// Writes everything of the volume that holds `path` to the medium (syncfs), so that data still in
// the cache is placed and written before the files holding it are deleted. False on failure.
bool syncVolume(const std::string& path);

class ReservedClustersLift {
public:
    // Lowers the pool of the ext4 volume on block device `device` to zero. Does nothing (lifted()
    // stays false) on other file systems or without the right to write the setting (root only).
    explicit ReservedClustersLift(dev_t device);
    ~ReservedClustersLift();
    ReservedClustersLift(const ReservedClustersLift&) = delete;
    ReservedClustersLift& operator=(const ReservedClustersLift&) = delete;

    bool lifted() const { return lifted_; }
    // Puts the old value back (also done by the destructor).
    void restore();

private:
    std::string setting_;
    std::string oldValue_;
    bool lifted_ = false;
};

}  // namespace vx::platform
