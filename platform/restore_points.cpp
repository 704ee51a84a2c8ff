#include "platform/restore_points.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/registry.h"
#include "platform/system_info.h"

namespace vx::platform {

namespace {

namespace reg = vx::platform::registry;

constexpr char kPointsFolder[] = "restore-points";
constexpr char kPointFile[] = "RestorePoint.ini";
// The next point counts on from the largest number; one more must still fit.
constexpr int64_t kLargestSequence = std::numeric_limits<int64_t>::max() - 1;

struct HivePart {
    reg::RootKey root;
    std::string file;  // the hive's path
};

// One point folder below one "restore-points" folder, with the hives copied into it.
struct Point {
    std::string base;  // the "restore-points" folder
    std::string name;  // the point's folder name
    bool forUser = false;
    std::vector<std::string> hives;  // file names inside the point
    int64_t sequence = 0;
    std::string begun;
};

std::mutex& pendingLock() {
    static std::mutex m;
    return m;
}
std::map<int64_t, std::vector<Point>>& pending() {
    static std::map<int64_t, std::vector<Point>> points;
    return points;
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : file.substr(0, slash);
}
std::string leafOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string localTime(const char* format) {
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

std::vector<HivePart> hivesToSave() {
    std::vector<HivePart> parts{{reg::HKEY_CURRENT_USER, reg::userHivePath()}};
    if (isAdministrator()) {
        const std::string machine = reg::machineHivePath();
        struct stat st {};
        // A machine hive that was never made holds nothing a repair could take back.
        if (::stat(machine.c_str(), &st) == 0) parts.push_back({reg::HKEY_LOCAL_MACHINE, machine});
    }
    return parts;
}

bool giveBack(int fd) { return giveFdToInvokingUser(fd); }

// A point's number as its note holds it; a note anybody may have edited is trusted only with a
// plain number the next point can still count on from. 0 for anything else.
int64_t storedSequence(const char* text) {
    const char* end = std::strchr(text, '\n');
    if (!end) end = text + std::strlen(text);
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || value < 0 || value > kLargestSequence) return 0;
    return value;
}

// The sequence numbers of the points below `baseFd`: the largest one.
int64_t largestSequence(int baseFd) {
    int64_t largest = 0;
    const int listFd = ::openat(baseFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        UniqueFd point(openEntry(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY));
        if (!point.ok()) continue;
        UniqueFd ini(openEntry(point.get(), kPointFile, O_RDONLY | O_NONBLOCK));
        if (!ini.ok()) continue;
        char text[4096];
        const ssize_t n = ::read(ini.get(), text, sizeof text - 1);
        if (n <= 0) continue;
        text[n] = 0;
        const char* at = std::strstr(text, "\nSequence=");
        if (at) largest = std::max<int64_t>(largest, storedSequence(at + 10));
    }
    ::closedir(dir);
    return largest;
}

std::string pointText(const Point& point, uint32_t eventType, uint32_t type,
                      const std::string& description, const std::string& ended) {
    std::string text = "[RestorePoint]\nDescription=" + description +
                       "\nEventType=" + std::to_string(eventType) +
                       "\nRestorePointType=" + std::to_string(type) +
                       "\nSequence=" + std::to_string(point.sequence) + "\nBegun=" + point.begun;
    if (!ended.empty()) text += "\nEnded=" + ended;
    text += "\nState=" + std::string(eventType == kEndSystemChange ? "complete" : "begun");
    for (size_t i = 0; i < point.hives.size(); ++i)
        text += "\nHive" + std::to_string(i + 1) + "=" + point.hives[i];
    return text + "\n";
}

int writePointFile(int pointFd, const Point& point, const std::string& text) {
    SaveOptions options;
    options.newFileMode = 0600;
    options.newFileToInvokingUser = point.forUser;
    const int saved = saveFile(entryPath(pointFd, kPointFile), text.data(), text.size(), options);
    return saved ? saved : syncFolder(pointFd);
}

// Removes what a point folder holds and the folder itself; the folder is fresh and ours.
void removePoint(const Point& point) {
    UniqueFd base(openNoFollow(point.base, O_RDONLY | O_DIRECTORY));
    if (!base.ok()) return;
    UniqueFd folder(openEntry(base.get(), point.name, O_RDONLY | O_DIRECTORY));
    if (folder.ok()) {
        if (DIR* dir = ::fdopendir(::dup(folder.get()))) {
            std::vector<std::string> names;
            while (dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                    names.push_back(entry->d_name);
            ::closedir(dir);
            for (const std::string& name : names) ::unlinkat(folder.get(), name.c_str(), 0);
        }
    }
    ::unlinkat(base.get(), point.name.c_str(), AT_REMOVEDIR);
    syncFolder(base.get());
}

// A consistent copy of a hive as one self-contained file in a private temporary folder.
int snapshotHive(reg::RootKey root, std::string& tempFolder, std::string& tempFile,
                 std::string& reason) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vx-restore-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        reason = "kein temporäres Verzeichnis: " + std::string(vx::platform::errorText(errno));
        return errno;
    }
    tempFolder = pattern;
    tempFile = tempFolder + "/hive.db";
    const reg::Status st = reg::backupHive(root, tempFile);
    if (st != reg::ERROR_SUCCESS) {
        reason = "Kopie der Registrierung fehlgeschlagen: " + reg::errorText(st);
        return st == reg::ERROR_CANTWRITE ? ENOSPC : EIO;
    }
    // The copy carries the hive's write-ahead mode; as a point it must stand on its own.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(tempFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        reason = "Kopie der Registrierung unlesbar: " + std::string(sqlite3_errstr(rc));
        return EIO;
    }
    return 0;
}

