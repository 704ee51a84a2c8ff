#pragma once
// A shell link file as Windows writes it, with a local target path or a network share (the
// link-info part only), for the shortcut tests and the shortcut bench.
#include <QByteArray>

#include <cstdint>

namespace regscantest {

inline void putLE(QByteArray& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// Local: "C:\dir\file.exe"; Network: "\\srv\share" (then Local is the path below the share).
inline QByteArray shellLink(const QByteArray& Local, const QByteArray& Network = {}) {
    QByteArray b;
    putLE(b, 0x4C, 4);
    b.append(QByteArray::fromHex("0114020000000000c000000000000046"));
    putLE(b, 0x02, 4);               // a link-info part follows
    putLE(b, 0x20, 4);               // file attributes
    b.append(QByteArray(24, '\0'));  // three file times
    putLE(b, 0, 4);                  // size
    putLE(b, 0, 4);                  // icon index
    putLE(b, 1, 4);                  // show command
    b.append(QByteArray(12, '\0'));  // hot key and reserved
    const uint32_t header = 0x1C;
    QByteArray tail;
    uint32_t volumeOffset = 0, localOffset = 0, networkOffset = 0;
    if (Network.isEmpty()) {
        volumeOffset = header;
        putLE(tail, 0x11, 4);
        putLE(tail, 3, 4);
        putLE(tail, 0x1234ABCD, 4);
        putLE(tail, 0x10, 4);
        tail.append('\0');
        localOffset = header + uint32_t(tail.size());
        tail.append(Local).append('\0');
    } else {
        networkOffset = header;
        putLE(tail, 0x14 + uint32_t(Network.size()) + 1, 4);
        putLE(tail, 0, 4);
        putLE(tail, 0x14, 4);
        putLE(tail, 0, 4);
        putLE(tail, 0x20000, 4);
        tail.append(Network).append('\0');
    }
    const uint32_t suffixOffset = header + uint32_t(tail.size());
    tail.append(Network.isEmpty() ? QByteArray() : Local).append('\0');
    putLE(b, header + uint32_t(tail.size()), 4);
    putLE(b, header, 4);
    putLE(b, Network.isEmpty() ? 1 : 2, 4);
    putLE(b, volumeOffset, 4);
    putLE(b, localOffset, 4);
    putLE(b, networkOffset, 4);
    putLE(b, suffixOffset, 4);
    b.append(tail);
    return b;
}

}  // namespace regscantest
