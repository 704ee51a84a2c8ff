#pragma once
// The file layer the wiping code and the file tools stand on: page-aligned buffers, a file handle
// that writes unbuffered (O_DIRECT, or O_DSYNC where the file system refuses O_DIRECT), the
// attributes a Windows-minded caller asks about, fixed file times, and the "no other handle holds
// it open" probe. Plain POSIX and Linux calls; nothing here throws.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace vx::platform {

// A zeroed, page-aligned allocation (O_DIRECT needs aligned buffers). Move-only.
class AlignedBuffer {
public:
    // Tests: let the next `count` allocations succeed and fail every one after that, as a system
    // short of memory would; a negative count ends it.
    static void failAllocationsAfterForTesting(long count);

    AlignedBuffer() = default;
    ~AlignedBuffer();
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Allocates `bytes` (rounded up to whole pages); false when memory is short.
    bool allocate(size_t bytes, size_t alignment = 4096);
    // The same without clearing: for a buffer its owner fills before use, so no page is touched
    // (and faulted in) that is never written from.
    bool allocateUncleared(size_t bytes, size_t alignment = 4096);
    void release();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Whatever a wipe writes to block after block: a file, a block device, a named stream, or a test
// double. Positions and lengths are bytes; failures leave errno-style codes in lastError().
class WipeTarget {
public:
    virtual ~WipeTarget() = default;
    // Bytes written (may be short), or -1.
    virtual int64_t write(const void* data, size_t length) = 0;
    // Writes the same `length` bytes `times` times back to back, in as few system calls as the
    // target allows. Bytes written (may be short), or -1 when nothing was.
    virtual int64_t writeRepeated(const void* data, size_t length, size_t times);
    // Bytes read (0 at the end), or -1.
    virtual int64_t read(void* data, size_t length) = 0;
    // Moves like lseek (SEEK_SET, SEEK_CUR, SEEK_END); false when the move fails.
    virtual bool seek(int64_t offset, int whence) = 0;
    virtual int64_t position() const = 0;
    // Makes what was written durable (fdatasync for files).
    virtual bool flush() = 0;
    virtual int lastError() const { return lastError_; }

protected:
    int lastError_ = 0;
};

// How a file is opened for writing.
enum class WriteMode {
    Buffered,      // through the page cache
    WriteThrough,  // O_DSYNC: every write is on the medium when it returns
    Unbuffered,    // O_DIRECT (bypasses the cache); O_DSYNC where O_DIRECT is refused
};

// A file or device descriptor. Writes that O_DIRECT cannot take (an unaligned buffer, length or
// position) go through an aligned copy or, for the odd tail, one synchronous buffered write, so a
// caller never has to care; the data always reaches the medium before write() returns when the
// mode is not Buffered.
class File : public WipeTarget {
public:
    File() = default;
    ~File() override;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // `flags` are the open(2) access and creation flags (O_RDONLY/O_RDWR/O_WRONLY, O_CREAT,
    // O_EXCL, O_TRUNC, O_NOFOLLOW ...); O_CLOEXEC is always added. False with lastError() set.
    bool open(const std::string& path, int flags, WriteMode mode = WriteMode::Buffered,
              mode_t permissions = 0600);
    // Opens like open(), then refuses (ETXTBSY, closed again) when another descriptor of this or
    // any process holds the file: the "no sharing" open of a file that must not be in use.
    bool openUnshared(const std::string& path, int flags, WriteMode mode = WriteMode::Buffered);
    // Opens like open(), but with no link followed anywhere in the path (see descriptor_walk.h).
    bool openNoFollow(const std::string& path, int flags, WriteMode mode = WriteMode::Buffered,
                      mode_t permissions = 0600);
    // Opens the entry `name` of the held folder `dirFd` (a final link refused); `shown` is the
    // path for messages.
    bool openAt(int dirFd, const std::string& name, const std::string& shown, int flags,
                WriteMode mode = WriteMode::Buffered, mode_t permissions = 0600);
    // Opens the object a descriptor (an O_PATH one too) holds, with the access it needs now.
    bool reopen(int fd, const std::string& shown, int flags, WriteMode mode = WriteMode::Buffered);
    bool reopenUnshared(int fd, const std::string& shown, int flags,
                        WriteMode mode = WriteMode::Buffered);
    // Takes over an open descriptor.
    void adopt(int fd, WriteMode mode);
    void close();
    // Gives the descriptor away (the File no longer closes it).
    int release();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // True when the descriptor really is O_DIRECT (false after the O_DSYNC fallback).
    bool direct() const { return direct_; }
    WriteMode mode() const { return mode_; }

