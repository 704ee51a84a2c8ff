#pragma once
// Helpers of the deleted-name tests.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <random>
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

// A six-character upper-case token that no file system structure holds.
inline std::string token() {
    static std::mt19937 rng{std::random_device{}()};
    const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string t;
    for (int i = 0; i < 6; ++i) t += alphabet[rng() % 24];
    return t;
}

struct NameProbe {
    std::string token;
    // Both forms a deleted entry keeps of the name: the long name's first five characters as
    // UTF-16LE, and the short name behind its first byte (which deletion replaced by 0xE5).
    std::string longForm() const { return utf16le(token.substr(0, 5)); }
    std::string shortForm() const { return token.substr(1, 5); }
    std::string longName() const { return token + " geheimer Bericht.txt"; }
    std::string folderName() const { return token + " Geheimordner"; }
};

// Writes bytes at an offset of an image file, as a damaged or crafted volume would hold them.
inline bool writeAt(const std::string& path, uint64_t offset, const void* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    close(fd);
    return ok;
}

}  // namespace vxtest
