#include "filetools/duplicate_collect.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/descriptor_walk.h"
#include "platform/mount_identity.h"
#include "platform/trash.h"

namespace vx::filetools {

namespace {

using vx::platform::MountIdentity;

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool equalsAsciiNoCase(const char* name, const char* word) {
    for (; *name && *word; ++name, ++word) {
        char a = *name, b = *word;
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return *name == *word;
}

// The bins a volume keeps at its root: Windows' (on a mounted NTFS or FAT volume) and the
// freedesktop Trash of other volumes.
bool isRecycleBinName(const char* name) {
    if (equalsAsciiNoCase(name, "$recycle.bin") || equalsAsciiNoCase(name, "recycler")) return true;
    return std::string_view(name) == ".Trash" || std::string_view(name).starts_with(".Trash-");
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct PairHash {
    size_t operator()(const std::pair<dev_t, ino_t>& p) const {
        return std::hash<uint64_t>()(uint64_t(p.first) * 0x9E3779B97F4A7C15ull ^ uint64_t(p.second));
    }
};

class Walker {
  public:
    Walker(CollectedFiles& out, const std::atomic<bool>* cancel) : out_(out), cancel_(cancel) {
        struct stat st {};
        const std::string trash = vx::platform::homeTrashPath();
        if (!trash.empty() && ::stat(trash.c_str(), &st) == 0) {
            haveTrash_ = true;
            trash_ = {st.st_dev, st.st_ino};
        }
    }

    void walkRoot(const std::string& given) {
        const std::string root = withoutTrailingSlashes(given);
        const int fd = vx::platform::openNoFollow(root, O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        MountIdentity mount;
        if (!vx::platform::mountIdentityOf(fd, "", mount)) {
            ::close(fd);
            return;
        }
        walk(fd, root == "/" ? std::string("/") : root + "/", mount, mount.mountRoot || root == "/");
    }

  private:
    struct Frame {
        DIR* dir;
        std::string path;  // with trailing "/"
        uint32_t folder;   // index in Folders, or none yet
        bool volumeRoot;
    };
    static constexpr uint32_t kNoFolder = UINT32_MAX;

    // Takes fd; iterative so that a deep tree cannot exhaust the stack.
    void walk(int fd, std::string path, const MountIdentity& mount, bool volumeRoot) {
        std::vector<Frame> stack;
        auto enter = [&](int dirFd, std::string dirPath, bool atVolumeRoot) {
            struct stat st {};
            if (::fstat(dirFd, &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second ||
                (haveTrash_ && std::pair(st.st_dev, st.st_ino) == trash_)) {
                ::close(dirFd);
                return;
            }
            DIR* dir = ::fdopendir(dirFd);
            if (!dir) {
                ::close(dirFd);
                return;
            }
            stack.push_back({dir, std::move(dirPath), kNoFolder, atVolumeRoot});
        };
        enter(fd, std::move(path), volumeRoot);
        while (!stack.empty()) {
            if (cancelled(cancel_)) break;
            Frame& top = stack.back();
            const dirent* entry = ::readdir(top.dir);
            if (!entry) {
                ::closedir(top.dir);
                stack.pop_back();
                continue;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const unsigned char type = entry->d_type;
            if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) continue;  // links, devices
            const int dirFd = ::dirfd(top.dir);
            struct stat st {};
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                if (top.folder == kNoFolder) {
                    top.folder = uint32_t(out_.Folders.size());
                    out_.Folders.push_back(top.path);
                }
                out_.Files.push_back({top.folder, name, int64_t(st.st_size), st.st_dev, st.st_ino});
                continue;
            }
            if (!S_ISDIR(st.st_mode)) continue;
            if (top.volumeRoot && isRecycleBinName(name)) continue;
            const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            MountIdentity childMount;
            // Another mount below a checked folder is entered only when it is checked itself
            // (and then walked as a root of its own).
            if (!vx::platform::mountIdentityOf(child, "", childMount) ||
                !vx::platform::onSameMount(mount, childMount)) {
                ::close(child);
                continue;
            }
            std::string childPath = top.path + name + "/";
            enter(child, std::move(childPath), false);  // may invalidate `top`
        }
        for (Frame& f : stack) ::closedir(f.dir);
    }

    CollectedFiles& out_;
    const std::atomic<bool>* cancel_;
    std::unordered_set<std::pair<dev_t, ino_t>, PairHash> visited_;
    bool haveTrash_ = false;
    std::pair<dev_t, ino_t> trash_{};
};

}  // namespace

CollectedFiles CollectCheckedFiles(const QStringList& CheckedFolders, const std::atomic<bool>* Cancel) {
    CollectedFiles out;
    Walker walker(out, Cancel);
    for (const QString& folder : CheckedFolders) {
        if (cancelled(Cancel)) break;
        if (folder.isEmpty()) continue;
        walker.walkRoot(QFile::encodeName(folder).toStdString());
    }
    return out;
}

bool IsIgnoredPath(const QString& Path, const QStringList& IgnorePaths) {
    for (QString ignored : IgnorePaths) {
        while (ignored.size() > 1 && ignored.endsWith(QLatin1Char('/'))) ignored.chop(1);
        if (ignored.isEmpty()) continue;
        if (ignored == QLatin1String("/")) return Path.startsWith(QLatin1Char('/'));
        if (Path.startsWith(ignored) &&
            (Path.size() == ignored.size() || Path.at(ignored.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}

std::vector<DuplicateCandidate> FilterDuplicateCandidates(
    const CollectedFiles& Files, const DuplicateFilter& Filter, const std::atomic<bool>* Cancel,
    const std::function<void(const QString&)>& OnNewFolder) {
    std::vector<DuplicateCandidate> kept;
    std::vector<bool> announced(Files.Folders.size(), false);
    const std::set<QString> ignoreFiles(Filter.IgnoreFiles.begin(), Filter.IgnoreFiles.end());
    for (const DuplicateFile& file : Files.Files) {
        if (cancelled(Cancel)) break;
        if (!MatchesMasks(Filter.Masks, QFile::decodeName(QByteArray::fromRawData(
                                            file.Name.data(), qsizetype(file.Name.size())))))
            continue;
        const std::string& folder = Files.Folders[file.Folder];
        std::string path = folder + file.Name;
        if (!Filter.IgnorePaths.isEmpty() || !ignoreFiles.empty()) {
            const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
            if (IsIgnoredPath(shown, Filter.IgnorePaths) || ignoreFiles.count(shown)) continue;
        }
        if (!announced[file.Folder]) {
            announced[file.Folder] = true;
            if (OnNewFolder) OnNewFolder(QFile::decodeName(QByteArray::fromStdString(folder)));
        }
        kept.push_back({std::move(path), file.Size, file.Device, file.Inode});
    }
    return kept;
}

}  // namespace vx::filetools
