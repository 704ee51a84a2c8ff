#include "base/code_pages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vx::base {
namespace {

// Windows-1252, bytes 0x80..0x9F; 0xA0..0xFF equal Latin-1.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code page 850, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kOemHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

char16_t decodeByte(CodePage page, unsigned char b) {
    if (b < 0x80) return b;
    if (page == CodePage::Oem850) return kOemHigh[b - 0x80];
    return b < 0xA0 ? kAnsiHigh[b - 0x80] : char16_t(b);
}

// Character -> byte for the upper half, sorted by character for a binary search.
using ReverseTable = std::array<std::pair<char16_t, unsigned char>, 128>;

ReverseTable buildReverse(CodePage page) {
    ReverseTable table{};
    for (int b = 0x80; b <= 0xFF; ++b)
        table[b - 0x80] = {decodeByte(page, static_cast<unsigned char>(b)),
                           static_cast<unsigned char>(b)};
    std::sort(table.begin(), table.end());
    return table;
}

const ReverseTable& reverseTable(CodePage page) {
    static const ReverseTable ansi = buildReverse(CodePage::Ansi1252);
    static const ReverseTable oem = buildReverse(CodePage::Oem850);
    return page == CodePage::Oem850 ? oem : ansi;
}

// The byte for one UTF-16 unit, or -1.
int encodeUnit(CodePage page, char16_t c) {
    if (c < 0x80) return c;
    const ReverseTable& table = reverseTable(page);
    auto it = std::lower_bound(table.begin(), table.end(), c,
                               [](const auto& entry, char16_t value) { return entry.first < value; });
    if (it != table.end() && it->first == c) return it->second;
    return -1;
}

}  // namespace

QString decodeCodePage(CodePage page, QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(decodeByte(page, static_cast<unsigned char>(bytes[i])));
    return text;
}

QByteArray encodeCodePage(CodePage page, QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;  // one character outside the page: one '?'
            bytes.append('?');
            continue;
        }
        const int b = encodeUnit(page, c);
        bytes.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return bytes;
}

bool canEncodeCodePage(CodePage page, QStringView text) {
    for (QChar c : text)
        if (encodeUnit(page, c.unicode()) < 0) return false;
    return true;
}

}  // namespace vx::base
