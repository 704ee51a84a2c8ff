#include "filetools/drive_format.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "filetools/retrim.h"
#include "platform/block_device.h"
#include "platform/console_capture.h"
#include "platform/process.h"
#include "platform/volumes.h"

namespace vx::filetools {

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromNative(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The types a format can make here, in the order they are offered when nothing is known.
const QStringList kKnownTypes = {QStringLiteral("ext4"), QStringLiteral("ext3"),
                                 QStringLiteral("ext2"), QStringLiteral("xfs"),
                                 QStringLiteral("btrfs"), QStringLiteral("f2fs"),
                                 QStringLiteral("exfat"), QStringLiteral("vfat"),
                                 QStringLiteral("ntfs")};

// The name a mount table or blkid gives and the mkfs suffix differ for a few.
QString mkfsTypeOf(const QString& fs) {
    const QString t = fs.toLower();
    if (t == QLatin1String("fat") || t == QLatin1String("msdos") || t == QLatin1String("fat32") ||
        t == QLatin1String("fat16") || t == QLatin1String("fat12"))
        return QStringLiteral("vfat");
    if (t == QLatin1String("ntfs3") || t == QLatin1String("ntfs-3g") || t == QLatin1String("fuseblk"))
        return QStringLiteral("ntfs");
    return t;
}

}  // namespace

TFormatTarget PrepareFormatTarget(const QString& DriveRoot) {
    TFormatTarget t;
    t.DriveRoot = DriveRoot;
    const std::string path = native(DriveRoot);
    const vx::platform::RawTarget raw = vx::platform::rawTargetOf(path);
    vx::platform::Volume volume;
    if (raw.kind != vx::platform::RawTarget::Kind::None) {
        // An unmounted partition or an image: blkid tells what it holds.
        t.Device = fromNative(raw.path);
        for (const auto& v : vx::platform::listUnmountedPartitions())
            if (v.device == raw.path) {
                t.FsType = fromNative(v.fsName);
                t.Label = fromNative(v.label);
            }
    } else if (vx::platform::volumeOfPath(path, volume)) {
        t.Device = fromNative(volume.device.empty() ? volume.source : volume.device);
        t.FsType = fromNative(volume.fsName.empty() ? volume.fsType : volume.fsName);
        t.Label = fromNative(volume.label);
    }
    const vx::platform::RawTarget device = vx::platform::rawTargetOf(native(t.Device));
    vx::platform::LoopBacking backing;
    if (device.kind == vx::platform::RawTarget::Kind::BlockDevice &&
        vx::platform::loopBackingOf(device, backing) && backing.offset == 0 && backing.sizeLimit == 0)
        t.BackingFile = fromNative(backing.file);
    else if (device.kind == vx::platform::RawTarget::Kind::ImageFile)
        t.BackingFile = fromNative(device.path);
    t.FsType = mkfsTypeOf(t.FsType);
    return t;
}

QString ResolveFormatDevice(const TFormatTarget& Target) {
    const vx::platform::RawTarget device = vx::platform::rawTargetOf(native(Target.Device));
    if (device.kind == vx::platform::RawTarget::Kind::BlockDevice) {
        vx::platform::LoopBacking backing;
        // A loop device that let go of its image (it cleared itself with the unmount) is no
        // longer the volume; its image is.
        if (Target.BackingFile.isEmpty() || vx::platform::loopBackingOf(device, backing))
            return Target.Device;
    }
    if (!Target.BackingFile.isEmpty() && QFileInfo(Target.BackingFile).isFile())
        return Target.BackingFile;
    if (device.kind == vx::platform::RawTarget::Kind::ImageFile) return Target.Device;
    return QString();
}

QStringList InstalledFormatTypes() {
    QStringList types;
    for (const QString& type : kKnownTypes)
        if (!vx::platform::findTool("mkfs." + type.toStdString()).empty()) types << type;
    types.sort();
    return types;
}

QString PresetFormatType(const QString& Had, const QStringList& Installed) {
    const QString had = mkfsTypeOf(Had);
    if (Installed.contains(had)) return had;
    if (Installed.contains(QStringLiteral("ext4"))) return QStringLiteral("ext4");
    return Installed.isEmpty() ? QString() : Installed.first();
}

QStringList FormatCommand(const QString& MkfsPath, const QString& Type, const QString& Label,
                          const QString& Device) {
    QStringList argv{MkfsPath};
    const QString t = Type.toLower();
    // Each tool's way to make the volume without asking (stdin is no terminal) and to name it.
    if (t.startsWith(QLatin1String("ext"))) {
        // The launcher resolves mkfs.ext4 to mke2fs, which then needs the type said.
        argv << QStringLiteral("-F") << QStringLiteral("-t") << t;
        if (!Label.isEmpty()) argv << QStringLiteral("-L") << Label.left(16);
    } else if (t == QLatin1String("xfs") || t == QLatin1String("btrfs")) {
        argv << QStringLiteral("-f");
        if (!Label.isEmpty()) argv << QStringLiteral("-L") << Label.left(t == QLatin1String("xfs") ? 12 : 255);
    } else if (t == QLatin1String("f2fs")) {
        argv << QStringLiteral("-f");
        if (!Label.isEmpty()) argv << QStringLiteral("-l") << Label;
    } else if (t == QLatin1String("vfat")) {
        argv << QStringLiteral("-I");
        if (!Label.isEmpty()) argv << QStringLiteral("-n") << Label.left(11).toUpper();
    } else if (t == QLatin1String("ntfs")) {
        argv << QStringLiteral("-F") << QStringLiteral("-Q");
        if (!Label.isEmpty()) argv << QStringLiteral("-L") << Label;
    } else if (t == QLatin1String("exfat")) {
        if (!Label.isEmpty()) argv << QStringLiteral("-L") << Label.left(15);
    } else if (!Label.isEmpty()) {
        argv << QStringLiteral("-L") << Label;
    }
    // "--" keeps a device name that begins with "-" from being read as an option.
    argv << QStringLiteral("--") << Device;
    return argv;
}

QString FormatRefusal(const QString& Device) {
    if (Device.isEmpty()) return QStringLiteral("kein Gerät angegeben");
    const vx::platform::RawTarget raw = vx::platform::rawTargetOf(native(Device));
    if (raw.kind == vx::platform::RawTarget::Kind::None)
        return QStringLiteral("%1 ist weder ein Gerät noch ein Abbild").arg(Device);
    std::vector<vx::platform::RawTarget> holders{raw};
    if (raw.kind == vx::platform::RawTarget::Kind::ImageFile)
        for (const auto& loop : vx::platform::loopDevicesBackedBy(raw))
            holders.push_back(vx::platform::rawTargetOf(loop));
    for (size_t i = 0, n = holders.size(); i < n; ++i)
        for (const auto& part : vx::platform::partitionsOf(holders[i])) holders.push_back(part);
    for (const auto& holder : holders) {
        const auto mounts = vx::platform::mountPointsOf(holder);
        const std::string why = vx::platform::systemUseOf(holder, mounts);
        if (!why.empty()) return fromNative(why);
        if (!mounts.empty())
            return QStringLiteral("%1 ist eingehängt unter %2").arg(Device, fromNative(mounts.front()));
        if (!vx::platform::holdersOf(holder).empty())
            return QStringLiteral("%1 wird von einem anderen Gerät verwendet").arg(Device);
    }
    return QString();
}

TFormatSetup DefaultFormatSetup() {
    TFormatSetup setup;
    setup.Elevate = geteuid() != 0;
    return setup;
}

int RunFormat(const TFormatSetup& Setup, const QString& Type, const QString& Label,
              const QString& Device, const std::function<void(const QString&)>& OnOutput,
              QString* Refusal) {
    const QString why = FormatRefusal(Device);
    if (!why.isEmpty()) {
        if (Refusal) *Refusal = why;
        return -2;
    }
    const std::string mkfs = vx::platform::findTool("mkfs." + Type.toLower().toStdString());
    if (mkfs.empty()) {
        if (Refusal) *Refusal = QStringLiteral("mkfs.%1 ist nicht installiert").arg(Type);
        return -2;
    }
    QStringList argv = FormatCommand(fromNative(mkfs), Type, Label, Device);
    if (Setup.Elevate) {
        std::vector<std::string> args;
        for (int i = 1; i < argv.size(); ++i) args.push_back(native(argv[i]));
        argv.clear();
        for (const std::string& a :
             vx::platform::elevationCommand(mkfs, args, vx::platform::ShowState::Hidden))
            argv << fromNative(a);
    }
    return RunConsoleCaptured(argv, OnOutput);
}

}  // namespace vx::filetools
