#pragma once
// The scanner's configuration that outlives a scan: the ignore list (sections "ILE<n>" of
// Rirozere.ini), the folders searched for program shortcuts ("SCE<n>") and the profile files
// "*.rpr" with a category selection.
#include <QString>
#include <QStringList>
#include <QVector>

namespace vx::base {
class TProfileIniFile;
}

namespace vx::regscan {

// A leading short root ("HKLM", "HKCR", "HKCU", "HKUS", "HKCC", any case) as its long name; a
// short name further inside the path is a key name and stays.
QString ExpandRegistryRootName(const QString& KeyPath);
// The text, with a leading short root expanded, begins with a root's long name.
bool IsRegistryRootPath(const QString& Text);

struct TIgnoreEntry {
    QString Key;        // upper case, long root name; a file path for file findings
    QString ValueName;  // upper case, empty for a whole key
    bool Active = true;
};

// Sections "ILE0", "ILE1", ... until the first missing one.
QVector<TIgnoreEntry> ReadIgnoreEntries(vx::base::TProfileIniFile& Ini);
// Erases the sections that exist and writes the entries as "ILE0" onwards.
void WriteIgnoreEntries(vx::base::TProfileIniFile& Ini, const QVector<TIgnoreEntry>& Entries);
// Writes one ticked entry into the first section number not in use; its number.
int AppendIgnoreEntry(vx::base::TProfileIniFile& Ini, const QString& Key, const QString& ValueName);
// The active entries as the ignore test reads them: "KEY|VALUENAME".
QStringList ActiveIgnoreList(const QVector<TIgnoreEntry>& Entries);
// An entry without a value name covers the key and its values (not its subkeys); one with a
// value name that value only. Case and a trailing "\" make no difference.
bool IsRegScanIgnored(const QStringList& IgnoreList, const QString& KeyPath, const QString& ValueName);

struct TShortcutDir {
    QString Folder;
    bool Active = true;
    bool Exists = true;  // as read: a folder that is gone stays listed, for the user to see
};
// Sections "SCE<n>" until the first missing one, each with whether its folder exists.
QVector<TShortcutDir> ReadShortcutDirs(vx::base::TProfileIniFile& Ini);
void WriteShortcutDirs(vx::base::TProfileIniFile& Ini, const QVector<TShortcutDir>& Dirs);

// A profile file: "Version 1.0" and the category mask, CR LF lines. False when the file is
// missing, shorter than two lines or not a profile; a second line that is no number gives 0.
bool ReadRegScanProfile(const QString& FileName, int& Mask);
// Replaces the file through the suite's save; False (and Error) when it could not be written.
bool WriteRegScanProfile(const QString& FileName, int Mask, QString* Error = nullptr);

}  // namespace vx::regscan
