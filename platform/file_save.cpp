#include "platform/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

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

// A folder of the user an elevated run works for (its data folder, its home): what root makes
// there is the user's, so the user's own runs keep reading and writing it, whichever of the
// suite's stores it is.
bool heldByInvokingUser(int folder) {
    if (::geteuid() != 0 || invokingUserId() == 0) return false;
    struct stat st {};
    return ::fstat(folder, &st) == 0 && st.st_uid == invokingUserId();
}

constexpr const char* kFreshMark = ".vxsave-";

std::string freshPrefix(const std::string& name) { return "." + name.substr(0, 200) + kFreshMark; }

std::string freshName(const std::string& name) {
    static thread_local std::mt19937 generator(std::random_device{}());
    return freshPrefix(name) + std::to_string(generator() % 100000000);
}

// A killed save leaves its fresh file behind, as large as the file it was to replace; what is
// certainly such a leftover goes. A fresh file that another process still holds is a save under way
// and stays. The number removed, or -1 with errno.
template <typename Match>
int removeLeftovers(int folder, Match&& isLeftover) {
    UniqueFd listing(reopenDescriptor(folder, O_RDONLY | O_DIRECTORY));
    if (!listing.ok()) return -1;
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) return -1;
    listing.release();
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir))
        if (isLeftover(std::string(e->d_name))) found.emplace_back(e->d_name);
    ::closedir(dir);
    int removed = 0;
    for (const std::string& entry : found) {
        UniqueFd fd(openEntry(folder, entry, O_RDONLY | O_NONBLOCK | O_NOCTTY));
        struct stat st {};
        if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (otherHandlesOpen(fd.get()) != OpenByOthers::No) continue;
        if (removeEntryIf(folder, entry, st.st_dev, st.st_ino) == 0) ++removed;
    }
    return removed;
}

bool digitsAfter(const std::string& entry, size_t from) {
    if (entry.size() <= from || entry.size() - from > 8) return false;
    for (size_t i = from; i < entry.size(); ++i)
        if (entry[i] < '0' || entry[i] > '9') return false;
    return true;
}

}  // namespace

bool isSaveLeftoverOf(const std::string& entry, const std::string& name) {
    const std::string prefix = freshPrefix(name);
    return entry.compare(0, prefix.size(), prefix) == 0 && digitsAfter(entry, prefix.size());
}

bool isSaveLeftover(const std::string& entry) {
    const size_t mark = entry.rfind(kFreshMark);
    // "." and at least one character of the name before the mark.
    return entry.size() > 2 && entry[0] == '.' && mark != std::string::npos && mark >= 2 &&
           digitsAfter(entry, mark + std::char_traits<char>::length(kFreshMark));
}

int removeSaveLeftoversIn(const std::string& folder) {
    UniqueFd held(openNoFollow(folder, O_PATH | O_DIRECTORY));
    if (!held.ok()) return -1;
    return removeLeftovers(held.get(), [](const std::string& entry) { return isSaveLeftover(entry); });
}

int saveFile(const std::string& path, const void* data, size_t size, const SaveOptions& options) {
    return saveFileWith(path, [&](int fd, const std::string&) { return writeAll(fd, data, size); }, options);
}

int saveFileWith(const std::string& path, const std::function<int(int fd, const std::string& freshPath)>& write,
                 const SaveOptions& options) {
    HeldEntry entry;
    if (!holdEntry(path, entry)) return errno;
    const int folder = entry.folder.get();
    struct stat old {};
    const bool existed = ::fstatat(folder, entry.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);

    removeLeftovers(folder, [&](const std::string& e) { return isSaveLeftoverOf(e, entry.name); });

    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.ok(); ++attempt) {
        temp = freshName(entry.name);
        fd.reset(openEntry(folder, temp, O_WRONLY | O_CREAT | O_EXCL, existed ? 0600 : options.newFileMode));
        if (!fd.ok() && errno != EEXIST) break;
    }
    // Nothing is written in place: without a fresh file the old one stays as it is.
    if (!fd.ok()) return errno;
    auto fail = [&](int error) {
        ::unlinkat(folder, temp.c_str(), 0);
        return error;
    };
    if (const int written = write(fd.get(), entryPath(folder, temp)); written != 0) return fail(written);
    if (existed) {
        // The file keeps who owns it and who may read it, also one of root's in the user's folder:
        // what another root program left there (an editor's history) may be root's alone to read.
        if (::geteuid() == 0 && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) return fail(errno);
        if (::fchmod(fd.get(), old.st_mode & 0777) != 0) return fail(errno);
    } else if (options.newFileToInvokingUser || heldByInvokingUser(folder)) {
        giveFdToInvokingUser(fd.get());
    }
    if (syncData(fd.get()) != 0) return fail(errno);
    if (::renameat(folder, temp.c_str(), folder, entry.name.c_str()) != 0) return fail(errno);
    // The new name must be on the medium too before the save counts.
    return syncFolder(folder);
}

int setAside(const std::string& path, const std::string& suffix, dev_t device, ino_t inode,
             bool* replacedOlder) {
    if (replacedOlder) *replacedOlder = false;
    if (suffix.empty()) return EINVAL;
    HeldEntry entry;
    if (!holdEntry(path, entry)) return errno;
    const int folder = entry.folder.get();
    if (!entryIs(folder, entry.name, device, inode)) return ESTALE;
    const std::string kept = entry.name + suffix;
    const int error = renameEntryNoReplace(folder, entry.name, folder, kept);
    if (error != EEXIST) return error == 0 ? syncFolder(folder) : error;
    struct stat older {};
    if (::fstatat(folder, kept.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(older.st_mode)) return EISDIR;
    // A rename onto a link replaces the link itself; nothing is followed.
    if (::renameat(folder, entry.name.c_str(), folder, kept.c_str()) != 0) return errno;
    if (replacedOlder) *replacedOlder = true;
    return syncFolder(folder);
}

}  // namespace vx::platform
