#pragma once
// Named data streams of a file. Here they are the extended attributes in the "user." namespace:
// on an NTFS volume mounted by ntfs-3g (streams_interface=xattr, its default) these are the real
// NTFS named streams; on ext4, xfs and btrfs they are the native named data of a file. Stream
// names are given without the "user." prefix.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vx::platform {

struct NamedStream {
    std::string name;  // without "user."
    uint64_t size = 0;
};

// The file's named streams in the order the file system lists them. False with *error set when
// they cannot be listed (an empty list is not a failure; ENOTSUP means the volume has none).
bool listNamedStreams(const std::string& path, std::vector<NamedStream>& out, int* error = nullptr);
// The same for the object a descriptor (an O_PATH one too) holds.
bool listNamedStreamsOf(int fd, std::vector<NamedStream>& out, int* error = nullptr);
bool readNamedStream(const std::string& path, const std::string& name, std::string& value,
                     int* error = nullptr);
bool readNamedStreamOf(int fd, const std::string& name, std::string& value, int* error = nullptr);
// Creates or replaces a stream; writing and removing reach the file with no link followed
// anywhere in its path. Values beyond what the volume takes (64 KiB for the VFS, about
// one block on ext4) fail with E2BIG or ENOSPC; nothing is ever cut short.
bool writeNamedStream(const std::string& path, const std::string& name, const void* data,
                      size_t size, int* error = nullptr);
bool removeNamedStream(const std::string& path, const std::string& name, int* error = nullptr);

// A named stream opened for overwriting: a fixed-size value that a wipe writes block by block like
// a file. Each write replaces the value in place with the same length (a value never grows, so
// the file system rewrites the bytes where they lie instead of allocating new room) and syncs the
// file; bytes written beyond the stream's length are accepted and dropped, since the stream has
// no slack that could be reached through the interface.
class NamedStreamTarget : public WipeTarget {
public:
    NamedStreamTarget() = default;
    // Opens the stream for overwriting: the file is opened to sync it. False with lastError().
    bool open(const std::string& path, const std::string& name);
    // The same for the file a descriptor (an O_PATH one too) holds; `shown` is its path.
    bool openOf(int fd, const std::string& shown, const std::string& name);
    uint64_t size() const { return value_.size(); }
    const std::string& name() const { return name_; }

    int64_t write(const void* data, size_t length) override;
    int64_t read(void* data, size_t length) override;
    bool seek(int64_t offset, int whence) override;
    int64_t position() const override { return position_; }
    bool flush() override;

    // Removes the stream (the "truncate to zero" of a stream).
    bool remove();

private:
    bool load(const std::string& name);
    bool readValue(std::string& value);
    bool commit();

    std::string name_;
    std::string value_;
    int64_t position_ = 0;
    File file_;
};

}  // namespace vx::platform
