#include "zones/zone_query_record.h"

namespace vx::zones {
namespace {

// Decodes one UTF-8 sequence at text[i]; the code point, or -1 for an invalid sequence (overlong
// forms, surrogates and values past U+10FFFF included). `used` is the bytes consumed.
int32_t decodeUtf8(const unsigned char* text, size_t length, size_t i, size_t& used) {
    const unsigned char lead = text[i];
    used = 1;
    if (lead < 0x80) return lead;
    size_t extra;
    int32_t cp;
    int32_t min;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (i + extra >= length) return -1;
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char c = text[i + k];
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    used = extra + 1;
    return cp;
}

}  // namespace

bool putZoneText(char16_t (&field)[kZoneTextUnits], const char* utf8, size_t length, bool strict) {
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    size_t out = 0;
    for (size_t i = 0; i < length;) {
        size_t used = 1;
        int32_t cp = decodeUtf8(text, length, i, used);
        if (cp == 0) cp = -1;  // a zero would end the text early
        if (cp < 0) {
            if (strict) {
                field[0] = 0;
                return false;
            }
            cp = 0xFFFD;
        }
        const size_t units = cp >= 0x10000 ? 2 : 1;
        if (out + units > kZoneTextMax) {
            field[out] = 0;
            if (strict) field[0] = 0;
            return !strict;
        }
        if (units == 2) {
            const int32_t v = cp - 0x10000;
            field[out++] = static_cast<char16_t>(0xD800 + (v >> 10));
            field[out++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            field[out++] = static_cast<char16_t>(cp);
        }
        i += used;
    }
    field[out] = 0;
    return true;
}

size_t zoneTextLength(const char16_t (&field)[kZoneTextUnits]) {
    size_t n = 0;
    while (n < kZoneTextUnits && field[n] != 0) ++n;
    return n;
}

}  // namespace vx::zones
