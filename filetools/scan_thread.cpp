#include "filetools/scan_thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "base/folder_walks.h"
#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/volumes.h"

namespace vx::filetools {

namespace vb = vx::base;
namespace vp = vx::platform;

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

// The folder a drive is walked as: its mount point without the trailing "/", so that its entries
// carry the folder as "X:" would; the root keeps its "/".
QString driveFolder(const std::string& mountPoint) {
    std::string folder = mountPoint;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return QFile::decodeName(folder.c_str());
}

bool driveKindWanted(vp::DriveKind kind, TScanDrives drives) {
    switch (kind) {
        case vp::DriveKind::Fixed:
            return drives.Contains(sdHard);
        case vp::DriveKind::Removable:
            return drives.Contains(sdFloppy);
        case vp::DriveKind::Network:
            return drives.Contains(sdNetwork);
        case vp::DriveKind::Optical:
            return drives.Contains(sdCDROM);
        case vp::DriveKind::Ram:
            return drives.Contains(sdRAM);
        default:
            return false;
    }
}

}  // namespace

TScanThread::TScanThread(QObject* SyncTarget, TDoFileFound DoFileFound, TDoProcess DoProcess,
                         bool Recursive, TScanStrategy Strategy, TScanDrives Drives,
                         const QString& Dir, const QString& Files, int Attr, bool NotifyOnNewDir)
    : FSyncTarget(SyncTarget),
      FDoNotifyOnNewDir(NotifyOnNewDir),
      FDoFileFound(std::move(DoFileFound)),
      FDoProcess(std::move(DoProcess)),
      FRecursive(Recursive),
      FScanStrategy(Strategy),
      FScanDrives(Drives),
      FDir(Dir),
      FFiles(Files),
      FAttr(Attr) {}

vb::TDateTime TScanThread::ReportedDateTime(const struct timespec& LastWrite) {
    const vb::TDateTime local = vb::UnixToDateTime(LastWrite.tv_sec);
    quint32 dos = vb::DateTimeToFileDate(local);
    if (dos == 0) {
        // Outside what a DOS date holds: the nearest end of its range.
        dos = local < vb::EncodeDate(1980, 1, 1)
                  ? vb::DateTimeToFileDate(vb::EncodeDateTime(1980, 1, 1, 0, 0, 0, 0))
                  : vb::DateTimeToFileDate(vb::EncodeDateTime(2107, 12, 31, 23, 59, 58, 0));
    }
    return vb::FileDateToDateTime(dos);
}

