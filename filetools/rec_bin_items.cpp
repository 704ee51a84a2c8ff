// The Windows item kinds of the recycle-bin reader: "$I" files and the records of old index files.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <cstring>

#include "base/code_pages.h"
#include "base/string_list.h"
#include "filetools/rec_bin.h"
#include "filetools/rec_bin_internal.h"
#include "platform/descriptor_walk.h"
#include "platform/files.h"

namespace vx::filetools {

using namespace rbdetail;

namespace {

constexpr int kAnsiRecordSize = 280;
constexpr int kWideRecordSize = 800;
constexpr int kRecordPathBytes = 258;  // of the 260 the record holds, as the reader always did
constexpr int kVistaV1Size = 544;
constexpr int kVistaV2MaxSize = 552;
constexpr int kVistaPathUnits = 260;
// Index files are small; anything far larger is not one, and is not read into memory whole.
constexpr int64_t kMaxIndexFileSize = 64LL << 20;

QByteArray bytesUpToZero(const QByteArray& data, int offset, int maxBytes) {
    QByteArray out;
    for (int i = 0; i < maxBytes && offset + i < data.size() && data[offset + i] != 0; ++i)
        out.append(data[offset + i]);
    return out;
}

// Fields both old-index record layouts share.
void readRecordCommon(TRbRecycleBinItem& item, const QByteArray& record) {
    item.ID = QString::number(static_cast<int32_t>(readUInt32(record, 260)));
    item.SourceDrive = static_cast<char>('A' + static_cast<uint8_t>(record[264]));
    item.DeletionTime = fileTimeToDateTime(readInt64(record, 268));
    item.OriginalSize = readUInt32(record, 276);
}

// "D" + drive letter + record number + extension, beside the index file.
QString infoDataFile(const TRbRecycleBinItem& item, char letter, const QString& source) {
    if (item.RemovedEntry) return {};
    return joinPath(folderOf(item.IndexFile),
                    QLatin1Char('D') + QChar::fromLatin1(letter) + item.ID + windowsExtension(source));
}

bool removeInfoData(const TRbRecycleBinItem& item) {
    const QString data = item.PhysicalFile();
    return !data.isEmpty() && removeEntry(data);
}

}  // namespace

TRbStream TRbStream::FromFile(const QString& path) {
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(QFile::encodeName(path).toStdString(), O_RDONLY));
    if (!fd.ok())
        throw vx::base::EFOpenError(QStringLiteral("Die Datei \"%1\" lässt sich nicht öffnen. %2")
                                        .arg(path, QString::fromStdString(vx::platform::errorText(errno)))
                                        .toStdString());
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError(QStringLiteral("Lesefehler im Papierkorbeintrag"));
        if (n == 0) break;
        data.append(buffer, static_cast<int>(n));
        if (data.size() > kMaxIndexFileSize)
            throw EReadError(QStringLiteral("Lesefehler im Papierkorbeintrag"));
    }
    return TRbStream(std::move(data), path);
}

QByteArray TRbStream::ReadBuffer(int64_t count) {
    if (count < 0 || pos_ < 0 || pos_ + count > data_.size())
        throw EReadError(QStringLiteral("Lesefehler im Papierkorbeintrag"));
    QByteArray out = data_.mid(pos_, count);
    pos_ += count;
    return out;
}

QByteArray TRbStream::ReadPadded(int64_t count, int64_t available) {
    const int64_t take = std::max<int64_t>(0, std::min({count, available, Size() - pos_}));
    QByteArray out = data_.mid(pos_, take);
    pos_ += take;
    out.append(QByteArray(count - take, '\0'));
    return out;
}

bool TRbRecycleBinItem::RecoverFile() { throw ERbException(QStringLiteral("Abstract Error")); }
bool TRbRecycleBinItem::OpenFile() { throw ERbException(QStringLiteral("Abstract Error")); }

// ---- "$I" files --------------------------------------------------------------------------------

