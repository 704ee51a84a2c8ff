#include "platform/volumes.h"

#include "platform/files.h"
#include "platform/virtual_disk.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <libmount/libmount.h>
#include <poll.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace vx::platform {
namespace {

bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::getline(in, out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\r'))
        out.pop_back();
    return true;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool oneOf(const std::string& value, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (value == item) return true;
    return false;
}

// TYPE, LABEL and UUID of a device or image file through libblkid.
void probeFileSystem(const std::string& source, std::string& type, std::string& label,
                     std::string& uuid) {
    blkid_probe pr = blkid_new_probe_from_filename(source.c_str());
    if (!pr) return;
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    if (blkid_do_safeprobe(pr) == 0) {
        const char* v = nullptr;
        if (blkid_probe_lookup_value(pr, "TYPE", &v, nullptr) == 0 && v) type = v;
        if (blkid_probe_lookup_value(pr, "LABEL", &v, nullptr) == 0 && v) label = v;
        if (blkid_probe_lookup_value(pr, "UUID", &v, nullptr) == 0 && v) uuid = v;
    }
    blkid_free_probe(pr);
}

bool answersNtfsAttributes(const std::string& mountPoint) {
    uint32_t attributes = 0;
    return !mountPoint.empty() &&
           getxattr(mountPoint.c_str(), "system.ntfs_attrib", &attributes, sizeof attributes) ==
               static_cast<ssize_t>(sizeof attributes);
}

int kindOfFileSystem(const std::string& fs) {
    if (oneOf(fs, {"ntfs", "ntfs3", "ntfs-3g", "fuse.ntfs-3g", "fuseblk.ntfs-3g", "fuse.lowntfs-3g",
                   "fuseblk.lowntfs-3g"}))
        return FsNtfs;
    if (fs == "vfat" || fs == "msdos" || fs == "fat") return FsFat;  // refined by the FAT size
    if (oneOf(fs, {"ext2", "ext3", "ext4"})) return FsExt;
    if (fs == "xfs") return FsXfs;
    if (fs == "btrfs") return FsBtrfs;
    if (fs == "f2fs") return FsF2fs;
    if (fs == "exfat") return FsExfat;
    if (fs == "tmpfs" || fs == "ramfs") return FsRam;
    if (oneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "ceph",
                   "glusterfs", "fuse.glusterfs", "davfs", "fuse.rclone", "afs"}))
        return FsNetwork;
    return fs.empty() ? FsUnknown : FsOther;
}

// FAT32 or FAT12/16, from the boot sector: FAT32 has no root directory entries.
int fatKind(const std::string& source) {
    int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FsFat;
    unsigned char boot[512] = {};
    ssize_t n = pread(fd, boot, sizeof boot, 0);
    close(fd);
    if (n != 512) return FsFat;
    unsigned rootEntries = boot[17] | (boot[18] << 8);
    unsigned sectorsPerFat16 = boot[22] | (boot[23] << 8);
    return rootEntries == 0 && sectorsPerFat16 == 0 ? FsFat32 : FsFat;
}

