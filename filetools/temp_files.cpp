#include "filetools/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/folder_entries.h"

namespace vx::filetools {

namespace {

using namespace vx::base;

bool othersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

void walk(int fd, const QString& folder, const FolderVolume& volume, bool shared, uid_t me,
          const std::function<void(const QString&)>& onFolder, QStringList& out) {
    if (onFolder) onFolder(folder);
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntries(fd, volume, entries)) return;
    for (const FolderEntry& e : entries) {
        if (e.symlink || e.otherVolume) continue;
        const bool own = e.st.st_uid == me;
        if (e.kind == FolderEntryKind::File) {
            if (!S_ISREG(e.st.st_mode)) continue;
            if (shared && !own) continue;
            out << folder + e.name;
        } else if (e.kind == FolderEntryKind::Folder) {
            if (shared && !own) continue;
            FolderFd child = OpenChildFolder(fd, e.name, volume);
            if (!child.ok()) continue;
            struct stat st {};
            if (fstat(child.get(), &st) != 0) continue;
            // Below a folder that others may write to, the same rule holds again.
            const bool childShared = shared || othersMayWrite(st);
            walk(child.get(), folder + e.name + QLatin1Char('/'), volume, childShared, me, onFolder, out);
        }
    }
}

}  // namespace

QStringList ListTemporaryFiles(const QString& Folder, const std::function<void(const QString&)>& OnFolder) {
    QStringList out;
    QString folder = Folder;
    if (folder.isEmpty()) return out;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    FolderVolume volume;
    FolderFd fd = OpenStartFolder(folder, volume, true);
    if (!fd.ok()) return out;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return out;
    const uid_t me = geteuid();
    const bool shared = othersMayWrite(st) || (st.st_mode & S_ISVTX) || st.st_uid != me;
    walk(fd.get(), folder, volume, shared, me, OnFolder, out);
    return out;
}

}  // namespace vx::filetools
