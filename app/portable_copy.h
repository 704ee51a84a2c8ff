#pragma once
// The portable copy: an installed copy writes the stored program build of its choice, the data
// files, the plug-ins, the style files and the current settings into "<target>/Vellumtrex
// Roamkit 8_64" (or _32). The copied main program ends with the portable marker; it then keeps
// its data beside itself. No window here: the page asks and shows, this copies.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace vx::app {

enum class TPortableBuild { Bit32, Bit64 };

// Folders of the program folder that hold the stored builds.
inline const QString StoredBuild32Folder = QStringLiteral("ver32");
inline const QString StoredBuild64Folder = QStringLiteral("ver64");

struct TPortableCopyRow {
    QString Source;         // relative to the program folder
    QString Target;         // name in the portable folder
    bool ProgramFile;       // the main program: gets the marker
    bool Executable;        // programs and libraries keep their exec bits
    // A row the folder may lack: data files, and companion programs a build may not ship. A
    // missing source of any other row fails the copy.
    bool Optional;
};

QVector<TPortableCopyRow> PortableCopyTable(TPortableBuild Build);
// "Vellumtrex Roamkit 8_32" / "Vellumtrex Roamkit 8_64".
QString PortableFolderName(TPortableBuild Build);

struct TPortableCopyRequest {
    QString ProgramFolder;  // with or without trailing "/"
    QString TargetFolder;   // the folder the user chose
    TPortableBuild Build = TPortableBuild::Bit64;
    QString SettingsFile;   // Rirozere.ini of this copy; empty: none is carried over
};

// What the copy reports on its way: a logbook entry, the current-action text, the percentage
// (-1: indeterminate).
struct TPortableCopyObserver {
    std::function<void(const QString&)> Entry;
    std::function<void(const QString&)> Current;
    std::function<void(int)> Progress;
};

struct TPortableCopyResult {
    bool Ok = false;
    QString PortableFolder;  // with trailing "/"
    QStringList Failed;      // every file that could not be copied, with the reason
};

// Copies; on any failure every file and folder this run made is removed again and what the
// portable folder held before stays. A second run into the same folder replaces the files.
TPortableCopyResult CreatePortableCopy(const TPortableCopyRequest& Request,
                                       const TPortableCopyObserver& Observer = {});

// The settings text without its [Layout] section (the window layout is not carried over).
QByteArray StripIniSection(const QByteArray& Text, const QString& Section);

// Removes a stored build folder of the program folder with everything in it (no link followed).
bool RemoveStoredBuild(const QString& ProgramFolder, TPortableBuild Build);

}  // namespace vx::app