// The sysfs folder of a block device, with partitions resolved to their whole disk when asked.
std::string sysfsDeviceDir(unsigned major, unsigned minor, const std::string& sysRoot) {
    return realPath(sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
}

std::string wholeDiskDir(const std::string& dir) {
    if (exists(dir + "/partition")) {
        std::string parent = dir.substr(0, dir.find_last_of('/'));
        return parent;
    }
    return dir;
}

uint32_t sectorSizeOf(unsigned major, unsigned minor, const std::string& sysRoot) {
    std::string dir = sysfsDeviceDir(major, minor, sysRoot);
    if (dir.empty()) return 512;
    std::string text;
    if (readText(wholeDiskDir(dir) + "/queue/logical_block_size", text)) {
        long v = std::strtol(text.c_str(), nullptr, 10);
        if (v >= 512 && v <= 65536) return static_cast<uint32_t>(v);
    }
    return 512;
}

DriveKind driveKindOf(const Volume& v, const std::string& sysRoot) {
    if (v.fileSystemKind == FsRam) return DriveKind::Ram;
    if (v.fileSystemKind == FsNetwork) return DriveKind::Network;
    if (v.major == 0) return v.mounted ? DriveKind::Fixed : DriveKind::Unknown;
    std::string dir = sysfsDeviceDir(v.major, v.minor, sysRoot);
    if (dir.empty()) return DriveKind::Fixed;
    std::string disk = wholeDiskDir(dir);
    std::string name = disk.substr(disk.find_last_of('/') + 1);
    if (name.rfind("sr", 0) == 0) return DriveKind::Optical;
    std::string removable;
    if (readText(disk + "/removable", removable) && removable == "1") return DriveKind::Removable;
    return DriveKind::Fixed;
}

// The block device behind a mount: the source when it is a device node.
bool blockDeviceOf(const std::string& source, unsigned& major, unsigned& minor) {
    struct stat st {};
    if (source.empty() || source[0] != '/' || stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    major = ::major(st.st_rdev);
    minor = ::minor(st.st_rdev);
    return true;
}

std::string programVolumeHint() {
    return realPath("/proc/self/exe");
}

void fillVolumeFacts(Volume& v, const std::string& sysRoot, bool withLabel = true) {
    if (v.fsName.empty()) v.fsName = v.fsType;
    // Label and UUID from the device (or image file) itself; for FUSE mounts (ntfs-3g shows up as
    // fuse/fuseblk) the probe also tells what the file system really is.
    const bool fuse = v.fsType == "fuseblk" || v.fsType == "fuse";
    bool probed = false;
    if ((withLabel ? !v.device.empty() || fuse : fuse) && !v.source.empty() && v.source[0] == '/' &&
        v.label.empty() && v.uuid.empty()) {
        std::string type, label, uuid;
        probeFileSystem(v.source, type, label, uuid);
        if (!type.empty() && (fuse || v.fsName.empty())) v.fsName = type;
        probed = !type.empty();
        v.label = label;
        v.uuid = uuid;
    }
    // An ordinary user cannot read the device behind a FUSE mount, so the probe above tells such
    // a caller nothing; the file system itself still answers: ntfs-3g gives every file, the root
    // included, its NTFS attributes as an extended attribute.
    if (fuse && !probed && answersNtfsAttributes(v.mountPoint)) v.fsName = "ntfs";
    v.fileSystemKind = kindOfFileSystem(v.fsName);
    if (v.fileSystemKind == FsFat && !v.source.empty()) v.fileSystemKind = fatKind(v.source);
    if (v.major != 0) v.sectorSize = sectorSizeOf(v.major, v.minor, sysRoot);
    v.kind = driveKindOf(v, sysRoot);
}

}  // namespace

std::string sysfsRoot() {
    const char* env = getenv("VELLUMTREX_SYSFS_ROOT");
    return env && *env ? std::string(env) : std::string("/sys");
}

bool querySpace(const std::string& path, uint64_t& total, uint64_t& free, uint64_t& available,
                uint32_t* clusterSize) {
    struct statvfs vs {};
    if (statvfs(path.c_str(), &vs) != 0) return false;
    const uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    total = static_cast<uint64_t>(vs.f_blocks) * unit;
    free = static_cast<uint64_t>(vs.f_bfree) * unit;
    available = static_cast<uint64_t>(vs.f_bavail) * unit;
    if (clusterSize) {
        struct statfs fs {};
        *clusterSize = statfs(path.c_str(), &fs) == 0 ? static_cast<uint32_t>(fs.f_bsize)
                                                      : static_cast<uint32_t>(vs.f_bsize);
    }
    return true;
}

namespace {

// The mounted drives as mountinfo lists them, in mount order, without asking any volume a
// question (a hung network mount must not stall the lookup of a local path).
std::vector<Volume> readMountTable() {
    std::vector<Volume> result;
    libmnt_table* table = mnt_new_table_from_file("/proc/self/mountinfo");
    if (!table) return result;
    libmnt_iter* it = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table, it, &fs) == 0) {
        const char* type = mnt_fs_get_fstype(fs);
        const char* target = mnt_fs_get_target(fs);
        if (!type || !target) continue;
        const std::string fsType = type;
        const std::string where = target;
        // libmount counts RAM disks and every FUSE mount (ntfs-3g, sshfs) as pseudo; they are
        // drives here. What lives below /proc and /sys never is.
        const bool keep = fsType == "tmpfs" || fsType == "ramfs" || fsType == "overlay" ||
                          fsType == "fuse" || fsType == "fuseblk" || fsType.rfind("fuse.", 0) == 0;
        if (mnt_fs_is_pseudofs(fs) && !keep) continue;
        if (fsType == "autofs" || fsType == "fusectl" || fsType == "squashfs") continue;
        if (where == "/proc" || where == "/sys" || where.rfind("/proc/", 0) == 0 ||
            where.rfind("/sys/", 0) == 0)
            continue;

        Volume v;
        v.mounted = true;
        v.mountPoint = withSlash(where);
        const char* src = mnt_fs_get_source(fs);
        v.source = src ? src : "";
        v.fsType = fsType;
        v.mountDevice = mnt_fs_get_devno(fs);
        const char* vfsOptions = mnt_fs_get_vfs_options(fs);
        v.readOnly = vfsOptions && mnt_optstr_get_option(vfsOptions, "ro", nullptr, nullptr) == 0;
        const char* fsOptions = mnt_fs_get_fs_options(fs);
        v.fsOptions = fsOptions ? fsOptions : "";
        result.push_back(std::move(v));
    }
    mnt_free_iter(it);
    mnt_unref_table(table);
    return result;
}

