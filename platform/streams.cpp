#include "platform/streams.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx::platform {
namespace {

const std::string kUserPrefix = "user.";

std::string attrName(const std::string& name) { return kUserPrefix + name; }

void setError(int* error, int value) {
    if (error) *error = value;
}

}  // namespace

bool listNamedStreams(const std::string& path, std::vector<NamedStream>& out, int* error) {
    out.clear();
    std::string names;
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t need = llistxattr(path.c_str(), nullptr, 0);
        if (need < 0) {
            if (errno == ENOTSUP) return true;  // no named data on this volume
            setError(error, errno);
            return false;
        }
        names.assign(static_cast<size_t>(need), '\0');
        ssize_t got = need == 0 ? 0 : llistxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) {  // ERANGE: a stream appeared meanwhile; ask again
            setError(error, errno);
            return false;
        }
    }
    for (size_t pos = 0; pos < names.size();) {
        size_t end = names.find('\0', pos);
        if (end == std::string::npos) end = names.size();
        std::string full = names.substr(pos, end - pos);
        pos = end + 1;
        if (full.compare(0, kUserPrefix.size(), kUserPrefix) != 0) continue;
        ssize_t size = lgetxattr(path.c_str(), full.c_str(), nullptr, 0);
        if (size < 0) continue;  // vanished meanwhile
        out.push_back({full.substr(kUserPrefix.size()), static_cast<uint64_t>(size)});
    }
    return true;
}

bool readNamedStream(const std::string& path, const std::string& name, std::string& value,
                     int* error) {
    value.clear();
    const std::string attr = attrName(name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t need = lgetxattr(path.c_str(), attr.c_str(), nullptr, 0);
        if (need < 0) {
            setError(error, errno);
            return false;
        }
        value.assign(static_cast<size_t>(need), '\0');
        ssize_t got = need == 0 ? 0 : lgetxattr(path.c_str(), attr.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) break;
    }
    setError(error, errno);
    return false;
}

bool writeNamedStream(const std::string& path, const std::string& name, const void* data,
                      size_t size, int* error) {
    if (lsetxattr(path.c_str(), attrName(name).c_str(), data, size, 0) != 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

bool removeNamedStream(const std::string& path, const std::string& name, int* error) {
    if (lremovexattr(path.c_str(), attrName(name).c_str()) != 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

// ---- NamedStreamTarget ----

bool NamedStreamTarget::open(const std::string& path, const std::string& name) {
    path_ = path;
    name_ = name;
    position_ = 0;
    int err = 0;
    if (!readNamedStream(path, name, value_, &err)) {
        lastError_ = err;
        return false;
    }
    if (!file_.open(path, O_RDONLY | O_NOFOLLOW)) {
        lastError_ = file_.lastError();
        return false;
    }
    return true;
}

bool NamedStreamTarget::commit() {
    int err = 0;
    if (!writeNamedStream(path_, name_, value_.data(), value_.size(), &err)) {
        lastError_ = err;
        return false;
    }
    // fsync, not fdatasync: the value is metadata of the file.
    if (fsync(file_.fd()) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

int64_t NamedStreamTarget::write(const void* data, size_t length) {
    if (length == 0) return 0;
    const int64_t size = static_cast<int64_t>(value_.size());
    if (position_ < size) {
        size_t n = static_cast<size_t>(std::min<int64_t>(size - position_, static_cast<int64_t>(length)));
        std::memcpy(value_.data() + position_, data, n);
        if (!commit()) return -1;
    }
    position_ += static_cast<int64_t>(length);
    return static_cast<int64_t>(length);
}

int64_t NamedStreamTarget::read(void* data, size_t length) {
    std::string current;
    int err = 0;
    if (!readNamedStream(path_, name_, current, &err)) {
        lastError_ = err;
        return -1;
    }
    const int64_t size = static_cast<int64_t>(current.size());
    if (position_ >= size) return 0;
    size_t n = static_cast<size_t>(std::min<int64_t>(size - position_, static_cast<int64_t>(length)));
    std::memcpy(data, current.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
}

bool NamedStreamTarget::seek(int64_t offset, int whence) {
    int64_t base = whence == SEEK_SET ? 0
                 : whence == SEEK_CUR ? position_
                                      : static_cast<int64_t>(value_.size());
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
        lastError_ = EINVAL;
        return false;
    }
    if (base + offset < 0) {
        lastError_ = EINVAL;
        return false;
    }
    position_ = base + offset;
    return true;
}

bool NamedStreamTarget::flush() {
    if (fsync(file_.fd()) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool NamedStreamTarget::remove() {
    int err = 0;
    if (!removeNamedStream(path_, name_, &err)) {
        lastError_ = err;
        return false;
    }
    value_.clear();
    position_ = 0;
    return flush();
}

}  // namespace vx::platform
