#include "filetools/duplicate_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vx::filetools::dupread {

namespace {

// Large enough that a big file costs few calls, small enough for the cache of one core.
constexpr size_t kBlock = 256 * 1024;

// Two blocks per thread, made once: a block allocated per call would be mapped and unmapped by
// the allocator every time.
unsigned char* blocks() {
    thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[2 * kBlock]);
    return buffer.get();
}

bool readAll(int fd, unsigned char* into, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // shortened since it was looked at, or unreadable
        into += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

const char* lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

int OpenChecked(const std::string& Path, int64_t Size, dev_t Device, ino_t Inode) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || int64_t(st.st_size) != Size ||
        ((Device != 0 || Inode != 0) && (st.st_dev != Device || st.st_ino != Inode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int64_t QuickSumOf(const unsigned char* Bytes, int64_t Size) {
    const size_t words = size_t(std::min<int64_t>(std::max<int64_t>(Size, 0) / 4, 64));
    uint64_t sum = 0;
    for (size_t w = 0; w < words; ++w) {
        const unsigned char* p = Bytes + 4 * w;
        sum += uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return int64_t(sum & 0x7FFFFFFF);
}

Head ReadHead(const std::string& Path, int64_t Size, dev_t Device, ino_t Inode) {
    Head head;
    if (Size < 0) return head;
    const Fd fd(OpenChecked(Path, Size, Device, Inode));
    if (fd.get() < 0) return head;
    unsigned char bytes[kHeadBytes];
    const size_t size = size_t(std::min(Size, kHeadBytes));
    if (!readAll(fd.get(), bytes, size, 0)) return head;
    head.Ok = true;
    head.QuickSum = QuickSumOf(bytes, Size);
    head.Hash = XXH3_64bits(bytes, size);
    return head;
}

bool HashWhole(const std::string& Path, int64_t Size, dev_t Device, ino_t Inode, uint64_t& Hash) {
    const Fd fd(OpenChecked(Path, Size, Device, Inode));
    if (fd.get() < 0) return false;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                   &XXH3_freeState);
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return false;
    unsigned char* block = blocks();
    for (int64_t done = 0; done < Size;) {
        const size_t n = size_t(std::min<int64_t>(Size - done, int64_t(kBlock)));
        if (!readAll(fd.get(), block, n, off_t(done))) return false;
        XXH3_64bits_update(state.get(), block, n);
        done += int64_t(n);
    }
    Hash = XXH3_64bits_digest(state.get());
    return true;
}

bool SameBytes(int64_t Size, const std::string& PathA, dev_t DeviceA, ino_t InodeA,
               const std::string& PathB, dev_t DeviceB, ino_t InodeB) {
    if (Size < 0) return false;
    const Fd a(OpenChecked(PathA, Size, DeviceA, InodeA));
    if (a.get() < 0) return false;
    const Fd b(OpenChecked(PathB, Size, DeviceB, InodeB));
    if (b.get() < 0) return false;
    if (Size > int64_t(kBlock)) {
        ::posix_fadvise(a.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        ::posix_fadvise(b.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    unsigned char* blockA = blocks();
    unsigned char* blockB = blockA + kBlock;
    for (int64_t done = 0; done < Size;) {
        const size_t n = size_t(std::min<int64_t>(Size - done, int64_t(kBlock)));
        if (!readAll(a.get(), blockA, n, off_t(done)) || !readAll(b.get(), blockB, n, off_t(done)) ||
            std::memcmp(blockA, blockB, n) != 0)
            return false;
        done += int64_t(n);
    }
    return true;
}

bool SameNameIgnoringAsciiCase(const std::string& PathA, const std::string& PathB) {
    const char* a = lastComponent(PathA);
    const char* b = lastComponent(PathB);
    for (; *a && *b; ++a, ++b)
        if (foldAscii(*a) != foldAscii(*b)) return false;
    return *a == *b;
}

std::string FoldedName(const std::string& Path) {
    std::string name = lastComponent(Path);
    for (char& c : name) c = foldAscii(c);
    return name;
}

}  // namespace vx::filetools::dupread
