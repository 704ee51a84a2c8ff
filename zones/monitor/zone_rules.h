#pragma once
// The rules by which the decision service places a file: the zones (a folder and a file mask
// each), the file white list (masks matched against the whole path) and the program white list
// (fragments of the program's path). Plain functions over the lists, so the monitor window, the
// service and the tests share them.
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::zones {

// Whether the file lies in a zone. A zone is a folder followed by a file mask ("/home/anna/Akten/*.*");
// its folder holds the file when the file's folder starts with it, and so its subfolders belong to
// it; a zone without a folder ("*.tmp") takes such files in every folder. Letters A to Z compare in
// either case; "*.*" takes names without a dot too. A file whose folder does not exist (a relative
// path among them) lies in no zone.
bool IsPathInZone(const QStringList& Zones, const QString& Path);

// The path with its folder as the system resolves it (links and "." and ".." steps followed);
// empty when the path holds a wildcard, names no existing entry, or resolves to itself.
QString ExpandShortPath(const QString& Path);

// Whether a path holds "." or ".." steps or empty ones, which the zone test must not take as
// written.
bool HasIndirectSteps(const QString& Path);

bool IsFileWhitelisted(const QStringList& IgnoreFileList, const QString& Path);
bool IsProgramWhitelisted(const QStringList& IgnoreAppList, const QString& Program);

// Reads the zone file (one section per zone, any section names, in file order: Description, Zone,
// Idx with default 27). False when the file does not exist.
bool ReadZoneFile(const QString& FileName, QStringList& Descriptions, QStringList& Zones,
                  QList<int>& Pictures);
// Replaces Zones by the file's zones; a missing file returns false and leaves Zones as it was.
bool LoadZones(const QString& FileName, QStringList& Zones);
// A white list: one item a line; a missing file is an empty list.
QStringList LoadWhiteList(const QString& FileName);

}  // namespace vx::zones
