// The drives of the recycle-bin reader: which drives there are, which bins each holds, and the
// limits and options the registry keeps for them.
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

#include "base/registry.h"
#include "filetools/rec_bin.h"
#include "filetools/rec_bin_internal.h"

namespace vx::filetools {

using namespace rbdetail;
namespace vp = vx::platform;
using vx::base::TRegistry;

namespace {

const QString kPolicyKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
const QString kVolumeKey =
    QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume");
const QString kBitBucketKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket");

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// An integer value (REG_DWORD); false when the key or value is missing or holds another type.
bool readIntValue(vx::base::HKEY root, const QString& key, const QString& name, int& out) {
    TRegistry reg(vx::base::KEY_READ);
    reg.SetRootKey(root);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return false;
    try {
        out = reg.ReadInteger(name);
        return true;
    } catch (const vx::base::ERegistryException&) {
        return false;
    }
}

bool keyExists(vx::base::HKEY root, const QString& key) {
    TRegistry reg(vx::base::KEY_READ);
    reg.SetRootKey(root);
    return reg.KeyExists(key);
}

// A policy value: the machine's when it is there, else the user's.
bool readPolicy(const QString& name, int& out) {
    return readIntValue(vx::base::HKEY_LOCAL_MACHINE, kPolicyKey, name, out) ||
           readIntValue(vx::base::HKEY_CURRENT_USER, kPolicyKey, name, out);
}

QUuid guidOfUuid(const QString& uuid) {
    static const QRegularExpression shape(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return shape.match(uuid).hasMatch() ? QUuid::fromString(uuid) : QUuid();
}

// Appends the bins of one layout: the shared folder on FAT, the user's folder for a SID, or every
// "S-*" folder for none.
void appendPerUserBins(const QString& root, const QString& folderName, bool fat, const QString& userSid,
                       TRbBinList& list, const QStringList& indexNames) {
    const QString top = childNamed(root, folderName);
    if (!isFolder(top)) return;
    const auto addFolder = [&](const QString& folder, const QString& sid) {
        if (!isFolder(folder)) return;
        if (indexNames.isEmpty()) {
            list.push_back(std::make_unique<TRbRecycleBin>(folder, sid));
            return;
        }
        for (const QString& index : indexNames) {
            const QString file = childNamed(folder, index);
            if (isFile(file)) list.push_back(std::make_unique<TRbRecycleBin>(file, sid));
        }
    };
    if (fat) {
        addFolder(top, QString());
    } else if (!userSid.isEmpty()) {
        if (!userSid.contains(QLatin1Char('/'))) addFolder(childNamed(top, userSid), userSid);
    } else {
        for (const QString& name : folderEntries(top))
            if (name.startsWith(QLatin1String("S-"), Qt::CaseInsensitive)) addFolder(joinPath(top, name), name);
    }
}

}  // namespace

TRbDrive::TRbDrive(const QString& ADriveRoot) {
    const QString root = withSlash(ADriveRoot);
    const std::string wanted = QFile::encodeName(root).toStdString();
    bool found = false;
    vp::Volume match;
    // The last mount on a point is the one its path shows.
    for (const vp::Volume& volume : vp::listVolumes())
        if (volume.mounted && volume.mountPoint == wanted) {
            match = volume;
            found = true;
        }
    if (!found) throw EInvalidDrive(QStringLiteral("Das Laufwerk %1 gibt es nicht.").arg(ADriveRoot));
    Assign(match);
}

TRbDrive::TRbDrive(const vp::Volume& volume) { Assign(volume); }

void TRbDrive::Assign(const vp::Volume& volume) {
    DriveRoot = QFile::decodeName(volume.mountPoint.c_str());
    VolumeGUID = guidOfUuid(QString::fromStdString(volume.uuid));
    // A FAT volume mounted through FUSE only says so in its mount type.
    fat_ = volume.fileSystemKind == vp::FsFat || volume.fileSystemKind == vp::FsFat32 ||
           volume.fsName == "vfat" || volume.fsName == "msdos" || volume.fsType == "fuse.fusefat";
    label_ = QString::fromStdString(volume.label);
    totalBytes_ = volume.totalBytes;
}

void TRbDrive::ListRecycleBins(TRbBinList& List, const QString& UserSID) {
    appendPerUserBins(DriveRoot, QStringLiteral("$recycle.bin"), fat_, UserSID, List, {});
    appendPerUserBins(DriveRoot, fat_ ? QStringLiteral("Recycled") : QStringLiteral("Recycler"), fat_,
                      UserSID, List, {QStringLiteral("INFO2"), QStringLiteral("INFO")});
    appendTrashBins(DriveRoot, UserSID, List);
}

QString TRbDrive::GetDrivesVolumeName() const {
    return label_.trimmed().isEmpty() ? QStringLiteral("ohne Name") : label_;
}

TSHQueryRBInfo TRbDrive::GetAPIInfo() {
    TSHQueryRBInfo info;
    info.cbSize = sizeof(TSHQueryRBInfo);
    try {
        TRbBinList bins;
        ListRecycleBins(bins, GetCurrentUserSid());
        for (const auto& bin : bins) {
            TRbItemList items;
            bin->ListItems(items);
            for (const auto& item : items) {
                if (item->RemovedEntry) continue;
                ++info.i64NumItems;
                info.i64Size += item->OriginalSize;
            }
        }
    } catch (const std::exception&) {
        const QString inner = QStringLiteral("%1 (Argumente: %2) meldet den Fehlercode %3")
                                  .arg(QStringLiteral("SHQueryRecycleBinA"), DriveRoot,
                                       QStringLiteral("0x80004005"));
        throw EAPICallError(
            QStringLiteral("Fehler beim Aufruf der Systemschnittstelle. Weitere Angaben: \"%1\".").arg(inner));
    }
    return info;
}

int64_t TRbDrive::CapacityMB() const { return static_cast<int64_t>(totalBytes_ / 1048576); }

QString TRbDrive::VolumeKeyName() const {
    return VolumeGUIDAvailable() ? VolumeGUID.toString(QUuid::WithBraces) : QString();
}

int TRbDrive::DriveNumber() const {
    // The letters Windows paths of this computer use: C: is "/", others as the drive map says.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char* mapped = std::getenv((std::string("VELLUMTREX_DRIVE_") + letter).c_str());
        if (mapped && *mapped && withSlash(QFile::decodeName(mapped)) == DriveRoot) return letter - 'A';
    }
    return DriveRoot == QLatin1String("/") ? 2 : -1;
}

double TRbDrive::GetMaxPercentUsage() const {
    int value = 0;
    if (readPolicy(QStringLiteral("RecycleBinSize"), value)) return value / 100.0;
    const int64_t capacity = CapacityMB();
    if (VolumeGUIDAvailable() && capacity > 0 &&
        readIntValue(vx::base::HKEY_CURRENT_USER, kVolumeKey + QLatin1Char('\\') + VolumeKeyName(),
                     QStringLiteral("MaxCapacity"), value))
        return static_cast<double>(static_cast<uint32_t>(value)) / static_cast<double>(capacity);
    return 0.1;
}

int TRbDrive::GetMaxAbsoluteUsage() const {
    const int64_t capacity = CapacityMB();
    int value = 0;
    if (readPolicy(QStringLiteral("RecycleBinSize"), value))
        return static_cast<int>(std::ceil(static_cast<double>(value) * capacity / 100.0));
    if (VolumeGUIDAvailable() &&
        readIntValue(vx::base::HKEY_CURRENT_USER, kVolumeKey + QLatin1Char('\\') + VolumeKeyName(),
                     QStringLiteral("MaxCapacity"), value))
        return value;
    return static_cast<int>(std::ceil(capacity * 0.1));
}

bool TRbDrive::GetNukeOnDelete() const {
    int value = 0;
    if (readIntValue(vx::base::HKEY_LOCAL_MACHINE, kPolicyKey, QStringLiteral("NoRecycleFiles"), value)) {
        if (value != 0) return true;
    } else if (readIntValue(vx::base::HKEY_CURRENT_USER, kPolicyKey, QStringLiteral("NoRecycleFiles"), value) &&
               value != 0) {
        return true;
    }
    if (keyExists(vx::base::HKEY_CURRENT_USER, kVolumeKey)) {
        return VolumeGUIDAvailable() &&
               readIntValue(vx::base::HKEY_CURRENT_USER, kVolumeKey + QLatin1Char('\\') + VolumeKeyName(),
                            QStringLiteral("NukeOnDelete"), value) &&
               value != 0;
    }
    const int n = DriveNumber();
    if (n < 0) return false;
    const QString driveKey = kBitBucketKey + QLatin1Char('\\') + QChar::fromLatin1(char('A' + n));
    if (keyExists(vx::base::HKEY_LOCAL_MACHINE, driveKey))
        return readIntValue(vx::base::HKEY_LOCAL_MACHINE, driveKey, QStringLiteral("NukeOnDelete"), value) &&
               value != 0;
    TRegistry reg(vx::base::KEY_READ);
    reg.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(kBitBucketKey) || !reg.ValueExists(QStringLiteral("PurgeInfo"))) return false;
    try {
        const QByteArray purge = reg.ReadBinaryData(QStringLiteral("PurgeInfo"));
        return (readUInt32(purge, 64) >> n) & 1;
    } catch (const vx::base::ERegistryException&) {
        return false;
    }
}

void ListRecycleBinDrives(TRbDriveList& List) {
    std::vector<vp::Volume> drives;
    for (const vp::Volume& volume : vp::listVolumes()) {
        if (!volume.mounted || volume.kind != vp::DriveKind::Fixed) continue;
        struct stat st {};
        // Files bound over files are mounts too, but no drive.
        if (stat(volume.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::erase_if(drives, [&](const vp::Volume& v) { return v.mountPoint == volume.mountPoint; });
        drives.push_back(volume);
    }
    for (const vp::Volume& volume : drives) List.push_back(std::make_unique<TRbDrive>(volume));
}

QString GetCurrentUserSid() { return QStringLiteral("S-1-22-1-%1").arg(currentTrashUid()); }

}  // namespace vx::filetools
