#include "platform/files.h"

#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/msdos_fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/descriptor_walk.h"

namespace vx::platform {
namespace {

constexpr size_t kPage = 4096;
// NTFS DOS attribute bits as ntfs-3g shows them in "system.ntfs_attrib".
constexpr uint32_t kDosReadOnly = 0x1, kDosHidden = 0x2, kDosSystem = 0x4;
constexpr uint32_t kNtfsSparse = 0x200, kNtfsCompressed = 0x800, kNtfsEncrypted = 0x4000;
const char* const kNtfsAttribXattr = "system.ntfs_attrib";

bool isAligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// Inode flags of an open path; false when the file system has none (that is not an error).
bool readInodeFlags(int fd, int& flags) {
    flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
}

// Of the object the descriptor holds (an O_PATH descriptor too).
bool readNtfsAttributes(int fd, uint32_t& attrs) {
    uint32_t value = 0;
    ssize_t n = getxattr(descriptorPath(fd).c_str(), kNtfsAttribXattr, &value, sizeof value);
    if (n != static_cast<ssize_t>(sizeof value)) return false;
    attrs = value;  // little-endian on every platform we build for
    return true;
}

bool readFatAttributes(int fd, uint32_t& attrs) {
    return ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attrs) == 0;
}

}  // namespace

// ---- AlignedBuffer ----

AlignedBuffer::~AlignedBuffer() { release(); }

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

namespace {
std::atomic<long> g_allocationsLeft{-1};
std::atomic<int> g_syncFailure{0};

int failedSync() {
    const int error = g_syncFailure.load();
    if (error == 0) return 0;
    errno = error;
    return -1;
}
}  // namespace

void failSyncsForTesting(int error) { g_syncFailure = error; }

int syncData(int fd) { return failedSync() != 0 ? -1 : ::fdatasync(fd); }

int syncAll(int fd) { return failedSync() != 0 ? -1 : ::fsync(fd); }

int syncFileSystem(int fd) { return failedSync() != 0 ? -1 : ::syncfs(fd); }

void AlignedBuffer::failAllocationsAfterForTesting(long count) { g_allocationsLeft = count; }

bool AlignedBuffer::allocate(size_t bytes, size_t alignment) {
    if (!allocateUncleared(bytes, alignment)) return false;
    std::memset(data_, 0, (bytes + kPage - 1) / kPage * kPage);
    return true;
}

bool AlignedBuffer::allocateUncleared(size_t bytes, size_t alignment) {
    release();
    for (long left = g_allocationsLeft.load(); left >= 0;) {
        if (left == 0) return false;
        if (g_allocationsLeft.compare_exchange_weak(left, left - 1)) break;
    }
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    size_t rounded = (bytes + kPage - 1) / kPage * kPage;
    if (rounded == 0) rounded = kPage;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, rounded) != 0) return false;
    data_ = static_cast<uint8_t*>(p);
    size_ = bytes;
    return true;
}

void AlignedBuffer::release() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

// ---- File ----

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), mode_(other.mode_), direct_(other.direct_),
      bounce_(std::move(other.bounce_)) {
    lastError_ = other.lastError_;
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        mode_ = other.mode_;
        direct_ = other.direct_;
        bounce_ = std::move(other.bounce_);
        lastError_ = other.lastError_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// Opens with the flags a write mode asks for: O_DIRECT for unbuffered writes, O_DSYNC where the
// file system refuses O_DIRECT (tmpfs, some FUSE volumes) or for write-through.
int openForMode(const std::function<int(int)>& opener, int flags, WriteMode mode, bool& direct) {
    direct = false;
    flags |= O_CLOEXEC;
    if (mode == WriteMode::Unbuffered) {
        const int fd = opener(flags | O_DIRECT);
        if (fd >= 0) {
            direct = true;
            return fd;
        }
        if (errno != EINVAL) return -1;
        return opener(flags | O_DSYNC);
    }
    return opener(flags | (mode == WriteMode::WriteThrough ? O_DSYNC : 0));
}

}  // namespace

bool File::openWith(const std::string& shown, const std::function<int(int)>& opener, int flags,
                    WriteMode mode) {
    close();
    path_ = shown;
    mode_ = mode;
    const int fd = openForMode(opener, flags, mode, direct_);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    fd_ = fd;
    lastError_ = 0;
    return true;
}

bool File::open(const std::string& path, int flags, WriteMode mode, mode_t permissions) {
    return openWith(path, [&](int f) { return ::open(path.c_str(), f, permissions); }, flags, mode);
}

