#pragma once
// The secure deletion zones and the two exception lists as the main program keeps them, and
// their three files in the data folder, which the zone monitor reads:
//   VXWipezone.ini    one section per zone, "0".."n" in list order: Description, Zone, Idx
//   SecureFileWL.lst  files and file masks that are never touched, one a line (CR LF)
//   SecureAppWL.lst   program names, or parts of them, whose deletes are never touched
// A list keeps the byte-order mark it was read with; otherwise it is Windows-1252, and UTF-8 with
// a mark where that code page cannot hold an entry. An empty list has no file, and neither has an
// empty zone list. Every file is written whole beside its name and renamed onto it, so the
// monitor never reads half a file or finds it missing in between.
#include <QList>
#include <QString>
#include <QStringList>

#include "base/string_list.h"

namespace vx::app {

struct TZoneEntry {
    QString Description;
    QString Zone;  // a folder with a trailing "/" followed by a file mask (the mask may be empty)
    int Idx = 27;  // image index

    // The zone path up to and including its last "/", and the rest.
    QString Folder() const;
    QString Mask() const;
};

// One exception list and how its file was encoded.
struct TExceptionList {
    QStringList Items;
    bool ReadWithBom = false;
    vx::base::TextEncoding Encoding = vx::base::TextEncoding::Ansi;  // of a marked file
};

class TZoneList {
  public:
    static constexpr int UserZoneImageIndex = 27;

    void SetFiles(const QString& ZoneFileName, const QString& IgnoreFileName,
                  const QString& IgnoreAppName);
    const QString& ZoneFileName() const { return zoneFile_; }
    const QString& IgnoreFileName() const { return ignoreFile_; }
    const QString& IgnoreAppName() const { return ignoreApp_; }

    // The zone file into three parallel lists (Idx 27 where missing); False when it does not exist.
    static bool ReadZoneFile(const QString& FileName, QStringList& Descriptions, QStringList& Zones,
                             QList<int>& Indexes);
    // Reads the zone file and both exception files; True when the zone file was read. Missing
    // files leave their lists as they were.
    bool Load();
    // Writes the zone file (to FileName) and both exception files. False with the reason in
    // ErrorText when a file could not be written or removed; the other files are still written.
    bool Save(const QString& FileName, QString* ErrorText = nullptr) const;

    // ---- zones ----
    const QList<TZoneEntry>& Zones() const { return zones_; }
    int Count() const { return int(zones_.size()); }
    // Folder with a trailing "/" followed by the mask.
    static QString MakeZonePath(const QString& Folder, const QString& Mask);
    // The zone as the list shows it: description in bold, then the image and the path, every
    // text escaped so that none of it is read as markup.
    static QString DisplayLine(const TZoneEntry& Zone);
    // Whether a zone with the same description, path and image is listed (any case).
    bool Contains(const TZoneEntry& Zone) const;
    // Appends the zone unless it is listed already. False also for a zone path with a line
    // break, which the zone file cannot hold.
    bool AddZone(const QString& Description, const QString& Folder, const QString& Mask,
                 int ImageIndex);
    // Replaces the zone at Index, keeping its image; False for a bad index or path.
    bool ReplaceZone(int Index, const QString& Description, const QString& Folder,
                     const QString& Mask);
    bool DeleteZone(int Index);

    // ---- exception lists ----
    TExceptionList& FileExceptions() { return files_; }
    TExceptionList& AppExceptions() { return apps_; }
    const TExceptionList& FileExceptions() const { return files_; }
    const TExceptionList& AppExceptions() const { return apps_; }
    // A program: the chosen file when it exists, else the partial name, reduced to its file
    // name. True when it was added (not empty, not listed in any case, no line break).
    bool AddAppException(const QString& ChosenFile, const QString& PartialName);
    // A file: the trimmed text, taken when it names an existing file or is a valid mask. True
    // when it was added.
    bool AddFileException(const QString& Text);
    static bool DeleteException(TExceptionList& List, int Index);
    // Wildcards "*" and "?" and sets in brackets; a set that is not closed makes it invalid.
    static bool IsValidFileMask(const QString& Mask);

    // The bytes of a list file and back.
    static QByteArray EncodeList(const TExceptionList& List);
    static TExceptionList DecodeList(const QByteArray& Bytes);

  private:
    QString zoneFile_, ignoreFile_, ignoreApp_;
    QList<TZoneEntry> zones_;
    TExceptionList files_, apps_;
};

}  // namespace vx::app
