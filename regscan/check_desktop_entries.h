#pragma once
// What the checks of shell extensions (11), startup programs (13) and drivers (17) read beyond the
// store: the user's file-manager actions, autostart entries and systemd user units, each naming a
// program that may be gone; and where event sounds lie (the sound themes). Only the user's own
// folders are read: the packages' entries (/etc/xdg/autostart, /usr/lib/systemd) belong to the
// package manager.
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace vx::regscan {

// The keys of one group of a freedesktop key file (desktop entry, Nemo action, systemd unit), the
// first occurrence of each, without localised keys; values unescaped.
using TKeyFileGroup = QHash<QString, QString>;
// Group name -> keys; a file that cannot be read gives none. A linked entry is read through its
// link (an autostart entry is often a link to an installed one). DesktopEscapes undoes the "\s",
// "\n", "\t", "\r" and "\\" of desktop entries; a unit's values are taken as they stand.
QHash<QString, TKeyFileGroup> ReadKeyFile(const QString& File, bool DesktopEscapes);

// The program of a desktop entry's Exec line (its first argument, quotes and escapes of the
// format undone); empty when the line names none.
QString DesktopExecProgram(const QString& Exec);
// The program of a systemd ExecStart line, without its prefixes ("-", "@", "+", "!", ":").
QString UnitExecProgram(const QString& ExecStart);
// A program is there: an absolute path to a file, or a bare name found along PATH (for units,
// also in the folders systemd searches).
bool ProgramExists(const QString& Program);

// One entry of the user's files whose program is gone.
struct TDeadEntry {
    QString File;     // the entry's file: what a repair removes
    QString Program;  // the program it names (a dangling link: the link's target)
    QString Name;     // the entry's name, for the autostart entries
    QString Exec;     // the whole Exec line, for the autostart entries
};
// Every entry examined, in file-name order; Dead marks the ones whose program is gone. Folders on
// the ignore list are the caller's to leave out.
struct TUserEntry {
    TDeadEntry Entry;
    bool Dead = false;
};
// Dolphin's service menus, Nemo's actions and Nautilus's scripts (a script that is a link to a
// file that is gone) of $XDG_DATA_HOME: the three folders, and the entries of one of them.
QStringList FileManagerActionFolders();
std::vector<TUserEntry> ReadFileManagerActions(const QString& Folder);
// $XDG_CONFIG_HOME/autostart: entries not marked Hidden=true whose TryExec (when given) is there.
QString UserAutostartFolder();
std::vector<TUserEntry> ReadAutostartEntries(const QString& Folder);
// $XDG_CONFIG_HOME/systemd/user: the ExecStart programs of the user's own service units.
QString UserUnitFolder();
std::vector<TUserEntry> ReadUserUnits(const QString& Folder);

// The sound themes' folders ($XDG_DATA_HOME/sounds, /usr/share/sounds) take the place of the
// Windows folder's Media folder: a sound text is found when it names a file there, directly or
// below a theme's folders, compared ignoring case.
class TSoundThemes {
public:
    QStringList Folders;  // set by the constructor; a test may change them before the first look-up
    TSoundThemes();
    bool Contains(const QString& SoundText);

private:
    bool built_ = false;
    QHash<QString, bool> names_;
};

}  // namespace vx::regscan
