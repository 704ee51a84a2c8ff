#pragma once
// UTF-8 (the native form of paths and names here) to and from UTF-16 (the form of strings at the
// library interface and of registry string values). Invalid input becomes U+FFFD, never a crash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// Whether every surrogate stands in a pair: a lone one has no UTF-8 form, and replaced by U+FFFD
// a path would name some other file.
bool isWellFormedUtf16(std::u16string_view text);

// A zero-terminated UTF-16 string from a C interface; null becomes empty.
std::u16string fromCString16(const char16_t* text);

// UTF-16LE bytes (as stored in string values) to and from UTF-16; an odd trailing byte is dropped.
std::vector<uint8_t> utf16ToLeBytes(std::u16string_view text, bool withTerminator);
std::u16string leBytesToUtf16(const uint8_t* data, size_t size);

}  // namespace vx::platform
