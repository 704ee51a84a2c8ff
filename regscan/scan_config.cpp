#include "regscan/scan_config.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "base/profile_ini_file.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::regscan {

namespace {

const char* const kShortRoots[][2] = {
    {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"},
    {"HKUS", "HKEY_USERS"},         {"HKCC", "HKEY_CURRENT_CONFIG"},
};

QString ileSection(int n) { return QStringLiteral("ILE%1").arg(n); }
QString sceSection(int n) { return QStringLiteral("SCE%1").arg(n); }

// Every numbered section of a list, also those beyond a gap: one left behind a gap would come
// back as a list entry once the list grows up to it again.
void EraseNumberedSections(vx::base::TProfileIniFile& Ini, const QString& Prefix) {
    for (const QString& section : Ini.ReadSections()) {
        bool number = false;
        if (section.startsWith(Prefix, Qt::CaseInsensitive) && (section.mid(Prefix.size()).toUInt(&number), number))
            Ini.EraseSection(section);
    }
}

QString normalizedKey(QString key) {
    key = key.trimmed();
    while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
    return key.toUpper();
}

}  // namespace

QString ExpandRegistryRootName(const QString& KeyPath) {
    for (const auto& root : kShortRoots) {
        const QLatin1String shortName(root[0]);
        if (KeyPath.startsWith(shortName, Qt::CaseInsensitive) &&
            (KeyPath.size() == shortName.size() || KeyPath[shortName.size()] == QLatin1Char('\\')))
            return QLatin1String(root[1]) + KeyPath.mid(shortName.size());
    }
    return KeyPath;
}

bool IsRegistryRootPath(const QString& Text) {
    const QString expanded = ExpandRegistryRootName(Text);
    for (const char* name : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_CONFIG", "HKEY_CLASSES_ROOT",
                             "HKEY_CURRENT_USER", "HKEY_USERS"})
        if (expanded.startsWith(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

QVector<TIgnoreEntry> ReadIgnoreEntries(vx::base::TProfileIniFile& Ini) {
    QVector<TIgnoreEntry> entries;
    for (int n = 0; Ini.SectionExists(ileSection(n)); ++n) {
        TIgnoreEntry entry;
        entry.Key = Ini.ReadString(ileSection(n), QStringLiteral("Key"), QString());
        entry.ValueName = Ini.ReadString(ileSection(n), QStringLiteral("Valuename"), QString());
        entry.Active = Ini.ReadBool(ileSection(n), QStringLiteral("a"), false);
        entries << entry;
    }
    return entries;
}

void WriteIgnoreEntries(vx::base::TProfileIniFile& Ini, const QVector<TIgnoreEntry>& Entries) {
    Ini.BeginUpdate();
    EraseNumberedSections(Ini, QStringLiteral("ILE"));
    for (int i = 0; i < Entries.size(); ++i) {
        Ini.WriteBool(ileSection(i), QStringLiteral("a"), Entries[i].Active);
        Ini.WriteString(ileSection(i), QStringLiteral("Key"), Entries[i].Key);
        Ini.WriteString(ileSection(i), QStringLiteral("Valuename"), Entries[i].ValueName);
    }
    Ini.EndUpdate();
}

int AppendIgnoreEntry(vx::base::TProfileIniFile& Ini, const QString& Key, const QString& ValueName) {
    int n = 0;
    while (Ini.SectionExists(ileSection(n))) ++n;
    Ini.BeginUpdate();
    Ini.WriteBool(ileSection(n), QStringLiteral("a"), true);
    Ini.WriteString(ileSection(n), QStringLiteral("Key"), Key);
    Ini.WriteString(ileSection(n), QStringLiteral("Valuename"), ValueName);
    Ini.EndUpdate();
    return n;
}

QStringList ActiveIgnoreList(const QVector<TIgnoreEntry>& Entries) {
    QStringList list;
    for (const TIgnoreEntry& entry : Entries)
        if (entry.Active) list << entry.Key + QLatin1Char('|') + entry.ValueName;
    return list;
}

bool IsRegScanIgnored(const QStringList& IgnoreList, const QString& KeyPath, const QString& ValueName) {
    QString key = KeyPath;
    while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
    key = key.toUpper();
    QVector<QPair<QString, QString>> entries;
    entries.reserve(IgnoreList.size());
    for (const QString& line : IgnoreList) {
        const int bar = line.indexOf(QLatin1Char('|'));
        entries.append({normalizedKey(bar < 0 ? line : line.left(bar)),
                        bar < 0 ? QString() : line.mid(bar + 1).trimmed()});
    }
    for (const auto& [entryKey, entryValue] : entries)
        if (entryValue.isEmpty() && entryKey == key) return true;
    if (ValueName.isEmpty()) return false;
    const QString value = ValueName.toUpper();
    for (const auto& [entryKey, entryValue] : entries)
        if (!entryKey.isEmpty() && entryKey == key && !entryValue.isEmpty() &&
            entryValue.toUpper() == value)
            return true;
    return false;
}

QVector<TShortcutDir> ReadShortcutDirs(vx::base::TProfileIniFile& Ini) {
    QVector<TShortcutDir> dirs;
    for (int n = 0; Ini.SectionExists(sceSection(n)); ++n) {
        const QString folder = Ini.ReadString(sceSection(n), QStringLiteral("name"), QString());
        if (folder.isEmpty()) continue;
        dirs.append({folder, Ini.ReadBool(sceSection(n), QStringLiteral("a"), false), QFileInfo(folder).isDir()});
    }
    return dirs;
}

void WriteShortcutDirs(vx::base::TProfileIniFile& Ini, const QVector<TShortcutDir>& Dirs) {
    Ini.BeginUpdate();
    EraseNumberedSections(Ini, QStringLiteral("SCE"));
    for (int i = 0; i < Dirs.size(); ++i) {
        Ini.WriteString(sceSection(i), QStringLiteral("name"), Dirs[i].Folder);
        Ini.WriteBool(sceSection(i), QStringLiteral("a"), Dirs[i].Active);
    }
    Ini.EndUpdate();
}

bool ReadRegScanProfile(const QString& FileName, int& Mask) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(64 * 1024);
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() < 2 || lines[0] != "Version 1.0") return false;
    bool number = false;
    const int mask = lines[1].trimmed().toInt(&number);
    Mask = number ? mask : 0;
    return true;
}

bool WriteRegScanProfile(const QString& FileName, int Mask, QString* Error) {
    const QByteArray text = "Version 1.0\r\n" + QByteArray::number(Mask) + "\r\n";
    // Saved by an elevated run, a new profile is still the user's.
    vx::platform::SaveOptions options;
    options.newFileToInvokingUser = true;
    const int result = vx::platform::saveFile(QFile::encodeName(FileName).toStdString(), text.constData(),
                                              size_t(text.size()), options);
    if (result != 0 && Error) *Error = QString::fromStdString(vx::platform::errorText(result));
    return result == 0;
}

}  // namespace vx::regscan
