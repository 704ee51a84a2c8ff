#include "platform/extents.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vx::platform {
namespace {

void setError(int* error, int value) {
    if (error) *error = value;
}

ExtentStatus readWithFiemap(int fd, uint64_t fromOffset, size_t maxExtents, std::vector<Extent>& out,
                            int* error) {
    const size_t bytes = sizeof(fiemap) + maxExtents * sizeof(fiemap_extent);
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[bytes]);
    if (!storage) {
        setError(error, ENOMEM);
        return ExtentStatus::Failed;
    }
    std::memset(storage.get(), 0, bytes);
    auto* map = reinterpret_cast<fiemap*>(storage.get());
    map->fm_start = fromOffset;
    map->fm_length = FIEMAP_MAX_OFFSET - fromOffset;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = static_cast<uint32_t>(maxExtents);
    if (ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
        int err = errno;
        if (err == EOPNOTSUPP || err == ENOTTY || err == EBADR) return ExtentStatus::Unsupported;
        setError(error, err);
        return ExtentStatus::Failed;
    }
    for (uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
        const fiemap_extent& e = map->fm_extents[i];
        Extent x;
        x.logical = e.fe_logical;
        x.physical = e.fe_physical;
        x.length = e.fe_length;
        x.last = e.fe_flags & FIEMAP_EXTENT_LAST;
        x.unknownLocation = e.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC);
        x.encoded = e.fe_flags & FIEMAP_EXTENT_ENCODED;
        x.encrypted = e.fe_flags & FIEMAP_EXTENT_DATA_ENCRYPTED;
        x.inlineData = e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL);
        x.unaligned = e.fe_flags & FIEMAP_EXTENT_NOT_ALIGNED;
        x.unwritten = e.fe_flags & FIEMAP_EXTENT_UNWRITTEN;
        x.shared = e.fe_flags & FIEMAP_EXTENT_SHARED;
        out.push_back(x);
    }
    return ExtentStatus::Ok;
}

// FIBMAP maps one block at a time (block 0 = a hole); neighbouring blocks are merged.
ExtentStatus readWithFibmap(int fd, uint64_t fromOffset, size_t maxExtents, std::vector<Extent>& out,
                            int* error) {
    int blockSize = 0;
    struct stat st {};
    if (ioctl(fd, FIGETBSZ, &blockSize) != 0 || blockSize <= 0 || fstat(fd, &st) != 0) {
        setError(error, errno);
        return ExtentStatus::Unsupported;
    }
    const uint64_t bs = static_cast<uint64_t>(blockSize);
    const uint64_t blocks = (static_cast<uint64_t>(st.st_size) + bs - 1) / bs;
    for (uint64_t b = fromOffset / bs; b < blocks; ++b) {
        int mapped = static_cast<int>(b);
        if (static_cast<uint64_t>(mapped) != b) {
            setError(error, EFBIG);
            return ExtentStatus::Failed;
        }
        if (ioctl(fd, FIBMAP, &mapped) != 0) {
            int err = errno;
            if (err == EPERM || err == EINVAL || err == ENOTTY || err == EOPNOTSUPP)
                return out.empty() ? ExtentStatus::Unsupported : ExtentStatus::Failed;
            setError(error, err);
            return ExtentStatus::Failed;
        }
        if (mapped == 0) continue;
        const uint64_t phys = static_cast<uint64_t>(static_cast<unsigned>(mapped)) * bs;
        if (!out.empty() && out.back().logical + out.back().length == b * bs &&
            out.back().physical + out.back().length == phys) {
            out.back().length += bs;
        } else {
            if (out.size() == maxExtents) return ExtentStatus::Ok;
            Extent x;
            x.logical = b * bs;
            x.physical = phys;
            x.length = bs;
            out.push_back(x);
        }
    }
    // FUSE without a block device answers every block with 0: that is "cannot tell", not holes.
    if (out.empty() && fromOffset == 0 && st.st_blocks > 0) return ExtentStatus::Unsupported;
    if (!out.empty()) out.back().last = true;
    return ExtentStatus::Ok;
}

}  // namespace

ExtentStatus readExtents(int fd, uint64_t fromOffset, size_t maxExtents, std::vector<Extent>& out,
                         int* error) {
    out.clear();
    if (maxExtents == 0) maxExtents = 1;
    ExtentStatus s = readWithFiemap(fd, fromOffset, maxExtents, out, error);
    if (s != ExtentStatus::Unsupported) return s;
    fsync(fd);  // FIBMAP knows nothing of delayed allocation
    out.clear();
    return readWithFibmap(fd, fromOffset, maxExtents, out, error);
}

bool readDataRanges(int fd, std::vector<DataRange>& out, int* error) {
    out.clear();
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        setError(error, errno);
        return false;
    }
    const off_t size = st.st_size;
    off_t pos = 0;
    while (pos < size) {
        off_t data = lseek(fd, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // only a hole is left
            if (errno == EINVAL || errno == EOPNOTSUPP) {
                out.assign(1, {0, static_cast<uint64_t>(size)});
                return true;
            }
            setError(error, errno);
            return false;
        }
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        if (hole > size) hole = size;
        if (hole > data) out.push_back({static_cast<uint64_t>(data), static_cast<uint64_t>(hole - data)});
        pos = hole;
    }
    lseek(fd, 0, SEEK_SET);
    return true;
}

}  // namespace vx::platform
