#pragma once
// Restore points of the suite's registry store, where a system restore point was asked for. A
// restore point holds what the registry repair can change, the store's hives, not the system:
// below "restore-points/" beside each hive file, one folder per point named by the local date and
// time ("2024-05-01 14-03-07", numbered " (2)", " (3)" within one second), holding a consistent
// copy of the hive (SQLite backup, taken while writers go on) under the hive's own file name and
// "RestorePoint.ini" (description, event and point type, sequence, times, state).
//
// The user's hive always gets a point; the machine's only for an administrator (only then can a
// repair change it). An elevated run works for the invoking user: the user's point belongs to that
// user. Folders are 0700, files 0600, everything is reached with no link followed.
//
// Putting a point back by hand: end the suite's programs, then copy the hive file of the point
// over the hive (and remove the hive's "-wal" and "-shm" files).
#include <cstdint>
#include <string>
#include <vector>

namespace vx::platform {

// Event types and point types of a request, with their Windows numbers.
inline constexpr uint32_t kBeginSystemChange = 100;
inline constexpr uint32_t kEndSystemChange = 101;
inline constexpr uint32_t kApplicationInstall = 0;
inline constexpr uint32_t kCancelledOperation = 13;  // with kEndSystemChange: take the point back

struct RestorePointRequest {
    uint32_t eventType = kBeginSystemChange;
    uint32_t restorePointType = kApplicationInstall;
    int64_t sequenceNumber = 0;  // of the begun point, for the end
    std::string description;
};

struct RestorePointStatus {
    int error = 0;               // 0, or the errno of what failed
    int64_t sequenceNumber = 0;  // of the user's point
    std::string reason;          // for the user, when it failed
    std::vector<std::string> folders;  // the point's folders (begin)
};

// Begin (100): makes the point's folders and copies; a point that cannot be made whole is removed
// again. End (101): marks the point begun by this process with that sequence number complete; with
// kCancelledOperation it removes it instead. True on success.
bool setRestorePoint(const RestorePointRequest& request, RestorePointStatus& status);

// Where the points of the hives this process may snapshot go ("…/restore-points", no slash at
// the end): the user's, then the machine's for an administrator (one entry when both lie together).
std::vector<std::string> restorePointRoots();

// Whether a restore point can be made: the user's hive folder is there and may be written.
bool RestorePointsAvailable();

}  // namespace vx::platform
