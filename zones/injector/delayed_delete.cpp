#include "zones/injector/delayed_delete.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/percent_encoding.h"
#include "platform/unicode.h"
#include "zones/injector/injector_paths.h"

namespace vx::zones {
namespace {

std::mutex g_spoolLock;

std::string spoolFile() { return spoolFolder() + "/pending-deletes"; }

// The user's supplementary groups, looked up before any fork: the service has threads, and the
// user database's locks and modules are not safe in a child forked from one.
std::vector<gid_t> groupsOf(const DelayedDeleteUser& user) {
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (getpwuid_r(user.uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return {};
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (getgrouplist(found->pw_name, user.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(found->pw_name, user.gid, groups.data(), &count) < 0) return {};
    }
    groups.resize(static_cast<size_t>(count));
    return groups;
}

// Drops every right but the user's: its groups (none when they could not be looked up), its
// group, its user. Only in a child.
bool becomeUser(const DelayedDeleteUser& user, const std::vector<gid_t>& groups) {
    if (geteuid() != 0) return geteuid() == user.uid;
    if (setgroups(groups.size(), groups.empty() ? nullptr : groups.data()) != 0) return false;
    return setgid(user.gid) == 0 && setuid(user.uid) == 0 && (user.uid == 0 || setuid(0) != 0);
}

enum Action { Check, Delete };

// The body of the child: 0 when the entry may be (or was) deleted.
int actAsUser(const DelayedDeleteUser& user, const std::vector<gid_t>& groups,
              const std::string& path, Action action) {
    if (!becomeUser(user, groups)) return 10;
    platform::HeldEntry entry;
    if (!platform::holdEntry(path, entry) || entry.name == "." || entry.name == "..") return 11;
    struct stat st {};
    if (fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 12;
    const bool folder = S_ISDIR(st.st_mode);
    if (action == Delete)
        return platform::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino,
                                       folder) == 0 ? 0 : 13;
    platform::UniqueFd dir(platform::reopenDescriptor(entry.folder.get(), O_RDONLY | O_DIRECTORY));
    struct stat dst {};
    if (!dir.ok() || fstat(dir.get(), &dst) != 0) return 14;
    if (faccessat(dir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return 15;
    // In a sticky folder only the owners of the folder and of the entry may remove it.
    if ((dst.st_mode & S_ISVTX) && user.uid != 0 && user.uid != dst.st_uid && user.uid != st.st_uid)
        return 16;
    // A folder must be writable too when it is to be emptied later; an empty one is enough now.
    return 0;
}

bool inChildAs(const DelayedDeleteUser& user, const std::string& path, Action action) {
    const std::vector<gid_t> groups = geteuid() == 0 ? groupsOf(user) : std::vector<gid_t>();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(actAsUser(user, groups, path, action));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct SpoolEntry {
    DelayedDeleteUser user;
    std::string boot;
    std::string path;
};

std::vector<SpoolEntry> readSpool() {
    std::vector<SpoolEntry> entries;
    platform::UniqueFd fd(platform::openNoFollow(spoolFile(), O_RDONLY));
    if (!fd.ok()) return entries;
    std::string text;
    char buf[8192];
    for (ssize_t n; (n = read(fd.get(), buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        unsigned long uid = 0, gid = 0;
        std::string boot, encoded;
        if (!(fields >> uid >> gid >> boot >> encoded)) continue;
        entries.push_back({{static_cast<uid_t>(uid), static_cast<gid_t>(gid)}, boot,
                           platform::percentDecode(encoded)});
    }
    return entries;
}

std::string spoolLine(const SpoolEntry& e) {
    return std::to_string(e.user.uid) + " " + std::to_string(e.user.gid) + " " + e.boot + " " +
           platform::percentEncode(e.path, "/._-") + "\n";
}

// One more entry at the end of the spool, synced before the request is answered.
bool appendSpool(const SpoolEntry& entry) {
    if (platform::makeFolders(spoolFolder(), 0755) != 0) return false;
    platform::UniqueFd fd(platform::openNoFollow(spoolFile(), O_WRONLY | O_APPEND | O_CREAT, 0600));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_uid != geteuid())
        return false;
    if (st.st_size > 0) {
        // A line cut short by a crash ends before ours begins.
        char last = '\n';
        if (pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n' &&
            write(fd.get(), "\n", 1) != 1)
            return false;
    }
    const std::string line = spoolLine(entry);
    return write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
           fdatasync(fd.get()) == 0;
}

bool writeSpool(const std::vector<SpoolEntry>& entries) {
    std::string text;
    for (const SpoolEntry& e : entries) text += spoolLine(e);
    if (platform::makeFolders(spoolFolder(), 0755) != 0) return false;
    platform::SaveOptions options;
    options.newFileMode = 0600;
    return platform::saveFile(spoolFile(), text.data(), text.size(), options) == 0;
}

}  // namespace

bool decodeDelayedDeletePath(const void* request, uint32_t length, std::string& path) {
    path.clear();
    std::u16string text =
        platform::leBytesToUtf16(static_cast<const uint8_t*>(request), std::min<uint32_t>(length, 520));
    text = text.substr(0, text.find(u'\0'));
    if (!platform::isWellFormedUtf16(text)) return false;
    path = platform::utf16ToUtf8(text);
    return !path.empty() && path[0] == '/';
}

bool userMayDelete(const DelayedDeleteUser& user, const std::string& path) {
    return inChildAs(user, path, Check);
}

std::string currentBootId() {
    std::ifstream in(bootIdFile());
    std::string id;
    in >> id;
    return id;
}

bool scheduleDeleteAtRestart(const DelayedDeleteUser& user, const std::string& path,
                             std::string* why) {
    const std::string boot = currentBootId();
    if (boot.empty()) {
        if (why) *why = "boot id unknown";
        return false;
    }
    if (!userMayDelete(user, path)) {
        if (why) *why = "the user may not delete " + path;
        return false;
    }
    std::lock_guard guard(g_spoolLock);
    const std::vector<SpoolEntry> entries = readSpool();
    size_t own = 0;
    for (const SpoolEntry& e : entries) {
        if (e.user.uid != user.uid) continue;
        if (e.path == path) return true;
        ++own;
    }
    if (own >= kMaxDelayedDeletesPerUser || entries.size() >= kMaxDelayedDeletes) {
        if (why) *why = "the list of deletes at restart is full";
        return false;
    }
    return appendSpool({user, boot, path});
}

int runPendingDeletes() {
    const std::string boot = currentBootId();
    std::lock_guard guard(g_spoolLock);
    std::vector<SpoolEntry> entries = readSpool();
    if (entries.empty() || boot.empty()) return 0;
    std::vector<SpoolEntry> kept;
    int deleted = 0;
    for (const SpoolEntry& e : entries) {
        if (e.boot == boot) {
            kept.push_back(e);
            continue;
        }
        if (inChildAs(e.user, e.path, Delete)) {
            ++deleted;
        } else {
            std::fprintf(stderr, "delete at restart failed for user %u: %s\n",
                         static_cast<unsigned>(e.user.uid), e.path.c_str());
        }
    }
    writeSpool(kept);
    return deleted;
}

}  // namespace vx::zones