    int64_t write(const void* data, size_t length) override;
    // One vectored write where the data is page-aligned (an unbuffered write needs that).
    int64_t writeRepeated(const void* data, size_t length, size_t times) override;
    int64_t read(void* data, size_t length) override;
    bool seek(int64_t offset, int whence) override;
    int64_t position() const override;
    bool flush() override;

    // Writes everything or fails (loops over short writes).
    bool writeAll(const void* data, size_t length);
    // Size of the open file (or of the block device); -1 on failure.
    int64_t size() const;
    bool truncate(uint64_t length);

private:
    int64_t writeUnaligned(const void* data, size_t length);
    bool openWith(const std::string& shown, const std::function<int(int)>& opener, int flags,
                  WriteMode mode);
    bool refuseWhenShared();

    int fd_ = -1;
    std::string path_;
    WriteMode mode_ = WriteMode::Buffered;
    bool direct_ = false;
    AlignedBuffer bounce_;
};

// The attributes a Windows caller reads, from the Linux facts (mode bits, inode flags, the DOS
// attribute of NTFS and FAT volumes, allocated blocks).
struct FileAttributes {
    bool directory = false;
    bool regular = false;
    bool symlink = false;
    bool readOnly = false;    // no owner write bit, or the DOS read-only attribute
    bool hidden = false;      // leading dot, or the DOS hidden attribute
    bool system = false;      // the DOS system attribute, else the immutable flag
    bool compressed = false;  // FS_COMPR_FL (or the NTFS compressed attribute)
    bool encrypted = false;   // FS_ENCRYPT_FL (or the NTFS encrypted attribute)
    bool sparse = false;      // fewer bytes allocated than the size says
    bool immutable = false;
    bool appendOnly = false;
    bool noCopyOnWrite = false;
    uint64_t size = 0;
    uint64_t allocatedBytes = 0;  // st_blocks * 512
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
};

// Reads the attributes without following a final symlink. False with *error set when the path
// cannot be examined (does not exist, no access).
bool readFileAttributes(const std::string& path, FileAttributes& out, int* error = nullptr);
// The same for the object a descriptor holds (an O_PATH descriptor too); `name` is its last
// path component, for the hidden attribute.
bool readFileAttributesOf(int fd, const std::string& name, FileAttributes& out, int* error = nullptr);

// "Set the attributes to normal": gives the owner write access, clears the immutable and
// append-only flags (needs CAP_LINUX_IMMUTABLE) and the DOS read-only/hidden/system attributes of
// NTFS (ntfs-3g) and FAT volumes. False when something that was set could not be cleared. The
// path is walked with no link followed anywhere; a link itself is left as it is.
bool setAttributesNormal(const std::string& path);
// The same for the object a descriptor (an O_PATH one too) holds.
bool setAttributesNormalOf(int fd);

// Sets last-access and last-write time (creation and change times cannot be set on Linux).
// `when` is a UTC time_t.
bool setFileTimes(int fd, time_t when);
bool setFileTimes(const std::string& path, time_t when);
// 1 January 1980, 00:00:00 local time, as UTC: the stamp shredded files receive.
time_t fixedShredTime();

// Whether another descriptor (of this or any process) holds the file open.
enum class OpenByOthers { No, Yes, Unknown };
// Probes with a write lease (granted only when no other descriptor has the file open); where a
// lease is refused for another reason (not the owner without CAP_LEASE, a file system without
// leases) the /proc/*/fd tables are scanned instead. `fd` is our own open descriptor of the file.
OpenByOthers otherHandlesOpen(int fd);
// The same where the process `holder` keeps the file open itself (a caller that shortens a file
// through its own descriptor): its descriptors do not count, so the /proc/*/fd tables are scanned.
OpenByOthers otherHandlesOpenBesides(int fd, pid_t holder);

// Every sync of written data goes through these, so that a medium that fails on write-back can be
// played in tests: 0, or -1 with errno set.
int syncData(int fd);  // fdatasync
int syncAll(int fd);   // fsync (also folders and metadata)
int syncFileSystem(int fd);  // syncfs: everything of the volume that holds fd
// Tests: make every later syncData/syncAll fail with `error` (EIO, say); 0 ends it.
void failSyncsForTesting(int error);

// Copies what `from` holds past its position onto `to` at its position, both moving on:
// copy_file_range where the kernel takes it, plain reads and writes elsewhere. 0, or the errno.
int copyContents(int from, int to);

// The German text of an errno value, as the user reads it (errno_text.cpp).
std::string errorText(int error);

}  // namespace vx::platform
