#include "zones/zone_mask.h"

#include <cstddef>
#include <cstdint>

namespace vx::zones {
namespace {

char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The character at s[i] and its length in bytes; a stray byte counts as one character of itself.
char32_t next(std::string_view s, size_t i, size_t& len) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0) || i + extra >= s.size() + (extra ? 0 : 1)) {
        len = 1;
        return lead;
    }
    char32_t cp = extra ? (lead & (0x3F >> extra)) : lead;
    for (size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            len = 1;
            return lead;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    len = extra + 1;
    return cp;
}

// Matches the set starting at mask[i] ('[') against c. `end` receives the index after the set;
// a "[" without a closing "]" is a plain character (end = i + 1, result: c == '[').
bool matchSet(std::string_view mask, size_t i, char32_t c, size_t& end) {
    size_t j = i + 1;
    bool negate = false;
    if (j < mask.size() && mask[j] == '!') {
        negate = true;
        ++j;
    }
    bool hit = false;
    bool first = true;
    while (j < mask.size() && (mask[j] != ']' || first)) {
        first = false;
        size_t len;
        char32_t lo = fold(next(mask, j, len));
        j += len;
        char32_t hi = lo;
        if (j + 1 < mask.size() && mask[j] == '-' && mask[j + 1] != ']') {
            hi = fold(next(mask, j + 1, len));
            j += 1 + len;
        }
        if (c >= lo && c <= hi) hit = true;
    }
    if (j >= mask.size()) {
        end = i + 1;
        return c == '[';
    }
    end = j + 1;
    return hit != negate;
}

}  // namespace

bool maskMatches(std::string_view mask, std::string_view text) {
    size_t m = 0, t = 0;
    size_t starM = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        size_t tlen;
        const char32_t c = fold(next(text, t, tlen));
        if (m < mask.size()) {
            const char mc = mask[m];
            if (mc == '*') {
                starM = ++m;
                starT = t;
                continue;
            }
            if (mc == '?') {
                ++m;
                t += tlen;
                continue;
            }
            if (mc == '[') {
                size_t end;
                if (matchSet(mask, m, c, end)) {
                    m = end;
                    t += tlen;
                    continue;
                }
            } else {
                size_t mlen;
                if (fold(next(mask, m, mlen)) == c) {
                    m += mlen;
                    t += tlen;
                    continue;
                }
            }
        }
        if (starM == std::string_view::npos) return false;
        // Let the last "*" take one more character and try again from there.
        size_t skip;
        next(text, starT, skip);
        starT += skip;
        t = starT;
        m = starM;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool anyMaskMatches(std::string_view masks, std::string_view text) {
    size_t start = 0;
    while (start <= masks.size()) {
        size_t bar = masks.find('|', start);
        if (bar == std::string_view::npos) bar = masks.size();
        const std::string_view one = masks.substr(start, bar - start);
        if (!one.empty() && maskMatches(one, text)) return true;
        start = bar + 1;
    }
    return false;
}

}  // namespace vx::zones
