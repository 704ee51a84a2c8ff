#pragma once
// Small volume images for tests. ext4 is loop-mounted by the kernel, NTFS through ntfs-3g (FUSE);
// FAT images are only made (this kernel has no vfat) and are read with mtools or our own reader.
// A mounted image is always unmounted and removed, whatever the test does.
#include <cstdint>
#include <string>

namespace vxtest {

enum class ImageFs { Ext4, Ntfs, Fat12, Fat16, Fat32 };

class VolumeImage {
public:
    // Makes an image of `bytes` in the sandbox's temp folder; ext4 and NTFS images are mounted
    // when `mount` is true. Failures are reported through ok() and error().
    VolumeImage(ImageFs fs, uint64_t bytes, bool mount = true, const std::string& label = "VXTEST");
    ~VolumeImage();
    VolumeImage(const VolumeImage&) = delete;
    VolumeImage& operator=(const VolumeImage&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& image() const { return image_; }
    // Mount point, with no trailing slash; empty when not mounted.
    const std::string& mountPoint() const { return mountPoint_; }
    bool mounted() const { return mounted_; }
    ImageFs fs() const { return fs_; }

    // Unmounts (never lazily; retries while the volume is busy); true when it is unmounted.
    bool unmount();
    // Mounts again after unmount().
    bool mount();

    // Whether the raw image holds the byte sequence anywhere (read after unmount for a true view).
    bool imageContains(const std::string& needle) const;

private:
    ImageFs fs_;
    std::string image_, mountPoint_, dir_, error_;
    bool mounted_ = false;
};

// A FAT image mounted through fusefat, the way such volumes are reached here: a fresh 8 MiB image,
// or one the test made, with extra mount options. Unmounted at the end, retried while busy.
class FuseFatMount {
public:
    FuseFatMount();
    explicit FuseFatMount(const std::string& image, const std::string& options = "rw+");
    ~FuseFatMount();
    FuseFatMount(const FuseFatMount&) = delete;
    FuseFatMount& operator=(const FuseFatMount&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& image() const { return image_; }
    const std::string& mountPoint() const { return mountPoint_; }
    // True when it is unmounted.
    bool unmount();

private:
    void mount(const std::string& options);
    std::string image_, mountPoint_, error_;
    bool mounted_ = false;
};

// Whether fusefat can mount here (the program and /dev/fuse), with the reason.
bool canMountFuseFat(std::string* why = nullptr);

// Whether NTFS images can be made and mounted here (mkntfs, ntfs-3g and /dev/fuse), with the reason.
bool canMountNtfs(std::string* why = nullptr);

// Whether the file holds the byte sequence anywhere; reads in chunks so big images are fine.
bool fileContains(const std::string& path, const std::string& needle);

}  // namespace vxtest

#define VX_SKIP_UNLESS_NTFS()                                                             \
    do {                                                                                  \
        std::string vxWhy_;                                                               \
        if (!::vxtest::canMountNtfs(&vxWhy_)) GTEST_SKIP() << "NTFS not available: " << vxWhy_; \
    } while (0)

#define VX_SKIP_UNLESS_FUSEFAT()                                                                  \
    do {                                                                                          \
        std::string vxWhy_;                                                                       \
        if (!::vxtest::canMountFuseFat(&vxWhy_)) GTEST_SKIP() << "fusefat not available: " << vxWhy_; \
    } while (0)
