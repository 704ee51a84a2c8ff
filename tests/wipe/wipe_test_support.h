#pragma once
// Helpers of the wiping tests: calling fnShredder with recorded callbacks, unique markers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "wipe/include/Rirozere.h"

namespace vxtest {

struct ProgressRecord {
    std::string name;
    uint64_t total, done;
    uint32_t percent;
    intptr_t ctx1, ctx2;
};
struct ErrorCall {
    std::string text;
    int32_t kind, code;
    intptr_t ctx1, ctx2;
};

// What one fnShredder call reported. The callbacks find it through Ctx1 when `viaContext` is
// set (and the test then checks the values), else through a global.
struct ShredCall {
    std::vector<ProgressRecord> progress;
    std::vector<ErrorCall> errors;
    // Called from the progress callback with the number of the call (0 first).
    void (*onProgress)(ShredCall&, size_t) = nullptr;

    static ShredCall*& current() {
        static ShredCall* c = nullptr;
        return c;
    }
    static void progressCallback(const char16_t* name, uint64_t total, uint64_t done, uint32_t percent,
                                 intptr_t ctx1, intptr_t ctx2) {
        ShredCall& c = *current();
        c.progress.push_back({vx::platform::utf16ToUtf8(name), total, done, percent, ctx1, ctx2});
        if (c.onProgress) c.onProgress(c, c.progress.size() - 1);
    }
    static void errorCallback(const char16_t* text, int32_t kind, int32_t code, intptr_t ctx1,
                              intptr_t ctx2) {
        current()->errors.push_back({vx::platform::utf16ToUtf8(text), kind, code, ctx1, ctx2});
    }

    // The error calls as lines "kind code text", for a child process to hand back as text.
    std::string errorLines() const {
        std::string lines;
        for (const auto& e : errors)
            lines += std::to_string(e.kind) + " " + std::to_string(e.code) + " " + e.text + "\n";
        return lines;
    }

    int32_t run(const std::string& path, int32_t method, int32_t repeat = 1, int32_t freeSpace = 0,
                int32_t clusterTips = 0, int32_t skipPostPass = 0, int32_t postPassOnly = 0,
                intptr_t ctx1 = 0, intptr_t ctx2 = 0) {
        current() = this;
        std::u16string wide = vx::platform::utf8ToUtf16(path);
        int32_t r = fnShredder(wide.c_str(), repeat, freeSpace, clusterTips, skipPostPass, postPassOnly,
                               method, progressCallback, errorCallback, ctx1, ctx2);
        current() = nullptr;
        return r;
    }
};

// A marker no other test and no file system structure holds.
inline std::string uniqueMarker() {
    std::random_device rd;
    std::string m = "VXMARKER-";
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 24; ++i) m += hex[rd() & 15];
    return m + "-END";
}

// `bytes` of the marker repeated, so that every block of the file holds it.
inline std::string markerContent(const std::string& marker, size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += marker + "\n";
    s.resize(bytes);
    return s;
}

// Whether anything (a link too) stands at the path.
inline bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Writes and syncs a file, so its data is on the medium before the wipe.
inline bool writeSynced(const std::string& path, const std::string& content) {
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
              fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace vxtest
