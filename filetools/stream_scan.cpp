#include "filetools/stream_scan.h"

#include <QFileInfo>

#include "base/code_pages.h"
#include "base/file_deletion.h"
#include "filetools/alternate_data_stream.h"
#include "filetools/duplicate_collect.h"
#include "filetools/duplicate_commands.h"
#include "platform/volumes.h"

namespace vx::filetools {

bool FileSystemHasStreams(const QString& FsType, const QString& FsName) {
    static const QStringList withStreams{"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs",
                                         "ntfs", "ntfs3"};
    const QString type = FsType.toLower();
    if (withStreams.contains(type)) return true;
    // ntfs-3g mounts as FUSE; the file system inside decides.
    if (type == QLatin1String("fuseblk") || type == QLatin1String("fuse") ||
        type == QLatin1String("fuse.ntfs-3g"))
        return FsName.toLower() == QLatin1String("ntfs") || type == QLatin1String("fuse.ntfs-3g");
    return false;
}

bool FolderOffersStreams(const QString& Folder) {
    if (!QFileInfo(Folder).isDir()) return false;
    vx::platform::Volume volume;
    if (!vx::platform::volumeFactsOfPath(Folder.toStdString(), volume)) return false;
    return FileSystemHasStreams(QString::fromStdString(volume.fsType),
                                QString::fromStdString(volume.fsName));
}

bool StreamFileExamined(const StreamFilter& Filter, const QString& FullPath) {
    const QString name = FullPath.section(QLatin1Char('/'), -1);
    if (!MatchesMasks(Filter.Masks, name)) return false;
    if (IsIgnoredPath(FullPath, Filter.IgnorePaths)) return false;
    if (FullPath.contains(QLatin1String("$recycle.bin"), Qt::CaseInsensitive) ||
        FullPath.contains(QLatin1String("/.Trash"), Qt::CaseSensitive) ||
        FullPath.contains(QLatin1String("/.local/share/Trash/"), Qt::CaseSensitive))
        return false;
    return !IsIgnoredFile(Filter.IgnoreFiles, FullPath);
}

std::vector<StreamRow> ListStreamRows(const StreamFilter& Filter, const QString& FullPath,
                                      const TContentTyper& Typer) {
    std::vector<StreamRow> rows;
    TADSObjectArray streams;
    try {
        streams = TMpuADS(FullPath).DataStreamNames();
    } catch (const std::exception&) {
        return rows;  // a file that cannot be examined yields nothing
    }
    for (const TADSObject& s : streams) {
        if (s.StreamName.contains(QLatin1String("ignore"), Qt::CaseInsensitive)) continue;
        if (Filter.IgnoreNames.contains(s.StreamName, Qt::CaseSensitive)) continue;
        if (s.StreamSize <= 0) continue;
        StreamRow row{FullPath, s.StreamName, QString(), s.StreamSize, false};
        const QByteArray head(reinterpret_cast<const char*>(s.StreamContents.data()),
                              qsizetype(qMin<int64_t>(s.StreamSize, 12)));
        if (Typer) row.Type = Typer(head, row.Program);
        rows.push_back(std::move(row));
    }
    return rows;
}

int64_t CurrentStreamSize(const QString& File, const QString& Stream) {
    try {
        for (const TADSObject& s : TMpuADS(File).DataStreamNames())
            if (s.StreamName == Stream) return s.StreamSize;
    } catch (const std::exception&) {
    }
    return -1;
}

bool WipeStream(const QString& File, const QString& Stream,
                const std::function<bool(int64_t, int64_t)>& Progress) {
    const int64_t size = CurrentStreamSize(File, Stream);
    if (size < 0) return true;  // already gone
    vx::base::WipeFileOfSize(File + Stream, size, 1, true, Progress);
    return CurrentStreamSize(File, Stream) < 0;
}

namespace {

QString charsOf(const QByteArray& Data, const StreamViewOptions& Options) {
    QString text = Options.Oem ? vx::base::fromOem(Data) : vx::base::fromAnsi(Data);
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = Options.NonPrint ? QChar(0x00B7) : QLatin1Char(' ');
    return text;
}

QString printable(QChar c, bool NonPrint) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return NonPrint ? QString(QChar(0x00B7)) : QStringLiteral(".");
    return QString(c);
}

}  // namespace

QString FormatStreamView(const QByteArray& Data, StreamViewMode Mode, const StreamViewOptions& Options) {
    switch (Mode) {
        case StreamViewMode::Text:
            return charsOf(Data, Options);
        case StreamViewMode::Binary: {
            QString text = charsOf(Data, Options);
            text.replace(QLatin1Char('\n'), Options.NonPrint ? QChar(0x00B7) : QLatin1Char(' '));
            QStringList lines;
            const int width = qMax(1, Options.BinaryWidth);
            for (qsizetype i = 0; i < text.size(); i += width) lines << text.mid(i, width);
            return lines.join(QLatin1Char('\n'));
        }
        case StreamViewMode::Hex: {
            QStringList lines;
            for (qsizetype off = 0; off < Data.size(); off += 16) {
                const QByteArray chunk = Data.mid(off, 16);
                QString line = QStringLiteral("%1: ").arg(off, 8, 16, QLatin1Char('0')).toUpper();
                for (int i = 0; i < 16; ++i)
                    line += i < chunk.size()
                                ? QStringLiteral("%1 ").arg(uint8_t(chunk[i]), 2, 16, QLatin1Char('0')).toUpper()
                                : QStringLiteral("   ");
                const QString chars = Options.Oem ? vx::base::fromOem(chunk) : vx::base::fromAnsi(chunk);
                line += QLatin1Char(' ');
                for (QChar c : chars) line += printable(c, Options.NonPrint);
                lines << line;
            }
            return lines.join(QLatin1Char('\n'));
        }
        case StreamViewMode::Unicode:
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(Data.constData()), Data.size() / 2);
        case StreamViewMode::UnicodeHex: {
            QStringList lines;
            for (qsizetype off = 0; off + 1 < Data.size(); off += 16) {
                QString line = QStringLiteral("%1: ").arg(off, 8, 16, QLatin1Char('0')).toUpper();
                QString chars;
                for (qsizetype i = off; i + 1 < Data.size() && i < off + 16; i += 2) {
                    const char16_t u = char16_t(uint8_t(Data[i]) | (uint8_t(Data[i + 1]) << 8));
                    line += QStringLiteral("%1 ").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
                    chars += printable(QChar(u), Options.NonPrint);
                }
                lines << line.leftJustified(10 + 8 * 5, QLatin1Char(' ')) + QLatin1Char(' ') + chars;
            }
            return lines.join(QLatin1Char('\n'));
        }
    }
    return QString();
}

}  // namespace vx::filetools
