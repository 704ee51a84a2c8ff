#pragma once
// Helpers of the deleted-name tests.
#include <string>

#include "platform/unicode.h"

namespace vxtest {

// The UTF-16LE bytes of a text, as FAT long names and NTFS file names store it.
inline std::string utf16le(const std::string& text) {
    std::string out;
    for (char16_t c : vx::platform::utf8ToUtf16(text)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

}  // namespace vxtest