// Asks the volume and sysfs for the rest of a mounted drive's facts.
void completeMountedVolume(Volume& v, const std::string& sysRoot, bool withLabel = true) {
    if (blockDeviceOf(v.source, v.major, v.minor)) v.device = v.source;
    fillVolumeFacts(v, sysRoot, withLabel);
    querySpace(v.mountPoint, v.totalBytes, v.freeBytes, v.availableBytes, &v.clusterSize);
    const std::string program = programVolumeHint();
    struct stat programSt {};
    const bool onProgramVolume = !program.empty() && stat(program.c_str(), &programSt) == 0 &&
                                 programSt.st_dev == v.mountDevice &&
                                 program.rfind(v.mountPoint, 0) == 0;
    v.system = oneOf(v.mountPoint, {"/", "/boot/", "/boot/efi/", "/usr/", "/var/"}) || onProgramVolume;
}

}  // namespace

std::vector<Volume> listVolumes() {
    std::vector<Volume> result = readMountTable();
    const std::string sysRoot = sysfsRoot();
    for (Volume& v : result) completeMountedVolume(v, sysRoot);
    return result;
}

std::vector<Volume> listUnmountedPartitions() {
    std::vector<Volume> result;
    std::set<std::pair<unsigned, unsigned>> mounted;
    for (const Volume& v : listVolumes())
        if (v.major != 0) mounted.insert({v.major, v.minor});

    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, "/dev/null") != 0) return result;
    blkid_probe_all(cache);
    blkid_dev_iterate iter = blkid_dev_iterate_begin(cache);
    blkid_dev dev = nullptr;
    const std::string sysRoot = sysfsRoot();
    while (blkid_dev_next(iter, &dev) == 0) {
        dev = blkid_verify(cache, dev);
        if (!dev) continue;
        Volume v;
        v.source = blkid_dev_devname(dev);
        if (!blockDeviceOf(v.source, v.major, v.minor)) continue;
        if (mounted.count({v.major, v.minor})) continue;
        v.device = v.source;
        blkid_tag_iterate tags = blkid_tag_iterate_begin(dev);
        const char *name = nullptr, *value = nullptr;
        while (blkid_tag_next(tags, &name, &value) == 0) {
            if (std::strcmp(name, "TYPE") == 0) v.fsName = value;
            else if (std::strcmp(name, "LABEL") == 0) v.label = value;
            else if (std::strcmp(name, "UUID") == 0) v.uuid = value;
        }
        blkid_tag_iterate_end(tags);
        v.fsType = v.fsName;
        fillVolumeFacts(v, sysRoot);
        v.system = v.fsName == "swap";
        int fd = open(v.device.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            off_t end = lseek(fd, 0, SEEK_END);
            if (end > 0) v.totalBytes = static_cast<uint64_t>(end);
            close(fd);
        }
        result.push_back(std::move(v));
    }
    blkid_dev_iterate_end(iter);
    blkid_put_cache(cache);
    return result;
}