TRbVistaItem::TRbVistaItem(TRbStream& Stream, const QString& AIndexFile, const QString& AID) {
    ReadFromStream(Stream);
    IndexFile = AIndexFile;
    ID = AID;
}

void TRbVistaItem::ReadFromStream(TRbStream& Stream) {
    const int64_t start = Stream.Position();
    const int64_t version = readInt64(Stream.ReadPadded(8, 8), 0);
    Stream.Seek(start);
    const bool v2 = version == 2;
    const int size = v2 ? kVistaV2MaxSize : kVistaV1Size;
    const QByteArray data = Stream.ReadPadded(size, Stream.Size() - start);
    SourceUnicode = readUtf16Z(data, v2 ? 28 : 24, kVistaPathUnits);
    SourceAnsi = vx::base::toAnsi(SourceUnicode);
    ID.clear();
    SourceDrive = SourceUnicode.isEmpty() ? 0 : static_cast<char>(SourceUnicode[0].unicode() & 0xFF);
    DeletionTime = fileTimeToDateTime(readInt64(data, 16));
    OriginalSize = readInt64(data, 8);
}

QString TRbVistaItem::GetPhysicalFile() const {
    // Only the file's own name changes: a folder on the way may hold "$I" as well.
    const QString name = fileNameOf(IndexFile);
    const int at = name.indexOf(QLatin1String("$I"), 0, Qt::CaseInsensitive);
    if (at < 0) return IndexFile;
    return joinPath(folderOf(IndexFile), name.left(at) + QLatin1String("$R") + name.mid(at + 2));
}

bool TRbVistaItem::DeleteFile() {
    const QString data = GetPhysicalFile();
    const bool removed = removeEntry(data);
    // The index goes only with its data: an index removed while the data stays would leave the
    // data in the bin where no reader finds it any more.
    if (isGone(data)) removeEntry(IndexFile);
    return removed;
}

// ---- old index records -------------------------------------------------------------------------

TRbInfoAItem::TRbInfoAItem(TRbStream& Stream, const QString& AIndexFile) {
    ReadFromStream(Stream);
    IndexFile = AIndexFile;
}

void TRbInfoAItem::ReadFromStream(TRbStream& Stream) {
    QByteArray record = Stream.ReadBuffer(kAnsiRecordSize);
    readRecordCommon(*this, record);
    RemovedEntry = record[0] == 0;
    if (RemovedEntry) record[0] = SourceDrive;
    SourceAnsi = bytesUpToZero(record, 0, kRecordPathBytes);
    SourceUnicode = vx::base::fromAnsi(SourceAnsi);
}

QString TRbInfoAItem::GetPhysicalFile() const {
    return infoDataFile(*this, SourceAnsi.isEmpty() ? SourceDrive : SourceAnsi[0],
                        vx::base::fromAnsi(SourceAnsi));
}

bool TRbInfoAItem::DeleteFile() { return removeInfoData(*this); }

TRbInfoWItem::TRbInfoWItem(TRbStream& Stream, const QString& AIndexFile) {
    ReadFromStream(Stream);
    IndexFile = AIndexFile;
}

void TRbInfoWItem::ReadFromStream(TRbStream& Stream) {
    QByteArray record = Stream.ReadBuffer(kWideRecordSize);
    readRecordCommon(*this, record);
    RemovedEntry = record[0] == 0;
    if (RemovedEntry) record[0] = record[kAnsiRecordSize];
    SourceAnsi = bytesUpToZero(record, 0, kRecordPathBytes);
    SourceUnicode = readUtf16Z(record, kAnsiRecordSize, kRecordPathBytes);
}

QString TRbInfoWItem::GetPhysicalFile() const {
    return infoDataFile(*this, SourceDrive, SourceUnicode);
}

bool TRbInfoWItem::DeleteFile() { return removeInfoData(*this); }

}  // namespace vx::filetools
