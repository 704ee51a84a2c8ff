#pragma once
// Byte images of the Windows recycle-bin files, built the way Windows lays them out, and small
// file helpers for the recycle-bin tests.
#include <sys/stat.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

namespace rbtest {

inline void putInt(QByteArray& data, int offset, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void putUtf16(QByteArray& data, int offset, const QString& text) {
    for (int i = 0; i < text.size(); ++i) putInt(data, offset + 2 * i, text[i].unicode(), 2);
}

// FILETIME of a local wall-clock moment.
inline int64_t fileTimeOf(int y, int mo, int d, int h, int mi, int s) {
    const QDateTime local(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    return (local.toSecsSinceEpoch() + 11644473600LL) * 10000000LL;
}

// "$I" version 1: always 544 bytes.
inline QByteArray vistaV1(const QString& path, int64_t size, int64_t fileTime) {
    QByteArray data(544, '\0');
    putInt(data, 0, 1, 8);
    putInt(data, 8, static_cast<uint64_t>(size), 8);
    putInt(data, 16, static_cast<uint64_t>(fileTime), 8);
    putUtf16(data, 24, path);
    return data;
}

// "$I" version 2: as long as its path (with the terminator) needs.
inline QByteArray vistaV2(const QString& path, int64_t size, int64_t fileTime) {
    QByteArray data(28 + 2 * (path.size() + 1), '\0');
    putInt(data, 0, 2, 8);
    putInt(data, 8, static_cast<uint64_t>(size), 8);
    putInt(data, 16, static_cast<uint64_t>(fileTime), 8);
    putInt(data, 24, path.size() + 1, 4);
    putUtf16(data, 28, path);
    return data;
}

inline QByteArray infoHeader(uint32_t recordSize) {
    QByteArray data(20, '\0');
    putInt(data, 12, recordSize, 4);
    return data;
}

// An old-index record; `wide` adds the UTF-16 path (800 bytes). `removed` zeroes the first ANSI
// byte, as Windows does when the item is emptied or restored.
inline QByteArray infoRecord(const QString& path, int32_t number, int64_t fileTime, uint32_t size,
                             bool wide, bool removed = false) {
    QByteArray data(wide ? 800 : 280, '\0');
    const QByteArray ansi = path.toLatin1();
    for (int i = 0; i < ansi.size() && i < 259; ++i) data[i] = ansi[i];
    if (removed) data[0] = 0;
    putInt(data, 260, static_cast<uint32_t>(number), 4);
    putInt(data, 264, static_cast<uint32_t>(path.isEmpty() ? 0 : path[0].toUpper().unicode() - 'A'), 4);
    putInt(data, 268, static_cast<uint64_t>(fileTime), 8);
    putInt(data, 276, size, 4);
    if (wide) putUtf16(data, 280, path);
    return data;
}

inline std::string writeBytes(const std::string& path, const QByteArray& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.constData(), data.size());
    return path;
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

inline QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace rbtest
