#pragma once
// The hidden-data page without widgets: which volumes carry named streams, which files a scan
// examines (phase 1), which streams it lists (phase 2), and how a stream is wiped. The ignore
// rule is the duplicate finder's (IsIgnoredPath, IsIgnoredFile).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "filetools/scan_masks.h"

namespace vx::filetools {

// File systems whose files carry named streams here (extended attributes, or NTFS streams through
// ntfs-3g or ntfs3). FsType is the mount's type, FsName the file system within a FUSE mount.
bool FileSystemHasStreams(const QString& FsType, const QString& FsName = QString());
// The folder lies on such a volume (and exists).
bool FolderOffersStreams(const QString& Folder);

struct StreamFilter {
    TMultiMasks Masks;
    QStringList IgnorePaths, IgnoreFiles, IgnoreNames;
};
// Phase 1: the file's name matches a mask, no ignore list hides it, it is in no trash folder.
bool StreamFileExamined(const StreamFilter& Filter, const QString& FullPath);

struct StreamRow {
    QString File;
    QString Stream;  // with its leading ":"
    QString Type;
    int64_t Size = 0;
    bool Program = false;  // starts like a program: the red "Streamname" cell
};
// The type of the first bytes: text and program flag (the window's GuessContentType).
using TContentTyper = std::function<QString(const QByteArray& Header, bool& Program)>;
// Phase 2 for one file: its streams but those named with "ignore" (any case), those on the name
// list and the empty ones. A file that cannot be examined gives no rows.
std::vector<StreamRow> ListStreamRows(const StreamFilter& Filter, const QString& FullPath,
                                      const TContentTyper& Typer);

// The stream's size now; -1 when it is not there (or the file cannot be examined).
int64_t CurrentStreamSize(const QString& File, const QString& Stream);
// Wipes "file:stream" with its size at this moment (one pass, overwriting). True only when the
// stream is gone afterwards.
bool WipeStream(const QString& File, const QString& Stream,
                const std::function<bool(int64_t Done, int64_t Total)>& Progress = {});

// ---- the stream viewer's formatters ----
enum class StreamViewMode { Text = 0, Binary = 1, Hex = 2, Unicode = 3, UnicodeHex = 4 };
struct StreamViewOptions {
    bool Oem = false;       // code page 850 in place of the ANSI code page (not in the Unicode modes)
    bool NonPrint = false;  // control bytes shown as "·" rather than blanks
    int BinaryWidth = 65;   // characters per line in the binary mode
};
QString FormatStreamView(const QByteArray& Data, StreamViewMode Mode, const StreamViewOptions& Options);

}  // namespace vx::filetools
