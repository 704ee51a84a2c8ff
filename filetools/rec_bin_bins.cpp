// One recycle bin: listing its items, finding one item, checking its old index files.
#include <QFile>

#include <stdexcept>

#include "base/string_list.h"
#include "filetools/rec_bin.h"
#include "filetools/rec_bin_internal.h"
#include "platform/volumes.h"

namespace vx::filetools {

using namespace rbdetail;

namespace {

constexpr int kHeaderSize = 20;
constexpr int kAnsiRecordSize = 280;
constexpr int kWideRecordSize = 800;
constexpr int kVistaV1Size = 544;
const QString kTrashInfoSuffix = QStringLiteral(".trashinfo");

[[noreturn]] void fileNotFound(const QString& path) {
    throw ERbException(QStringLiteral("Datei nicht gefunden: %1").arg(path));
}

bool startsWithI(const QString& name) { return name.startsWith(QLatin1String("$I"), Qt::CaseInsensitive); }

// A "$I" file given as an index: 544 bytes, or version 2 in its first 8 bytes.
bool isSingleVistaFile(TRbStream& stream) {
    if (stream.Size() == kVistaV1Size) return true;
    const QByteArray head = stream.ReadPadded(8, 8);
    stream.Seek(0);
    return readInt64(head, 0) == 2;
}

uint32_t headerRecordSize(TRbStream& stream) {
    return readUInt32(stream.ReadBuffer(kHeaderSize), 12);
}

std::unique_ptr<TRbRecycleBinItem> readRecord(TRbStream& stream, uint32_t recordSize,
                                              const QString& path) {
    if (recordSize == kWideRecordSize) return std::make_unique<TRbInfoWItem>(stream, path);
    return std::make_unique<TRbInfoAItem>(stream, path);
}

[[noreturn]] void unexpectedRecordSize(const QString& path) {
    throw ERbException(QStringLiteral("Unexpected record size: %1").arg(path));
}

}  // namespace

TRbRecycleBin::TRbRecycleBin(const QString& AFileOrDirectory, const QString& ASID)
    : fileOrDirectory_(AFileOrDirectory), sid_(ASID) {}

bool TRbRecycleBin::IsTrash() const {
    return isFolder(fileOrDirectory_) && isFolder(joinPath(fileOrDirectory_, QStringLiteral("info")));
}

QString TRbRecycleBin::TrashTopDir() const {
    QString folder = fileOrDirectory_;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const QString parent = folderOf(folder);
    if (fileNameOf(folder).startsWith(QLatin1String(".Trash-"))) return parent;
    if (fileNameOf(parent) == QLatin1String(".Trash")) return folderOf(parent);
    QString root = QFile::decodeName(vx::platform::driveRootOf(QFile::encodeName(folder).toStdString()).c_str());
    if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root.isEmpty() ? QStringLiteral("/") : root;
}

void TRbRecycleBin::ReadIndexFile(const QString& path, TRbItemList& List) {
    TRbStream stream = TRbStream::FromFile(path);
    if (isSingleVistaFile(stream)) {
        const QString name = fileNameOf(path);
        List.push_back(std::make_unique<TRbVistaItem>(stream, path, startsWithI(name) ? name.mid(2) : QString()));
        return;
    }
    const uint32_t recordSize = headerRecordSize(stream);
    if (TolerantReading) {
        // Records of both sizes may follow each other: an 800-byte record shows itself by the ":"
        // after the drive letter of its UTF-16 path.
        while (stream.Position() < stream.Size()) {
            const int64_t left = stream.Size() - stream.Position();
            bool wide = false;
            if (left >= kWideRecordSize) {
                const int64_t start = stream.Position();
                const QByteArray record = stream.ReadBuffer(kWideRecordSize);
                stream.Seek(start);
                wide = record[kAnsiRecordSize + 2] == ':' && record[kAnsiRecordSize + 3] == 0;
            }
            List.push_back(readRecord(stream, wide ? kWideRecordSize : kAnsiRecordSize, path));
        }
        return;
    }
    if (recordSize != kAnsiRecordSize && recordSize != kWideRecordSize) unexpectedRecordSize(path);
    while (stream.Position() < stream.Size()) List.push_back(readRecord(stream, recordSize, path));
}

void TRbRecycleBin::ListItems(TRbItemList& List) {
    const QString& bin = fileOrDirectory_;
    if (isFolder(bin)) {
        if (IsTrash()) {
            const QString info = joinPath(bin, QStringLiteral("info"));
            const QString top = TrashTopDir();
            for (const QString& name : folderEntries(info)) {
                const QString path = joinPath(info, name);
                if (!name.endsWith(kTrashInfoSuffix) || !isFile(path)) continue;
                TRbStream stream = TRbStream::FromFile(path);
                auto item = std::make_unique<TRbTrashItem>(stream, path, top);
                if (item->Valid()) List.push_back(std::move(item));
                processPendingMessages();
            }
            return;
        }
        for (const QString& name : folderEntries(bin)) {
            const QString path = joinPath(bin, name);
            if (!startsWithI(name) || !isFile(path)) continue;
            TRbStream stream = TRbStream::FromFile(path);
            List.push_back(std::make_unique<TRbVistaItem>(stream, path, name.mid(2)));
            processPendingMessages();
        }
        for (const char* index : {"INFO2", "INFO"}) {
            const QString path = childNamed(bin, QLatin1String(index));
            if (isFile(path)) ReadIndexFile(path, List);
        }
        return;
    }
    if (isFile(bin)) {
        ReadIndexFile(bin, List);
        return;
    }
    fileNotFound(bin);
}

std::unique_ptr<TRbRecycleBinItem> TRbRecycleBin::FindInIndexFile(const QString& path,
                                                                  const QString& id) {
    TRbStream stream = TRbStream::FromFile(path);
    if (isSingleVistaFile(stream)) {
        const QString name = fileNameOf(path);
        if (name.compare(QLatin1String("$I") + id, Qt::CaseInsensitive) != 0) return nullptr;
        return std::make_unique<TRbVistaItem>(stream, path, name.mid(2));
    }
    const uint32_t recordSize = headerRecordSize(stream);
    if (recordSize != kAnsiRecordSize && recordSize != kWideRecordSize) unexpectedRecordSize(path);
    while (stream.Position() < stream.Size()) {
        auto item = readRecord(stream, recordSize, path);
        if (item->ID == id) return item;
    }
    return nullptr;
}

std::unique_ptr<TRbRecycleBinItem> TRbRecycleBin::GetItem(const QString& id) {
    const QString& bin = fileOrDirectory_;
    if (isFolder(bin)) {
        if (IsTrash()) {
            const QString path = joinPath(joinPath(bin, QStringLiteral("info")), id + kTrashInfoSuffix);
            if (id.isEmpty() || id.contains(QLatin1Char('/')) || !isFile(path)) return nullptr;
            TRbStream stream = TRbStream::FromFile(path);
            auto item = std::make_unique<TRbTrashItem>(stream, path, TrashTopDir());
            return item->Valid() ? std::move(item) : nullptr;
        }
        const QString vista = id.contains(QLatin1Char('/')) ? QString() : childNamed(bin, QLatin1String("$I") + id);
        if (isFile(vista)) {
            TRbStream stream = TRbStream::FromFile(vista);
            return std::make_unique<TRbVistaItem>(stream, vista, id);
        }
        for (const char* index : {"INFO2", "INFO"}) {
            const QString path = childNamed(bin, QLatin1String(index));
            if (!isFile(path)) continue;
            if (auto item = FindInIndexFile(path, id)) return item;
        }
        return nullptr;
    }
    if (isFile(bin)) return FindInIndexFile(bin, id);
    fileNotFound(bin);
}

bool TRbRecycleBin::CheckIndexFile(const QString& path, vx::base::TStringList& slErrors) {
    TRbStream stream = TRbStream::FromFile(path);
    const uint32_t recordSize = headerRecordSize(stream);
    if (recordSize != kAnsiRecordSize && recordSize != kWideRecordSize) {
        slErrors.Add(QStringLiteral("%1: record size unexpected").arg(path));
        return false;
    }
    if ((stream.Size() - kHeaderSize) % recordSize != 0) {
        slErrors.Add(QStringLiteral("%1: falsche Dateigröße").arg(path));
        return false;
    }
    return true;
}

bool TRbRecycleBin::CheckIndexes(vx::base::TStringList& slErrors) {
    const QString& bin = fileOrDirectory_;
    bool result = true;
    if (isFolder(bin)) {
        // "$I" files and Trash records are only opened: a file that cannot be read shows here.
        const bool trash = IsTrash();
        const QString folder = trash ? joinPath(bin, QStringLiteral("info")) : bin;
        for (const QString& name : folderEntries(folder)) {
            const QString path = joinPath(folder, name);
            const bool index = trash ? name.endsWith(kTrashInfoSuffix) : startsWithI(name);
            if (!index || !isFile(path)) continue;
            TRbStream::FromFile(path);
            processPendingMessages();
        }
        if (trash) return true;
        for (const char* index : {"INFO2", "INFO"}) {
            const QString path = childNamed(bin, QLatin1String(index));
            if (isFile(path) && !CheckIndexFile(path, slErrors)) result = false;
        }
        return result;
    }
    if (isFile(bin)) {
        const QString name = fileNameOf(bin);
        if (startsWithI(name)) {
            TRbStream::FromFile(bin);
            return true;
        }
        if (name.compare(QLatin1String("INFO2"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("INFO"), Qt::CaseInsensitive) != 0)
            throw std::logic_error("Assertion failed: not an index file: " + bin.toStdString());
        return CheckIndexFile(bin, slErrors);
    }
    fileNotFound(bin);
}

}  // namespace vx::filetools
