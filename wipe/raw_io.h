#pragma once
// Whole reads and writes at a byte offset of a volume device or image (pread/pwrite, retried over
// short transfers and interruptions). False when not every byte was transferred.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace vx::wipe {

inline bool ReadFully(int fd, uint64_t offset, void* buffer, size_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (size_t done = 0; done < length;) {
        const ssize_t n = pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline bool WriteFully(int fd, uint64_t offset, const void* buffer, size_t length) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t done = 0; done < length;) {
        const ssize_t n = pwrite(fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace vx::wipe
