#include "wipe/folder_removal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/files.h"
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

// Gives the entry a random name (when asked), removes it under that name, and gives it its name
// back when it could not be removed, so that what stays keeps the name its owner knows.
bool removeRenamed(const std::string& path, bool rename, int (*remove)(const char*)) {
    std::string target = path;
    if (rename) RandomRename(path, target);
    if (remove(target.c_str()) == 0) return true;
    if (target != path) ::rename(target.c_str(), path.c_str());
    return false;
}

}  // namespace

std::vector<std::string> FolderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool DeleteFileRenamed(const std::string& file, bool rename) {
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0) return false;
    // A link's own mode cannot be changed, and changing it through the link would touch the target.
    if (!S_ISLNK(st.st_mode)) platform::setAttributesNormal(file);
    return removeRenamed(file, rename, unlink);
}

void DeleteFolderContents(CVXShredder* engine, const std::string& folder, bool rename) {
    const std::string base = withoutTrailingSlashes(folder);
    struct stat folderStat {};
    if (lstat(base.c_str(), &folderStat) != 0) return;
    for (const auto& name : FolderEntryNames(base)) {
        const std::string full = JoinPath(base, name);
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != folderStat.st_dev) {
                // Another volume is mounted here: like a junction, it is not entered; removing the
                // mount point fails while it is mounted, which keeps the tree (and the result) honest.
                rmdir(full.c_str());
                continue;
            }
            DeleteFolder(engine, full, true, rename);
        } else if (S_ISLNK(st.st_mode)) {
            DeleteFileRenamed(full, rename);
        } else if (DeleteFileRenamed(full, rename) && engine && engine->HasProgress()) {
            engine->ReportProgress("Bereinige Datei " + full, 0, 0, 0);
        }
    }
}

int32_t DeleteFolder(CVXShredder* engine, const std::string& folder, bool recurse, bool rename) {
    const std::string path = withoutTrailingSlashes(folder);
    struct stat st {};
    // Only a real folder is entered; a link to one is removed by the caller as a link.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    platform::setAttributesNormal(path);
    if (recurse) DeleteFolderContents(engine, path, rename);
    return removeRenamed(path, rename, rmdir) ? 1 : 0;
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
        SetCurrentEngine(engine.get());
        clearCurrent.engine = engine.get();
        return !path.empty() && DeleteFolder(engine.get(), path, Recurse != 0, true) ? SHRED_OK
                                                                                    : SHRED_FAILED;
    } catch (...) {
        return SHRED_FAILED;
    }
}
