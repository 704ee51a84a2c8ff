#include "platform/streams.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/descriptor_walk.h"

namespace vx::platform {
namespace {

const std::string kUserPrefix = "user.";

std::string attrName(const std::string& name) { return kUserPrefix + name; }

void setError(int* error, int value) {
    if (error) *error = value;
}

}  // namespace

namespace {

// The listing, through either a path (a final link not followed) or a descriptor.
bool listStreams(const std::function<ssize_t(char*, size_t)>& list,
                 const std::function<ssize_t(const char*)>& sizeOf, std::vector<NamedStream>& out,
                 int* error) {
    out.clear();
    std::string names;
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t need = list(nullptr, 0);
        if (need < 0) {
            if (errno == ENOTSUP) return true;  // no named data on this volume
            setError(error, errno);
            return false;
        }
        names.assign(static_cast<size_t>(need), '\0');
        ssize_t got = need == 0 ? 0 : list(names.data(), names.size());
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
        ssize_t size = sizeOf(full.c_str());
        if (size < 0) continue;  // vanished meanwhile
        out.push_back({full.substr(kUserPrefix.size()), static_cast<uint64_t>(size)});
    }
    return true;
}

}  // namespace

bool listNamedStreams(const std::string& path, std::vector<NamedStream>& out, int* error) {
    return listStreams([&](char* b, size_t n) { return llistxattr(path.c_str(), b, n); },
                       [&](const char* a) { return lgetxattr(path.c_str(), a, nullptr, 0); }, out, error);
}

bool listNamedStreamsOf(int fd, std::vector<NamedStream>& out, int* error) {
    const std::string at = descriptorPath(fd);
    return listStreams([&](char* b, size_t n) { return listxattr(at.c_str(), b, n); },
                       [&](const char* a) { return getxattr(at.c_str(), a, nullptr, 0); }, out, error);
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

bool readNamedStreamOf(int fd, const std::string& name, std::string& value, int* error) {
    NamedStreamTarget stream;
    if (!stream.openOf(fd, std::string(), name)) {
        setError(error, stream.lastError());
        return false;
    }
    value.assign(stream.size(), '\0');
    for (size_t done = 0; done < value.size();) {
        const int64_t n = stream.read(value.data() + done, value.size() - done);
        if (n <= 0) {
            setError(error, n < 0 ? stream.lastError() : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeNamedStream(const std::string& path, const std::string& name, const void* data,
                      size_t size, int* error) {
    UniqueFd held(openNoFollow(path, O_PATH));
    if (!held.ok() ||
        setxattr(descriptorPath(held.get()).c_str(), attrName(name).c_str(), data, size, 0) != 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

bool removeNamedStream(const std::string& path, const std::string& name, int* error) {
    UniqueFd held(openNoFollow(path, O_PATH));
    if (!held.ok() || removexattr(descriptorPath(held.get()).c_str(), attrName(name).c_str()) != 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

// ---- NamedStreamTarget ----

bool NamedStreamTarget::open(const std::string& path, const std::string& name) {
    if (!file_.openNoFollow(path, O_RDONLY | O_NONBLOCK)) {
        lastError_ = file_.lastError();
        return false;
    }
    return load(name);
}

bool NamedStreamTarget::openOf(int fd, const std::string& shown, const std::string& name) {
    if (!file_.reopen(fd, shown, O_RDONLY | O_NONBLOCK)) {
        lastError_ = file_.lastError();
        return false;
    }
    return load(name);
}

bool NamedStreamTarget::readValue(std::string& value) {
    value.clear();
    const std::string attr = attrName(name_);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t need = fgetxattr(file_.fd(), attr.c_str(), nullptr, 0);
        if (need < 0) break;
        value.assign(static_cast<size_t>(need), '\0');
        ssize_t got = need == 0 ? 0 : fgetxattr(file_.fd(), attr.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) break;
    }
    lastError_ = errno;
    return false;
}

bool NamedStreamTarget::load(const std::string& name) {
    name_ = name;
    position_ = 0;
    if (!readValue(value_)) {
        file_.close();
        return false;
    }
    return true;
}

bool NamedStreamTarget::commit() {
    if (fsetxattr(file_.fd(), attrName(name_).c_str(), value_.data(), value_.size(), 0) != 0) {
        lastError_ = errno;
        return false;
    }
    // fsync, not fdatasync: the value is metadata of the file.
    if (syncAll(file_.fd()) != 0) {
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
    if (!readValue(current)) return -1;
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
    if (syncAll(file_.fd()) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool NamedStreamTarget::remove() {
    if (fremovexattr(file_.fd(), attrName(name_).c_str()) != 0) {
        lastError_ = errno;
        return false;
    }
    value_.clear();
    position_ = 0;
    return flush();
}

}  // namespace vx::platform
