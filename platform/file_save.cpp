#include "platform/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/ipc.h"

namespace vx::platform {
namespace {

int writeAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

std::string freshName(const std::string& name) {
    static thread_local std::mt19937 generator(std::random_device{}());
    return "." + name.substr(0, 200) + ".vxsave-" + std::to_string(generator() % 100000000);
}

}  // namespace

int saveFile(const std::string& path, const void* data, size_t size, const SaveOptions& options) {
    HeldEntry entry;
    if (!holdEntry(path, entry)) return errno;
    const int folder = entry.folder.get();
    struct stat old {};
    const bool existed = ::fstatat(folder, entry.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);

    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.ok(); ++attempt) {
        temp = freshName(entry.name);
        fd.reset(openEntry(folder, temp, O_WRONLY | O_CREAT | O_EXCL, existed ? 0600 : options.newFileMode));
        if (!fd.ok() && errno != EEXIST) break;
    }
    if (!fd.ok()) {
        const int error = errno;
        if (!(error == EACCES && existed && options.writeInPlaceWhenFolderIsClosed)) return error;
        // The folder takes no new file: the file itself, as it stands, is rewritten.
        UniqueFd same(openEntry(folder, entry.name, O_WRONLY | O_TRUNC | O_NONBLOCK));
        if (!same.ok()) return errno;
        struct stat st {};
        if (::fstat(same.get(), &st) != 0 || !S_ISREG(st.st_mode)) return EINVAL;
        if (const int written = writeAll(same.get(), data, size); written != 0) return written;
        return syncData(same.get()) == 0 ? 0 : errno;
    }
    auto fail = [&](int error) {
        ::unlinkat(folder, temp.c_str(), 0);
        return error;
    };
    if (const int written = writeAll(fd.get(), data, size); written != 0) return fail(written);
    if (existed) {
        // The file keeps who owns it and who may read it.
        if (::geteuid() == 0 && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) return fail(errno);
        if (::fchmod(fd.get(), old.st_mode & 0777) != 0) return fail(errno);
    } else if (options.newFileToInvokingUser) {
        giveFdToInvokingUser(fd.get());
    }
    if (syncData(fd.get()) != 0) return fail(errno);
    if (::renameat(folder, temp.c_str(), folder, entry.name.c_str()) != 0) return fail(errno);
    // The new name must be on the medium too before the save counts.
    return syncFolder(folder);
}

}  // namespace vx::platform
