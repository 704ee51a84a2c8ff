#pragma once
// Programs the desktop starts at logon: one XDG autostart entry each in the user's autostart
// folder. The main program, the task starter and the zone monitor all go through here, so the
// entries are written, found and removed alike. An entry is the user's own file: no rights needed.
#include <QString>
#include <QStringList>

namespace vx::app {

inline const QString MainProgramLogonName = QStringLiteral("VellumtrexQuillmark");
inline const QString TaskStarterLogonName = QStringLiteral("VellumtrexShredderJT7");
inline const QString ZoneMonitorLogonName = QStringLiteral("VXWipezone");

struct TLogonEntry {
    QString Name;       // file name without ".desktop"
    QString Title;      // Name= of the entry
    QString Program;    // absolute path of the program
    QStringList Arguments;
};

// The autostart folder ($XDG_CONFIG_HOME/autostart); empty when it cannot be told.
QString AutostartFolder();
QString LogonEntryPath(const QString& Name);

// The Exec line of an entry: each argument quoted as the desktop-entry format wants it, so a
// path with blanks, quotes or '$' reaches the program as one argument, unchanged.
QString DesktopExecLine(const QString& Program, const QStringList& Arguments);
QString LogonEntryText(const TLogonEntry& Entry);

// Writes the entry (whole, never through a link). True when it is there afterwards.
bool WriteLogonEntry(const TLogonEntry& Entry);
// Removes our entry; true when none is there afterwards.
bool RemoveLogonEntry(const QString& Name);
// Our entry of that name exists (the task query of the logon tasks).
bool IsLogonEntryPresent(const QString& Name);

// Captions of the two logon buttons of the options page for the state found.
QString MainProgramLogonCaption(bool Registered);
QString TaskStarterLogonCaption(bool Registered);

}  // namespace vx::app
