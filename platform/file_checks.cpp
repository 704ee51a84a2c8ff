#include "platform/file_checks.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/descriptor_walk.h"
#include "platform/files.h"

namespace vx::platform {
namespace {

constexpr uint32_t kDosReadOnly = 0x1, kDosHidden = 0x2, kDosSystem = 0x4;
const char* const kNtfsAttribXattr = "system.ntfs_attrib";

// What the probe may change, read before the change so that it can be put back exactly.
struct SavedAttributes {
    mode_t mode = 0;
    bool haveInodeFlags = false;
    int inodeFlags = 0;
    bool haveFat = false;
    uint32_t fat = 0;
    bool haveNtfs = false;
    uint32_t ntfs = 0;
};

bool readNtfs(int fd, uint32_t& value) {
    return getxattr(descriptorPath(fd).c_str(), kNtfsAttribXattr, &value, sizeof value) ==
           static_cast<ssize_t>(sizeof value);
}

SavedAttributes snapshot(int pathFd, const struct stat& st) {
    SavedAttributes saved;
    saved.mode = st.st_mode & 07777;
    UniqueFd opened(reopenDescriptor(pathFd, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (opened.ok()) {
        saved.haveInodeFlags = ioctl(opened.get(), FS_IOC_GETFLAGS, &saved.inodeFlags) == 0;
        saved.haveFat = ioctl(opened.get(), FAT_IOCTL_GET_ATTRIBUTES, &saved.fat) == 0;
    }
    saved.haveNtfs = readNtfs(pathFd, saved.ntfs);
    return saved;
}

bool needsClearing(const SavedAttributes& saved) {
    return !(saved.mode & S_IWUSR) ||
           (saved.haveInodeFlags && (saved.inodeFlags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) ||
           (saved.haveFat && (saved.fat & (ATTR_RO | ATTR_HIDDEN | ATTR_SYS))) ||
           (saved.haveNtfs && (saved.ntfs & (kDosReadOnly | kDosHidden | kDosSystem)));
}

// Puts back what differs from the snapshot. The flags go last: an immutable file takes no mode
// change.
bool restore(int pathFd, const SavedAttributes& saved) {
    bool ok = true;
    struct stat st {};
    if (fstat(pathFd, &st) != 0) return false;
    if ((st.st_mode & 07777) != saved.mode && changeModeOf(pathFd, saved.mode) != 0) ok = false;
    if (saved.haveNtfs) {
        uint32_t now = 0;
        if (readNtfs(pathFd, now) && now != saved.ntfs &&
            setxattr(descriptorPath(pathFd).c_str(), kNtfsAttribXattr, &saved.ntfs,
                     sizeof saved.ntfs, 0) != 0)
            ok = false;
    }
    if (saved.haveInodeFlags || saved.haveFat) {
        UniqueFd opened(reopenDescriptor(pathFd, O_RDONLY | O_NONBLOCK | O_NOCTTY));
        if (!opened.ok()) return false;
        uint32_t fat = 0;
        if (saved.haveFat && ioctl(opened.get(), FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0 &&
            fat != saved.fat) {
            uint32_t value = saved.fat;
            if (ioctl(opened.get(), FAT_IOCTL_SET_ATTRIBUTES, &value) != 0) ok = false;
        }
        int flags = 0;
        if (saved.haveInodeFlags && ioctl(opened.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
            flags != saved.inodeFlags) {
            int value = saved.inodeFlags;
            if (ioctl(opened.get(), FS_IOC_SETFLAGS, &value) != 0) ok = false;
        }
    }
    return ok;
}

// /proc/swaps writes blanks, tabs, new lines and backslashes of a name as octal escapes.
std::string unescapeOctal(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](size_t at, char top) { return text[at] >= '0' && text[at] <= top; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1, '3') && octal(i + 2, '7') &&
            octal(i + 3, '7')) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool readAt(int fd, uint64_t offset, void* buffer, size_t length, uint64_t fileSize) {
    if (offset > fileSize || length > fileSize - offset) return false;
    return pread(fd, buffer, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
}

// The fields of an ELF header or section header in the file's byte order.
struct ElfReader {
    bool big = false;
    uint16_t u16(const unsigned char* p) const {
        return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t u32(const unsigned char* p) const {
        return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    uint64_t u64(const unsigned char* p) const {
        return big ? uint64_t(u32(p)) << 32 | u32(p + 4) : uint64_t(u32(p + 4)) << 32 | u32(p);
    }
};

}  // namespace

int probeExclusiveOpen(const std::string& path, const ExclusiveProbeOptions& options) {
    UniqueFd held(openNoFollow(path, O_PATH));
    if (!held.ok()) return errno;
    struct stat st {};
    if (fstat(held.get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;

    SavedAttributes saved;
    bool changed = false;
    if (options.clearAttributes) {
        saved = snapshot(held.get(), st);
        if (needsClearing(saved)) {
            changed = true;
            setAttributesNormalOf(held.get());  // what could not be cleared makes the open fail
        }
    }
    int result = 0;
    {
        UniqueFd rw(reopenDescriptor(held.get(), O_RDWR | O_NONBLOCK | O_NOCTTY));
        if (!rw.ok())
            result = errno ? errno : EACCES;
        else if (otherHandlesOpen(rw.get()) != OpenByOthers::No)
            result = EBUSY;
    }
    // The caller decides later whether to delete; until then the file keeps what it had.
    if (changed && !restore(held.get(), saved) && result == 0) result = EPERM;
    return result;
}

bool isActiveSwapFile(const std::string& path, const std::string& swapsFile) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
    std::ifstream in(swapsFile);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {  // "Filename Type Size Used Priority"
            header = false;
            continue;
        }
        const size_t end = line.find_first_of(" \t");
        const std::string name = unescapeOctal(line.substr(0, end));
        struct stat st {};
        if (!name.empty() && stat(name.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

bool elfHasSection(const std::string& path, const std::string& section) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    unsigned char ident[EI_NIDENT];
    if (!readAt(fd.get(), 0, ident, sizeof ident, size) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
    const bool is64 = ident[EI_CLASS] == ELFCLASS64;
    if (!is64 && ident[EI_CLASS] != ELFCLASS32) return false;
    if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) return false;
    ElfReader r{ident[EI_DATA] == ELFDATA2MSB};

    unsigned char header[sizeof(Elf64_Ehdr)];
    const size_t headerSize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!readAt(fd.get(), 0, header, headerSize, size)) return false;
    const uint64_t shoff = is64 ? r.u64(header + 0x28) : r.u32(header + 0x20);
    const uint16_t shentsize = r.u16(header + (is64 ? 0x3A : 0x2E));
    uint64_t shnum = r.u16(header + (is64 ? 0x3C : 0x30));
    uint64_t shstrndx = r.u16(header + (is64 ? 0x3E : 0x32));
    const size_t entry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    if (shoff == 0 || shentsize < entry) return false;

    auto readSection = [&](uint64_t index, unsigned char* out) {
        return index <= size / shentsize &&
               readAt(fd.get(), shoff + index * shentsize, out, entry, size);
    };
    unsigned char sh[sizeof(Elf64_Shdr)];
    // Extended numbering: the real counts stand in the first section header.
    if (shnum == 0 || shstrndx == SHN_XINDEX) {
        if (!readSection(0, sh)) return false;
        if (shnum == 0) shnum = is64 ? r.u64(sh + 0x20) : r.u32(sh + 0x14);
        if (shstrndx == SHN_XINDEX) shstrndx = r.u32(sh + (is64 ? 0x28 : 0x18));
    }
    if (shnum == 0 || shstrndx >= shnum || shnum > size / shentsize) return false;
    if (!readSection(shstrndx, sh)) return false;
    const uint64_t strOffset = is64 ? r.u64(sh + 0x18) : r.u32(sh + 0x10);
    const uint64_t strSize = is64 ? r.u64(sh + 0x20) : r.u32(sh + 0x14);
    if (strSize == 0 || strSize > (1u << 24)) return false;
    std::vector<char> names(strSize);
    if (!readAt(fd.get(), strOffset, names.data(), strSize, size)) return false;

    for (uint64_t i = 1; i < shnum; ++i) {
        if (!readSection(i, sh)) return false;
        const uint32_t nameOffset = r.u32(sh);
        if (nameOffset >= strSize) continue;
        const char* name = names.data() + nameOffset;
        const size_t room = strSize - nameOffset;
        if (strnlen(name, room) == section.size() &&
            std::memcmp(name, section.data(), section.size()) == 0 && section.size() < room)
            return true;
    }
    return false;
}

}  // namespace vx::platform