bool File::openNoFollow(const std::string& path, int flags, WriteMode mode, mode_t permissions) {
    return openWith(path, [&](int f) { return vx::platform::openNoFollow(path, f, permissions); }, flags,
                    mode);
}

bool File::openAt(int dirFd, const std::string& name, const std::string& shown, int flags,
                  WriteMode mode, mode_t permissions) {
    return openWith(shown, [&](int f) { return openEntry(dirFd, name, f, permissions); }, flags, mode);
}

bool File::reopen(int fd, const std::string& shown, int flags, WriteMode mode) {
    // O_CREAT and O_EXCL mean nothing for an object that is already held.
    flags &= ~(O_CREAT | O_EXCL | O_NOFOLLOW);
    return openWith(shown, [&](int f) { return reopenDescriptor(fd, f); }, flags, mode);
}

bool File::refuseWhenShared() {
    if (otherHandlesOpen(fd_) == OpenByOthers::Yes) {
        close();
        lastError_ = ETXTBSY;
        return false;
    }
    return true;
}

bool File::openUnshared(const std::string& path, int flags, WriteMode mode) {
    return open(path, flags, mode) && refuseWhenShared();
}

bool File::reopenUnshared(int fd, const std::string& shown, int flags, WriteMode mode) {
    return reopen(fd, shown, flags, mode) && refuseWhenShared();
}

void File::adopt(int fd, WriteMode mode) {
    close();
    fd_ = fd;
    mode_ = mode;
    int fl = fcntl(fd, F_GETFL);
    direct_ = fl >= 0 && (fl & O_DIRECT);
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    direct_ = false;
}

int File::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int64_t File::writeUnaligned(const void* data, size_t length) {
    // O_DIRECT cannot take this piece: write it through the cache and push it to the medium
    // before returning, so the caller's guarantee is the same.
    int fl = fcntl(fd_, F_GETFL);
    if (fl < 0 || fcntl(fd_, F_SETFL, fl & ~O_DIRECT) != 0) {
        lastError_ = errno;
        return -1;
    }
    ssize_t n;
    do n = ::write(fd_, data, length);
    while (n < 0 && errno == EINTR);
    int err = errno;
    bool synced = n >= 0 && syncData(fd_) == 0;
    if (n >= 0 && !synced) err = errno;
    fcntl(fd_, F_SETFL, fl);
    if (n < 0 || !synced) {
        lastError_ = err;
        return -1;
    }
    return n;
}

int64_t WipeTarget::writeRepeated(const void* data, size_t length, size_t times) {
    int64_t total = 0;
    for (size_t i = 0; i < times; ++i) {
        const int64_t n = write(data, length);
        if (n < 0) return total > 0 ? total : -1;
        total += n;
        if (static_cast<size_t>(n) < length) break;
    }
    return total;
}

int64_t File::writeRepeated(const void* data, size_t length, size_t times) {
    if (fd_ < 0 || times <= 1 || length == 0 || !isAligned(data, kPage) || length % kPage != 0)
        return WipeTarget::writeRepeated(data, length, times);
    constexpr size_t kMaxVectors = 64;
    iovec vectors[kMaxVectors];
    const size_t count = std::min(times, kMaxVectors);
    for (size_t i = 0; i < count; ++i) vectors[i] = {const_cast<void*>(data), length};
    ssize_t n;
    do n = ::writev(fd_, vectors, static_cast<int>(count));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EINVAL) return WipeTarget::writeRepeated(data, length, times);  // an odd position
        lastError_ = errno;
        return -1;
    }
    return n;
}

int64_t File::write(const void* data, size_t length) {
    if (fd_ < 0) {
        lastError_ = EBADF;
        return -1;
    }
    if (length == 0) return 0;
    if (direct_) {
        const void* src = data;
        if (!isAligned(data, kPage)) {
            if (bounce_.size() < length && !bounce_.allocate(length)) {
                lastError_ = ENOMEM;
                return -1;
            }
            std::memcpy(bounce_.data(), data, length);
            src = bounce_.data();
        }
        ssize_t n;
        do n = ::write(fd_, src, length);
        while (n < 0 && errno == EINTR);
        if (n >= 0) return n;
        if (errno != EINVAL) {
            lastError_ = errno;
            return -1;
        }
        return writeUnaligned(data, length);  // an odd length or position
    }
    ssize_t n;
    do n = ::write(fd_, data, length);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        lastError_ = errno;
        return -1;
    }
    return n;
}

