#include "zones/monitor/wipezone_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/registry.h"
#include "base/task_types.h"
#include "platform/descriptor_walk.h"

namespace vx::zones {
namespace {

const QString kSection = QStringLiteral("SecureDeletionZone");

bool lastFourBytesAre(const QString& ProgramFile, quint32 marker) {
    QFile file(ProgramFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4 || !file.seek(file.size() - 4))
        return false;
    const QByteArray tail = file.read(4);
    if (tail.size() != 4) return false;
    const auto* b = reinterpret_cast<const uchar*>(tail.constData());
    return (quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24) == marker;
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

int ReadStartDelay(const QString& ProgramFolder) {
    const QString file = withSlash(ProgramFolder) + QStringLiteral("Delay.txt");
    if (!QFileInfo(file).isFile()) return 1;
    base::TProfileIniFile ini(file);
    return ini.ReadInteger(QStringLiteral("Delay"), QStringLiteral("Second"), 3);
}

TWipezoneSettings TWipezoneSettings::Read(const QString& IniFile) {
    TWipezoneSettings s;
    if (!QFileInfo(IniFile).isFile()) return s;
    base::TProfileIniFile ini(IniFile);
    s.LogPhysicalDeletion = ini.ReadBool(kSection, QStringLiteral("LogPhysicalDeletion"), true);
    s.LogMonitoringApp = ini.ReadBool(kSection, QStringLiteral("LogMonitoringApp"), true);
    s.LogDeletionOutOfZone = ini.ReadBool(kSection, QStringLiteral("LogDeletionOutOfZone"), true);
    s.LogDeletionInZone = ini.ReadBool(kSection, QStringLiteral("LogDeletionInZone"), true);
    s.ShowBalloon = ini.ReadBool(kSection, QStringLiteral("ShowBalloon"), true);
    s.Minimize = ini.ReadBool(kSection, QStringLiteral("Minimize"), true);
    return s;
}

bool TWipezoneSettings::WriteSwitches(const QString& IniFile) const {
    try {
        base::TProfileIniFile ini(IniFile);
        ini.BeginUpdate();
        ini.WriteBool(kSection, QStringLiteral("LogPhysicalDeletion"), LogPhysicalDeletion);
        ini.WriteBool(kSection, QStringLiteral("LogMonitoringApp"), LogMonitoringApp);
        ini.WriteBool(kSection, QStringLiteral("LogDeletionOutOfZone"), LogDeletionOutOfZone);
        ini.WriteBool(kSection, QStringLiteral("LogDeletionInZone"), LogDeletionInZone);
        ini.EndUpdate();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsU3Build(const QString& ProgramFile) { return lastFourBytesAre(ProgramFile, kU3Marker); }
bool IsUsbBuild(const QString& ProgramFile) { return lastFourBytesAre(ProgramFile, kUsbMarker); }

bool CheckAppDrive(const QString& ProgramFolder) {
    return base::IsRemovableOrCDDrive(ProgramFolder);
}

bool CanWriteAppFolder(const QString& ProgramFolder) {
    const std::string folder = QFile::encodeName(withSlash(ProgramFolder)).toStdString();
    platform::HeldEntry entry;
    if (!platform::holdEntry(folder + "CheckAccess.tst", entry)) return false;
    struct stat st {};
    if (fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        platform::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino);
        if (fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return false;
    }
    // An unnamed file goes with its descriptor, as the probe file went when it was closed.
    platform::UniqueFd dir(platform::reopenDescriptor(entry.folder.get(), O_RDONLY | O_DIRECTORY));
    if (!dir.ok()) return false;
    platform::UniqueFd probe(openat(dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    return probe.ok();
}

QString WipezoneDataFolder(bool Portable, const QString& ProgramFile, QString* Why) {
    if (Portable) return withSlash(QFileInfo(ProgramFile).absolutePath());
    try {
        return base::GetUserDataFolder(ProgramFile, QStringLiteral("VXQuillmark"));
    } catch (const base::EUserDataFolderError& error) {
        if (Why) *Why = error.text();
        return {};
    }
}

bool WriteWipezoneRootDir(const QString& ProgramFolder) {
    try {
        base::TRegistry reg;
        reg.SetRootKey(base::HKEY_CURRENT_USER);
        if (!reg.OpenKey(base::RootDirKeyOf(base::taWipezone), true)) return false;
        reg.WriteString(QStringLiteral("RootDir"), withSlash(ProgramFolder));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vx::zones