bool TScanThread::EntryAttributes(int DirFd, const char* Name, const struct stat& St, int& Attr) {
    vp::UniqueFd held(::openat(DirFd, Name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    vp::FileAttributes a;
    if (!held.ok() || !vp::readFileAttributesOf(held.get(), Name, a)) return false;
    // The entry may have been replaced between listing and opening: report what was listed.
    if (a.device != St.st_dev || a.inode != St.st_ino) return false;
    Attr = 0;
    if (a.readOnly && !a.symlink) Attr |= vb::faReadOnly;
    if (a.hidden) Attr |= vb::faHidden;
    if (a.system) Attr |= vb::faSysFile;
    if (a.directory) Attr |= vb::faDirectory;
    if (a.regular) Attr |= vb::faArchive;
    if (a.sparse) Attr |= faSparseFile;
    if (a.symlink) Attr |= vb::faSymLink;
    if (a.compressed) Attr |= faCompressed;
    if (a.encrypted) Attr |= faEncrypted;
    return true;
}

void TScanThread::run() {
    FStatus = 0;
    try {
        ScanAll();
    } catch (const std::exception& e) {
        FCurrent = QString::fromUtf8(e.what());
        FStatus = -1;
    } catch (...) {
        // Whatever a callback raised ends the walk; it must not end the program.
        FCurrent = QStringLiteral("Unbekannter Fehler beim Durchsuchen");
        FStatus = -1;
    }
}

void TScanThread::ScanAll() {
    TMultiMasks masks;
    SplitMasks(masks, FFiles);
    switch (FScanStrategy) {
        case ssGlobal:
            ScanAllDrives(masks);
            break;
        case ssSpecifiedDisk: {
            const std::string root = vp::driveRootOf(QFile::encodeName(FDir).toStdString());
            // No drive (a path that does not exist): the walk announces it and finds nothing.
            ScanDirectory(root.empty() ? FDir : driveFolder(root), FAttr, masks);
            break;
        }
        case ssSpecifiedDir:
            for (const QString& part : FDir.split(QLatin1Char(';'))) {
                const QString folder = part.trimmed();
                if (!folder.isEmpty()) ScanDirectory(folder, FAttr, masks);
            }
            break;
    }
}

void TScanThread::ScanAllDrives(const TMultiMasks& Masks) {
    std::vector<QString> drives;
    for (const vp::Volume& volume : vp::listVolumes())
        if (volume.mounted && driveKindWanted(volume.kind, FScanDrives))
            drives.push_back(driveFolder(volume.mountPoint));
    std::sort(drives.begin(), drives.end());
    for (const QString& drive : drives) ScanDirectory(drive, FAttr, Masks);
}

void TScanThread::ScanDirectory(const QString& Folder, int Attr, const TMultiMasks& Masks) {
    ScanDirectoryAt(-1, nullptr, Folder, Attr, Masks);
}

void TScanThread::ScanDirectoryAt(int ParentFd, const char* Name, const QString& Folder, int Attr,
                                  const TMultiMasks& Masks) {
    if (FStatus != 0) return;
    FCurrent = Folder;
    Synchronize([this] { CallProcess(); });

    vp::UniqueFd fd;
    if (ParentFd < 0) {
        // The folder the caller named: a link in its last component is not followed (what the
        // walk finds may go to the shredder), and a trailing "/" would make the kernel follow it.
        QByteArray path = QFile::encodeName(Folder);
        while (path.size() > 1 && path.endsWith('/')) path.chop(1);
        fd.reset(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.ok() || !vp::mountIdentityOf(fd.get(), "", FVolume) ||
            vp::onKernelFileSystem(fd.get()))
            return;
    } else {
        // By the bytes the folder listed: a name that is not UTF-8 would not survive a round trip.
        fd.reset(::openat(ParentFd, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        vp::MountIdentity here;
        // A volume may have been mounted on the folder since it was listed.
        if (!fd.ok() || !vp::mountIdentityOf(fd.get(), "", here) || !vp::onSameMount(FVolume, here))
            return;
    }
    ListFolder(fd.release(), Folder, Attr, Masks);
}

void TScanThread::ListFolder(int Fd, const QString& Folder, int Attr, const TMultiMasks& Masks) {
    DirStream dir(::fdopendir(Fd));
    if (!dir) {
        ::close(Fd);
        return;
    }
    const int dirFd = ::dirfd(dir.get());
    while (!isInterruptionRequested()) {
        const struct dirent* d = ::readdir(dir.get());
        if (!d) break;
        const char* name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Devices, pipes and sockets hold no data of their own to report.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        vp::MountIdentity entry;
        // Another volume mounted here, or something bound here from elsewhere: not the tree's.
        if (!vp::mountIdentityOf(dirFd, name, entry) || !vp::onSameMount(FVolume, entry)) continue;
        int attr = 0;
        if (!EntryAttributes(dirFd, name, st, attr)) continue;
        const bool folder = S_ISDIR(st.st_mode);
        const QString entryName = QFile::decodeName(name);

        const bool qualifies = (attr & Attr) == Attr || (Attr == 511 && !folder);
        bool reported = false;
        if (qualifies && MatchesMasks(Masks, entryName)) {
            Report(name, st, attr, Folder);
            reported = true;
        }
        // A folder the rule already reported is not reported twice.
        if (FDoNotifyOnNewDir && folder && !reported) Report(name, st, attr, Folder);
        if (FRecursive && folder)
            ScanDirectoryAt(dirFd, name, JoinPath(Folder, entryName), Attr, Masks);
        FFindData = TScanFindData{};
    }
}

void TScanThread::Report(const char* Name, const struct stat& St, int Attr, const QString& Folder) {
    FFindData.Name = QFile::decodeName(Name);
    FFindData.Attributes = Attr;
    // A folder has no size of its own to add to the bytes found.
    FFindData.Size = S_ISDIR(St.st_mode) ? 0 : static_cast<int64_t>(St.st_size);
    FFindData.LastWrite = St.st_mtim;
    FCurrent = Folder;
    if (FStatus == 0) SyncFileFound();
}

void TScanThread::SyncFileFound() {
    Synchronize([this] { CallFileFound(); });
}

void TScanThread::CallFileFound() {
    ++FCount;
    FSize += FFindData.Size;
    const vb::TDateTime when = ReportedDateTime(FFindData.LastWrite);
    if (FDoFileFound)
        FDoFileFound(FFindData.Name, FCurrent, FFindData.Attributes, FFindData.Size, when);
}

void TScanThread::CallProcess() {
    if (FDoProcess) FDoProcess(FCount, FSize, FCurrent, 0, 0);
}

void TScanThread::Synchronize(const std::function<void()>& Call) {
    std::exception_ptr raised;
    QMetaObject::invokeMethod(
        FSyncTarget,
        [&] {
            if (FDetached) return;
            try {
                Call();
            } catch (...) {
                raised = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (raised) std::rethrow_exception(raised);
}

}  // namespace vx::filetools