int64_t File::read(void* data, size_t length) {
    if (fd_ < 0) {
        lastError_ = EBADF;
        return -1;
    }
    ssize_t n;
    if (direct_ && isAligned(data, kPage)) {
        do n = ::read(fd_, data, length);
        while (n < 0 && errno == EINTR);
        if (n >= 0 || errno != EINVAL) {
            if (n < 0) lastError_ = errno;
            return n;
        }
    }
    if (direct_) {
        // An unaligned read: drop O_DIRECT for it. The direct writes before it have already
        // invalidated the cached pages, so this still reads the medium.
        int fl = fcntl(fd_, F_GETFL);
        fcntl(fd_, F_SETFL, fl & ~O_DIRECT);
        do n = ::read(fd_, data, length);
        while (n < 0 && errno == EINTR);
        int err = errno;
        fcntl(fd_, F_SETFL, fl);
        if (n < 0) lastError_ = err;
        return n;
    }
    do n = ::read(fd_, data, length);
    while (n < 0 && errno == EINTR);
    if (n < 0) lastError_ = errno;
    return n;
}

bool File::seek(int64_t offset, int whence) {
    if (lseek(fd_, offset, whence) < 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

int64_t File::position() const { return lseek(fd_, 0, SEEK_CUR); }

bool File::flush() {
    if (syncData(fd_) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool File::writeAll(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        int64_t n = write(p, length);
        if (n < 0) return false;
        if (n == 0) {
            lastError_ = ENOSPC;
            return false;
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

int64_t File::size() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return -1;
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        if (ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return -1;
        return static_cast<int64_t>(bytes);
    }
    return st.st_size;
}

bool File::truncate(uint64_t length) {
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

// ---- attributes ----

bool readFileAttributes(const std::string& path, FileAttributes& out, int* error) {
    out = FileAttributes{};
    // A plain query: links in the folders above are followed, as by lstat.
    UniqueFd held(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held.ok()) {
        if (error) *error = errno;
        return false;
    }
    const size_t slash = path.find_last_of('/');
    return readFileAttributesOf(held.get(), slash == std::string::npos ? path : path.substr(slash + 1),
                                out, error);
}

bool readFileAttributesOf(int fd, const std::string& name, FileAttributes& out, int* error) {
    out = FileAttributes{};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        if (error) *error = errno;
        return false;
    }
    out.directory = S_ISDIR(st.st_mode);
    out.regular = S_ISREG(st.st_mode);
    out.symlink = S_ISLNK(st.st_mode);
    out.readOnly = !(st.st_mode & S_IWUSR);
    out.size = static_cast<uint64_t>(st.st_size);
    out.allocatedBytes = static_cast<uint64_t>(st.st_blocks) * 512;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.owner = st.st_uid;
    out.mode = st.st_mode;
    out.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
    // A hole cannot be smaller than a page-sized block; fewer allocated bytes than the whole
    // blocks of the size means the file has holes.
    out.sparse = out.regular && out.allocatedBytes < out.size / kPage * kPage;
    if (out.symlink) return true;  // a link has no attributes of its own

    if (out.regular || out.directory) {
        UniqueFd opened(reopenDescriptor(fd, O_RDONLY | O_NONBLOCK | O_NOCTTY));
        if (opened.ok()) {
            int flags = 0;
            if (readInodeFlags(opened.get(), flags)) {
                out.compressed = flags & FS_COMPR_FL;
                out.encrypted = flags & FS_ENCRYPT_FL;
                out.immutable = flags & FS_IMMUTABLE_FL;
                out.appendOnly = flags & FS_APPEND_FL;
                out.noCopyOnWrite = flags & FS_NOCOW_FL;
            }
            uint32_t fat = 0;
            if (readFatAttributes(opened.get(), fat)) {
                out.readOnly = out.readOnly || (fat & ATTR_RO);
                out.hidden = out.hidden || (fat & ATTR_HIDDEN);
                out.system = fat & ATTR_SYS;
            }
        }
    }
    uint32_t ntfs = 0;
    if (readNtfsAttributes(fd, ntfs)) {
        out.readOnly = out.readOnly || (ntfs & kDosReadOnly);
        out.hidden = out.hidden || (ntfs & kDosHidden);
        out.system = out.system || (ntfs & kDosSystem);
        out.compressed = out.compressed || (ntfs & kNtfsCompressed);
        out.encrypted = out.encrypted || (ntfs & kNtfsEncrypted);
        out.sparse = out.sparse || (ntfs & kNtfsSparse);
    }
    if (!out.system) out.system = out.immutable;
    return true;
}

bool setAttributesNormal(const std::string& path) {
    UniqueFd held(openNoFollow(path, O_PATH));
    return held.ok() && setAttributesNormalOf(held.get());
}

bool setAttributesNormalOf(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;  // a link has no attributes of its own
    bool ok = true;
    if (!(st.st_mode & S_IWUSR) && changeModeOf(fd, (st.st_mode & 07777) | S_IWUSR) != 0) ok = false;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        UniqueFd opened(reopenDescriptor(fd, O_RDONLY | O_NONBLOCK | O_NOCTTY));
        if (opened.ok()) {
            int flags = 0;
            if (readInodeFlags(opened.get(), flags) && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
                int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
                if (ioctl(opened.get(), FS_IOC_SETFLAGS, &cleared) != 0) ok = false;
            }
            uint32_t fat = 0;
            if (readFatAttributes(opened.get(), fat) && (fat & (ATTR_RO | ATTR_HIDDEN | ATTR_SYS))) {
                uint32_t cleared = fat & ~(ATTR_RO | ATTR_HIDDEN | ATTR_SYS);
                if (ioctl(opened.get(), FAT_IOCTL_SET_ATTRIBUTES, &cleared) != 0) ok = false;
            }
        }
    }
    uint32_t ntfs = 0;
    if (readNtfsAttributes(fd, ntfs) && (ntfs & (kDosReadOnly | kDosHidden | kDosSystem))) {
        uint32_t cleared = ntfs & ~(kDosReadOnly | kDosHidden | kDosSystem);
        if (setxattr(descriptorPath(fd).c_str(), kNtfsAttribXattr, &cleared, sizeof cleared, 0) != 0)
            ok = false;
    }
    return ok;
}

bool setFileTimes(int fd, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return futimens(fd, times) == 0;
}

bool setFileTimes(const std::string& path, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    HeldEntry entry;
    return holdEntry(path, entry) &&
           utimensat(entry.folder.get(), entry.name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

time_t fixedShredTime() {
    struct tm local {};
    local.tm_year = 80;
    local.tm_mon = 0;
    local.tm_mday = 1;
    local.tm_isdst = -1;
    return mktime(&local);
}

// ---- open-handle probe ----

namespace {

OpenByOthers scanProcForOpeners(int ownFd, pid_t skipPid = 0) {
    struct stat target {};
    if (fstat(ownFd, &target) != 0) return OpenByOthers::Unknown;
    DIR* proc = opendir("/proc");
    if (!proc) return OpenByOthers::Unknown;
    const std::string self = std::to_string(getpid());
    bool unreadable = false;
    bool found = false;
    while (!found) {
        dirent* p = readdir(proc);
        if (!p) break;
        if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
        std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds) {
            if (errno == EACCES) unreadable = true;
            continue;
        }
        bool isSelf = self == p->d_name;
        if (skipPid > 0 && std::to_string(skipPid) == p->d_name) {
            closedir(fds);
            continue;
        }
        while (dirent* f = readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            if (isSelf) {
                // Our own probe, and the O_PATH handles a walk holds: they read or write nothing.
                const int fd = std::atoi(f->d_name);
                const int flags = fcntl(fd, F_GETFL);
                if (fd == ownFd || (flags >= 0 && (flags & O_PATH))) continue;
            }
            struct stat st {};
            if (stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                found = true;
                break;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    if (found) return OpenByOthers::Yes;
    return unreadable ? OpenByOthers::Unknown : OpenByOthers::No;
}

}  // namespace

OpenByOthers otherHandlesOpen(int fd) {
    // A lease break would signal us; SIGURG is ignored by default, unlike SIGIO, so a racing
    // opener can never kill the process during the short probe.
    fcntl(fd, F_SETSIG, SIGURG);
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return OpenByOthers::No;
    }
    if (errno == EAGAIN || errno == EBUSY) return OpenByOthers::Yes;
    return scanProcForOpeners(fd);
}

OpenByOthers otherHandlesOpenBesides(int fd, pid_t holder) {
    // The holder's own descriptor would refuse every lease: only the tables can tell.
    return scanProcForOpeners(fd, holder);
}

namespace {

int writeAllTo(int fd, const char* data, size_t length) {
    for (size_t done = 0; done < length;) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

int copyContents(int from, int to) {
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                errno != EBADF)
                return errno;
            // Refused, or an end that some file systems report too early: the plain way reads on
            // to the true end.
            kernelCopy = false;
            buffer.resize(1 << 16);
        }
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int error = writeAllTo(to, buffer.data(), static_cast<size_t>(n))) return error;
    }
}

}  // namespace vx::platform
