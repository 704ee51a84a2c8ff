#pragma once
// What the zone monitor reads and writes around its window: the start delay (Delay.txt beside
// the program), the [SecureDeletionZone] keys of Rirozere.ini, the portable-build test and the
// data folder, and its RootDir for the other programs of the suite.
#include <QString>

namespace vx::zones {

// Seconds before the monitoring starts: 1 without Delay.txt in the program folder, else its
// [Delay] Second (3 when missing).
int ReadStartDelay(const QString& ProgramFolder);

struct TWipezoneSettings {
    bool LogPhysicalDeletion = true;
    bool LogMonitoringApp = true;
    bool LogDeletionOutOfZone = true;
    bool LogDeletionInZone = true;
    bool ShowBalloon = true;
    bool Minimize = true;

    // Reads the keys when the file exists (defaults otherwise).
    static TWipezoneSettings Read(const QString& IniFile);
    // Writes the four log switches, leaving every other key of the file as it is. False when the
    // file cannot be written.
    bool WriteSwitches(const QString& IniFile) const;
};

// Portable builds carry a marker in the last four bytes of the program file (little-endian).
inline constexpr quint32 kU3Marker = 1325467;
inline constexpr quint32 kUsbMarker = 4375212;
bool IsU3Build(const QString& ProgramFile);
bool IsUsbBuild(const QString& ProgramFile);
// The program folder lies on a removable drive.
bool CheckAppDrive(const QString& ProgramFolder);
// The program folder takes a new file: an old CheckAccess.tst is removed first (one that stays
// means no), then an unnamed file is made there and dropped again.
bool CanWriteAppFolder(const QString& ProgramFolder);

// The data folder with trailing "/": the program folder for a portable build, else the per-user
// VXQuillmark folder (made when missing). Empty when it cannot be made; Why then holds the
// German text the other programs of the suite show in that case.
QString WipezoneDataFolder(bool Portable, const QString& ProgramFile, QString* Why = nullptr);

// HKCU \Software\Vellumtrex\Wipezone8 RootDir := ProgramFolder (with trailing "/").
bool WriteWipezoneRootDir(const QString& ProgramFolder);

}  // namespace vx::zones