void dropTemp(const std::string& folder, const std::string& file) {
    if (folder.empty()) return;
    const std::string name = file.substr(file.rfind('/') + 1);
    removeOwnFolder(folder, {name, name + "-journal", name + "-wal", name + "-shm"});
}

int copyInto(const std::string& from, int pointFd, const std::string& name, bool forUser) {
    UniqueFd in(openNoFollow(from, O_RDONLY));
    if (!in.ok()) return errno;
    UniqueFd out(openEntry(pointFd, name, O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (!out.ok()) return errno;
    if (forUser) giveFdToInvokingUser(out.get());
    if (const int error = copyContents(in.get(), out.get())) return error;
    if (::fsync(out.get()) != 0) return errno;
    return ::fchmod(out.get(), 0600) == 0 ? 0 : errno;
}

// Opens (making it) the "restore-points" folder of one hive folder.
int openPointsFolder(const std::string& base, bool forUser, UniqueFd& fd) {
    const int made = makeFolders(base, 0700, forUser ? giveBack : nullptr);
    if (made != 0) return made;
    fd.reset(openNoFollow(base, O_RDONLY | O_DIRECTORY));
    return fd.ok() ? 0 : errno;
}

bool fail(RestorePointStatus& status, int error, const std::string& reason) {
    status.error = error ? error : EIO;
    status.reason = reason;
    return false;
}

bool begin(const RestorePointRequest& request, RestorePointStatus& status) {
    std::vector<Point> made;
    auto undo = [&] {
        for (const Point& point : made) removePoint(point);
    };
    const std::string begun = localTime("%Y-%m-%dT%H:%M:%S");
    for (const HivePart& hive : hivesToSave()) {
        const std::string base = folderOf(hive.file) + "/" + kPointsFolder;
        const bool forUser = hive.root == reg::HKEY_CURRENT_USER;
        Point* point = nullptr;
        for (Point& p : made)
            if (p.base == base) point = &p;
        UniqueFd baseFd;
        if (int e = openPointsFolder(base, forUser, baseFd)) {
            undo();
            return fail(status, e, base + ": " + vx::platform::errorText(e));
        }
        if (!point) {
            // Another maker could choose the same name and number at the same moment.
            if (::flock(baseFd.get(), LOCK_EX) != 0) {
                const int e = errno;
                undo();
                return fail(status, e, base + ": " + vx::platform::errorText(e));
            }
            Point fresh;
            fresh.base = base;
            fresh.forUser = forUser;
            fresh.begun = begun;
            fresh.sequence = largestSequence(baseFd.get()) + 1;
            const std::string stamp = localTime("%Y-%m-%d %H-%M-%S");
            int e = EEXIST;
            for (int n = 1; n < 1000 && e == EEXIST; ++n) {
                fresh.name = n == 1 ? stamp : stamp + " (" + std::to_string(n) + ")";
                e = ::mkdirat(baseFd.get(), fresh.name.c_str(), 0700) == 0 ? 0 : errno;
            }
            if (e) {
                undo();
                return fail(status, e, base + ": " + vx::platform::errorText(e));
            }
            made.push_back(fresh);
            point = &made.back();
            UniqueFd pointFd(openEntry(baseFd.get(), point->name, O_RDONLY | O_DIRECTORY));
            if (!pointFd.ok() || changeModeOf(pointFd.get(), 0700) != 0 ||
                (forUser && !giveFdToInvokingUser(pointFd.get()) && geteuid() == 0 &&
                 invokingUserId() != 0)) {
                const int e2 = errno;
                undo();
                return fail(status, e2, base + "/" + point->name + ": " + vx::platform::errorText(e2));
            }
            // The point says it is begun before anything else lies in it.
            if (int e2 = writePointFile(pointFd.get(), *point,
                                        pointText(*point, kBeginSystemChange, request.restorePointType,
                                                  request.description, {}))) {
                undo();
                return fail(status, e2, base + "/" + point->name + "/" + kPointFile + ": " +
                                            vx::platform::errorText(e2));
            }
            syncFolder(baseFd.get());
            ::flock(baseFd.get(), LOCK_UN);
        }

        std::string tempFolder, tempFile, reason;
        int e = snapshotHive(hive.root, tempFolder, tempFile, reason);
        UniqueFd pointFd(openEntry(baseFd.get(), point->name, O_RDONLY | O_DIRECTORY));
        const std::string name = leafOf(hive.file);
        if (e == 0 && !pointFd.ok()) e = errno;
        if (e == 0) {
            e = copyInto(tempFile, pointFd.get(), name, forUser);
            if (e) reason = base + "/" + point->name + "/" + name + ": " + vx::platform::errorText(e);
        }
        dropTemp(tempFolder, tempFile);
        if (e == 0) {
            point->hives.push_back(name);
            e = writePointFile(pointFd.get(), *point,
                               pointText(*point, kBeginSystemChange, request.restorePointType,
                                         request.description, {}));
            if (e) reason = base + "/" + point->name + "/" + kPointFile + ": " + vx::platform::errorText(e);
        }
        if (e) {
            undo();
            return fail(status, e, reason);
        }
    }
    status.sequenceNumber = made.empty() ? 0 : made.front().sequence;
    for (const Point& point : made) status.folders.push_back(point.base + "/" + point.name);
    std::lock_guard<std::mutex> guard(pendingLock());
    pending()[status.sequenceNumber] = std::move(made);
    return true;
}

bool end(const RestorePointRequest& request, RestorePointStatus& status) {
    std::vector<Point> points;
    {
        std::lock_guard<std::mutex> guard(pendingLock());
        auto found = pending().find(request.sequenceNumber);
        if (found == pending().end())
            return fail(status, ENOENT, "kein begonnener Wiederherstellungspunkt " +
                                            std::to_string(request.sequenceNumber));
        points = std::move(found->second);
        pending().erase(found);
    }
    status.sequenceNumber = request.sequenceNumber;
    auto undo = [&] {
        for (const Point& point : points) removePoint(point);
    };
    if (request.restorePointType == kCancelledOperation) {
        undo();
        return true;
    }
    const std::string ended = localTime("%Y-%m-%dT%H:%M:%S");
    for (const Point& point : points) {
        UniqueFd pointFd(openNoFollow(point.base + "/" + point.name, O_RDONLY | O_DIRECTORY));
        int e = pointFd.ok() ? 0 : errno;
        if (e == 0) {
            // The request of the end carries no description: the begun one stays.
            UniqueFd ini(openEntry(pointFd.get(), kPointFile, O_RDONLY));
            std::string description = request.description;
            char text[4096];
            const ssize_t n = ini.ok() ? ::read(ini.get(), text, sizeof text - 1) : -1;
            if (n > 0) {
                text[n] = 0;
                if (const char* at = std::strstr(text, "Description=")) {
                    const char* stop = std::strchr(at, '\n');
                    description.assign(at + 12, stop ? size_t(stop - at - 12) : std::strlen(at + 12));
                }
            }
            e = writePointFile(pointFd.get(), point,
                               pointText(point, kEndSystemChange, kApplicationInstall, description,
                                         ended));
        }
        if (e) {
            undo();
            return fail(status, e, point.base + "/" + point.name + ": " + vx::platform::errorText(e));
        }
        status.folders.push_back(point.base + "/" + point.name);
    }
    return true;
}

}  // namespace

bool setRestorePoint(const RestorePointRequest& request, RestorePointStatus& status) {
    status = RestorePointStatus{};
    if (request.eventType == kBeginSystemChange) return begin(request, status);
    if (request.eventType == kEndSystemChange) return end(request, status);
    return fail(status, EINVAL, "unbekannte Art der Anfrage " + std::to_string(request.eventType));
}

std::vector<std::string> restorePointRoots() {
    std::vector<std::string> roots;
    for (const HivePart& hive : hivesToSave()) {
        const std::string base = folderOf(hive.file) + "/" + kPointsFolder;
        if (roots.empty() || roots.back() != base) roots.push_back(base);
    }
    return roots;
}

bool RestorePointsAvailable() {
    const std::string folder = folderOf(reg::userHivePath());
    UniqueFd fd(openNoFollow(folder, O_RDONLY | O_DIRECTORY));
    return fd.ok() && (geteuid() == 0 || ::faccessat(fd.get(), ".", W_OK, AT_EACCESS) == 0);
}

}  // namespace vx::platform
