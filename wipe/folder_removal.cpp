#include "wipe/folder_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/mount_identity.h"
#include "platform/unicode.h"
#include "wipe/engine.h"
#include "wipe/file_shred.h"
#include "wipe/include/Rirozere.h"
#include "wipe/jobs.h"

namespace vx::wipe {
namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the entry is still the object that was examined (a final link not followed).
bool stillThere(int dirFd, const std::string& name, const struct stat& expected) {
    struct stat now {};
    return ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameObject(now, expected);
}

// "Attributes normal" for the entry, without ever acting on what a link points to: everything is
// done through a descriptor of the entry itself, after checking it is the one examined.
void normalizeAttributes(int dirFd, const std::string& name, const struct stat& expected) {
    if (S_ISLNK(expected.st_mode)) return;  // a link has no attributes of its own
    Descriptor entry(platform::openEntry(dirFd, name, O_PATH));
    struct stat st {};
    if (entry.ok() && ::fstat(entry.get(), &st) == 0 && sameObject(st, expected))
        platform::setAttributesNormalOf(entry.get());
}

// Gives the entry a random name (when asked), removes it under that name, and gives it its name
// back when it could not be removed, so that what stays keeps the name its owner knows, unless
// something else took that name meanwhile: that is never replaced.
bool removeRenamed(int dirFd, const std::string& name, const struct stat& expected, bool rename,
                   int unlinkFlags) {
    std::string current = name;
    if (rename && stillThere(dirFd, name, expected)) RandomRenameAt(dirFd, name, current);
    const int removed = platform::removeEntryIf(dirFd, current, expected.st_dev, expected.st_ino,
                                                unlinkFlags == AT_REMOVEDIR);
    if (removed == 0) return true;
    if (current != name && removed != ESTALE) platform::renameEntryNoReplace(dirFd, current, dirFd, name);
    return false;
}

void deleteContentsAt(CVXShredder* engine, int dirFd, const std::string& shown, bool rename,
                      const platform::MountIdentity& volume);

// The folder `name` below the open folder `parentFd`. Non-zero when it was removed.
int32_t deleteFolderAt(CVXShredder* engine, int parentFd, const std::string& name,
                       const std::string& shown, bool recurse, bool rename,
                       const platform::MountIdentity* volume) {
    struct stat st {};
    // Only a real folder is entered; a link to one is removed by the caller as a link.
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    if (volume && !OnWalkVolume(parentFd, name, *volume)) {
        // Another volume is mounted here, or a folder bound here from elsewhere: like a junction
        // it is not entered; removing the mount point fails while it is mounted, which keeps the
        // tree (and the result) honest.
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        return 0;
    }
    normalizeAttributes(parentFd, name, st);
    if (recurse) {
        Descriptor folder(::openat(parentFd, name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (folder.ok() && ::fstat(folder.get(), &opened) == 0 && sameObject(opened, st)) {
            platform::MountIdentity own;
            if (volume) {
                deleteContentsAt(engine, folder.get(), shown, rename, *volume);
            } else if (platform::mountIdentityOf(folder.get(), "", own)) {
                // The folder the caller named: its own volume is the one the removal stays on.
                deleteContentsAt(engine, folder.get(), shown, rename, own);
            }
        }
    }
    return removeRenamed(parentFd, name, st, rename, AT_REMOVEDIR) ? 1 : 0;
}

bool deleteFileAt(int dirFd, const std::string& name, const struct stat& st, bool rename) {
    normalizeAttributes(dirFd, name, st);
    return removeRenamed(dirFd, name, st, rename, 0);
}

void deleteContentsAt(CVXShredder* engine, int dirFd, const std::string& shown, bool rename,
                      const platform::MountIdentity& volume) {
    for (const auto& name : FolderEntryNamesAt(dirFd)) {
        const std::string full = JoinPath(shown, name);
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            deleteFolderAt(engine, dirFd, name, full, true, rename, &volume);
        } else if (!S_ISLNK(st.st_mode) && !OnWalkVolume(dirFd, name, volume)) {
            continue;  // a file bound here from elsewhere is not the tree's to delete
        } else if (deleteFileAt(dirFd, name, st, rename) && !S_ISLNK(st.st_mode) && engine &&
                   engine->HasProgress()) {
            engine->ReportProgress("Bereinige Datei " + full, 0, 0, 0);
        }
    }
}

// The folder that holds `path`, reached with no link followed anywhere, and the last component.
Descriptor openParent(const std::string& path, std::string& name) {
    platform::HeldEntry entry;
    if (!platform::holdEntry(path, entry)) return Descriptor();
    name = entry.name;
    if (name.empty() || name == "." || name == "..") return Descriptor();
    return std::move(entry.folder);
}

}  // namespace

std::vector<std::string> FolderEntryNamesAt(int dirFd) {
    std::vector<std::string> names;
    const int copy = ::dup(dirFd);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (dirent* e = ::readdir(dir)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != "..") names.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string PathBelowFolder(int dirFd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

bool OnWalkVolume(int dirFd, const std::string& name, const platform::MountIdentity& volume) {
    platform::MountIdentity entry;
    return platform::mountIdentityOf(dirFd, name.c_str(), entry) &&
           platform::onSameMount(volume, entry);
}

Descriptor OpenChildFolder(int dirFd, const std::string& name, const platform::MountIdentity& volume) {
    Descriptor child(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    platform::MountIdentity opened;
    // A mount may have appeared on the folder since it was listed.
    if (!child.ok() || !platform::mountIdentityOf(child.get(), "", opened) ||
        !platform::onSameMount(volume, opened))
        return Descriptor();
    return child;
}

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.ok() ? FolderEntryNamesAt(dir.get()) : std::vector<std::string>{};
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool DeleteFileRenamed(const std::string& file, bool rename) {
    std::string name;
    Descriptor parent = openParent(withoutTrailingSlashes(file), name);
    struct stat st {};
    if (!parent.ok() || ::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(st.st_mode))
        return false;
    return deleteFileAt(parent.get(), name, st, rename);
}

void DeleteFolderContents(CVXShredder* engine, const std::string& folder, bool rename) {
    const std::string path = withoutTrailingSlashes(folder);
    Descriptor dir(platform::openNoFollow(path, O_RDONLY | O_DIRECTORY));
    if (dir.ok()) DeleteFolderContentsAt(engine, dir.get(), path, rename);
}

void DeleteFolderContentsAt(CVXShredder* engine, int dirFd, const std::string& shown, bool rename) {
    platform::MountIdentity volume;
    if (platform::mountIdentityOf(dirFd, "", volume))
        deleteContentsAt(engine, dirFd, withoutTrailingSlashes(shown), rename, volume);
}

int32_t DeleteFolder(CVXShredder* engine, const std::string& folder, bool recurse, bool rename) {
    const std::string path = withoutTrailingSlashes(folder);
    std::string name;
    Descriptor parent = openParent(path, name);
    // The folders of proc, sysfs and their kin are the running system, not data to remove.
    if (!parent.ok() || platform::onKernelFileSystem(parent.get())) return 0;
    return deleteFolderAt(engine, parent.get(), name, path, recurse, rename, nullptr);
}

}  // namespace vx::wipe

extern "C" RIROZERE_API int32_t fnRemoveFolder(const char16_t* Path, int32_t Recurse) {
    try {
        using namespace vx::wipe;
        CSystemHelper systemHelper;
        struct ClearCurrent {
            CVXShredder* engine = nullptr;
            ~ClearCurrent() {
                if (engine && CurrentEngine() == engine) SetCurrentEngine(nullptr);
            }
        } clearCurrent;
        const std::string path = vx::platform::utf16ToUtf8(vx::platform::fromCString16(Path));
        struct stat st {};
        if (!path.empty() && lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return 100;

        auto engine = std::make_unique<CVXShredder>(false, false);
        engine->InitEngine();
        // One job per process: a removal that started while another job runs would take over
        // that job's engine.
        if (!ClaimCurrentEngine(engine.get())) return SHRED_FAILED;
        clearCurrent.engine = engine.get();
        return !path.empty() && DeleteFolder(engine.get(), path, Recurse != 0, true) ? SHRED_OK
                                                                                    : SHRED_FAILED;
    } catch (...) {
        return SHRED_FAILED;
    }
}
