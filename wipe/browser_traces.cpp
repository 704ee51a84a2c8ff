#include "wipe/browser_traces.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "wipe/include/Rirozere.h"

namespace vx::wipe {
namespace {

namespace reg = platform::registry;

constexpr const char* kTypedUrls = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
constexpr const char* kIntelliForms = "Software\\Microsoft\\Internet Explorer\\IntelliForms";
constexpr const char* kProtectedStorage = "Software\\Microsoft\\Protected Storage System Provider\\";
constexpr const char* kProtectedStorageItem = "\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db";

void deleteTree(reg::RootKey root, const std::string& path) {
    reg::deleteTree(reg::Key::root(root), path);  // a missing key or no right: nothing to do
}

std::string logonName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name;
}

}  // namespace

int32_t WipeIndexDat(const std::string& path) {
    const std::vector<char> zeros(kIndexWriteBytes, 0);
    // Non-blocking: a pipe without a reader must fail here instead of waiting forever. No link is
    // followed on the way: the file written is the one named.
    const int fd = platform::openNoFollow(path, O_WRONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    // Only a file: a device node or a pipe given here must not be overwritten or waited on.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || platform::onKernelFileSystem(fd)) return -1;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (lseek(fd, static_cast<off_t>(kIndexHeaderBytes), SEEK_SET) < 0) return -1;
    uint64_t left = size > kIndexHeaderBytes ? size - kIndexHeaderBytes : 0;
    while (left > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kIndexWriteBytes));
        const ssize_t n = write(fd, zeros.data(), chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        left -= static_cast<uint64_t>(n);
    }
    if (size > kIndexHeaderBytes && platform::syncData(fd) != 0) return -1;
    return 0;
}

std::string UserSidText(uint32_t uid) { return "S-1-22-1-" + std::to_string(uid); }

int32_t ClearHistory(int32_t typedUrls, int32_t protectedStorage, int32_t intelliForms, int32_t history) {
    if (typedUrls > 0) deleteTree(reg::HKEY_CURRENT_USER, kTypedUrls);
    if (protectedStorage > 0) {
        // Key security does not exist in this store, so no access list stands in the way of the
        // delete and none has to be changed and restored around it.
        const uid_t uid = platform::invokingUserId();
        deleteTree(reg::HKEY_CURRENT_USER,
                   std::string(kProtectedStorage) + UserSidText(uid) + kProtectedStorageItem);
        const std::string name = logonName(uid);
        if (!name.empty())
            deleteTree(reg::HKEY_LOCAL_MACHINE, std::string(kProtectedStorage) + name + kProtectedStorageItem);
    }
    if (intelliForms > 0) deleteTree(reg::HKEY_CURRENT_USER, kIntelliForms);
    // The browser's URL history object has no counterpart here: this part is skipped as when
    // that object cannot be created.
    (void)history;
    return 0;
}

}  // namespace vx::wipe

extern "C" {

RIROZERE_API int32_t fnWipeIndexDat(const char16_t* Path) {
    try {
        if (!Path || !*Path) return -1;
        return vx::wipe::WipeIndexDat(vx::platform::utf16ToUtf8(vx::platform::fromCString16(Path)));
    } catch (...) {
        return -1;
    }
}

RIROZERE_API int32_t fnClearHistory(int32_t TypedUrls, int32_t ProtectedStorage, int32_t IntelliForms,
                                    int32_t History) {
    try {
        return vx::wipe::ClearHistory(TypedUrls, ProtectedStorage, IntelliForms, History);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