namespace {

bool findVolumeOfPath(const std::string& path, Volume& out, bool withLabel) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    std::string real = realPath(path);
    if (real.empty()) return false;
    if (S_ISDIR(st.st_mode)) real = withSlash(real);
    const std::vector<Volume> mounts = readMountTable();
    // The longest mount point above the path; one whose device is the path's wins (a later
    // mount over the same point hides an earlier one).
    const Volume* best = nullptr;
    bool bestSameDevice = false;
    for (const Volume& v : mounts) {
        if (real.rfind(v.mountPoint, 0) != 0) continue;
        const bool sameDevice = v.mountDevice == st.st_dev;
        if (!best || (sameDevice && !bestSameDevice) ||
            (sameDevice == bestSameDevice && v.mountPoint.size() >= best->mountPoint.size())) {
            best = &v;
            bestSameDevice = sameDevice;
        }
    }
    if (!best) return false;
    out = *best;
    completeMountedVolume(out, sysfsRoot(), withLabel);
    return true;
}

}  // namespace

MountTableWatch::~MountTableWatch() {
    if (fd_ >= 0) ::close(fd_);
}

// The kernel wakes a poller of a mount table with POLLPRI whenever anything is mounted,
// unmounted or remounted in the namespace; each change is told once per open file, and the
// open itself counts as having seen the table.
bool MountTableWatch::changed() {
    if (fd_ < 0) {
        fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        return true;
    }
    pollfd p{fd_, POLLPRI, 0};
    if (::poll(&p, 1, 0) < 0) return true;
    return (p.revents & (POLLPRI | POLLERR)) != 0;
}

bool volumeOfPath(const std::string& path, Volume& out) { return findVolumeOfPath(path, out, true); }

bool volumeFactsOfPath(const std::string& path, Volume& out) { return findVolumeOfPath(path, out, false); }

std::string driveRootOf(const std::string& path) {
    Volume v;
    std::string probe = path;
    while (!probe.empty()) {
        if (volumeOfPath(probe, v)) return v.mountPoint;
        // Only what does not exist yet belongs to the drive of a folder above it; a folder that
        // cannot be entered may be the mount point of another volume.
        struct stat st {};
        if (stat(probe.c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR) break;
        size_t slash = probe.find_last_of('/', probe.size() > 1 ? probe.size() - 2 : 0);
        if (slash == std::string::npos) break;
        probe = slash == 0 ? "/" : probe.substr(0, slash);
        if (probe == "/" && volumeOfPath(probe, v)) return v.mountPoint;
    }
    return std::string();
}

bool isCopyOnWrite(const Volume& volume) {
    return oneOf(volume.fsName, {"btrfs", "zfs", "bcachefs", "nilfs2", "f2fs"});
}

bool extentsAreDeviceOffsets(const Volume& volume) {
    if (volume.device.empty()) return false;  // no plain block device to write at those offsets
    switch (volume.fileSystemKind) {
        case FsExt:
        case FsXfs:
        case FsNtfs:
        case FsFat:
        case FsFat32:
        case FsExfat:
            return true;
        default:
            return false;
    }
}

bool openVolumeDevice(const Volume& volume, File& device, uint64_t& offset, int* error) {
    offset = 0;
    if (volume.device.empty()) {
        if (error) *error = ENODEV;
        return false;
    }
    // Kernels built without writes to mounted block devices refuse them (EBUSY, at the open or
    // at the first write). A loop device's blocks are its backing file's bytes, which stay
    // writable: a mounted loop volume is written there.
    if (volume.mounted && volume.major != 0) {
        const std::string dir = sysfsDeviceDir(volume.major, volume.minor, sysfsRoot());
        std::string backing, start;
        if (!dir.empty() && readText(dir + "/loop/backing_file", backing) && !backing.empty() &&
            backing[0] == '/' && device.open(backing, O_RDWR, WriteMode::Unbuffered)) {
            if (readText(dir + "/loop/offset", start)) offset = std::strtoull(start.c_str(), nullptr, 10);
            return true;
        }
    }
    if (device.open(volume.device, O_RDWR, WriteMode::Unbuffered)) return true;
    if (error) *error = device.lastError();
    return false;
}

namespace {

int seekPenaltyOfDir(const std::string& dir, const std::string& sysRoot, int depth);

// A loop device answers for the drive of its backing file.
int seekPenaltyOfLoop(const std::string& disk, const std::string& sysRoot, int depth) {
    std::string backing;
    if (!readText(disk + "/loop/backing_file", backing) || backing.empty() || backing[0] != '/')
        return -2;  // not a loop device (or no file behind it)
    Volume v;
    if (depth > 4 || !volumeOfPath(backing, v)) return -2;
    if (v.major == 0) return -2;
    std::string dir = sysfsDeviceDir(v.major, v.minor, sysRoot);
    return dir.empty() ? -2 : seekPenaltyOfDir(dir, sysRoot, depth + 1);
}

int seekPenaltyOfDir(const std::string& dir, const std::string& sysRoot, int depth) {
    if (depth > 8) return -1;
    const std::string disk = wholeDiskDir(dir);
    int loop = seekPenaltyOfLoop(disk, sysRoot, depth);
    if (loop != -2) return loop;

    std::vector<std::string> slaves;
    if (DIR* d = opendir((disk + "/slaves").c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::string slave = realPath(disk + "/slaves/" + e->d_name);
            if (!slave.empty()) slaves.push_back(slave);
        }
        closedir(d);
    }
    if (!slaves.empty()) {
        int answer = 0;
        for (const std::string& s : slaves) {
            int r = seekPenaltyOfDir(s, sysRoot, depth + 1);
            if (r < 0) return -1;
            if (r == 1) answer = 1;
        }
        return answer;
    }
    std::string rotational;
    if (!readText(disk + "/queue/rotational", rotational)) return -1;
    if (rotational == "0") return 0;
    // A hypervisor's disk says 1 whatever stores it: no answer.
    if (rotational == "1") return isVirtualDisk(disk) ? -1 : 1;
    return -1;
}

}  // namespace

int seekPenaltyOfDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
    std::string dir = sysfsDeviceDir(major, minor, sysRoot);
    if (dir.empty()) return -1;
    return seekPenaltyOfDir(dir, sysRoot, 0);
}

int seekPenalty(const std::string& path, const std::string& sysRoot) {
    Volume v;
    if (!volumeOfPath(path, v)) return -1;
    if (v.major == 0) {
        // An image file mounted through FUSE (ntfs-3g): the drive of the image answers.
        struct stat st {};
        if (!v.source.empty() && v.source[0] == '/' && stat(v.source.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && v.source.rfind(v.mountPoint, 0) != 0) {
            Volume host;
            if (volumeOfPath(v.source, host) && host.major != 0)
                return seekPenaltyOfDevice(host.major, host.minor, sysRoot);
        }
        return -1;
    }
    return seekPenaltyOfDevice(v.major, v.minor, sysRoot);
}

}  // namespace vx::platform
