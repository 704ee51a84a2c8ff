#pragma once
// What a program does for the user it works for stays within what that user could do. Two pieces
// serve every pass that removes files for a user (the space maker's folders, the cleaning
// engine's file and path lines):
//
// - the owner rule: in a folder that other users share (sticky, writable by group or others, or
//   owned by somebody other than the user and root) only the user's own regular files with a
//   single name are taken; everywhere a file with further names stays, since overwriting it would
//   destroy the data behind its other names too;
// - the user's file rights on one thread: a process running as root for another user (an elevated
//   restart) does the work that takes its orders from that user's files with the user's file
//   identity (fs uid, fs gid, groups) on the working thread, so the kernel refuses what the user
//   could not do. Other threads keep root's rights.
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <vector>

namespace vx::platform {

// Another user can place, rename or swap names in such a folder.
bool isSharedFolder(const struct stat& folder, uid_t user);

enum class EntryVerdict {
    Take,          // the entry may go
    FurtherNames,  // a regular file that has further names (hard links)
    OtherOwner,    // a regular file of another user in a shared folder
    NotAFile,      // a link, pipe, socket or device in a shared folder
};
// The owner rule for an entry (read without following a final link) of a folder that is shared
// or not. Folders are no business of this rule.
EntryVerdict judgeEntry(const struct stat& entry, bool inSharedFolder, uid_t user);

// The newest of access, modification and status-change time: an access time alone lies under
// noatime and relatime, and a file written a minute ago is not old.
time_t newestTimeOf(const struct stat& st);

// This process runs as root for another user (PKEXEC_UID, SUDO_UID, VELLUMTREX_INVOKING_UID).
bool actsForAnotherUser();

// The calling thread takes on the file rights of `user` (its primary group and supplementary
// groups from the user database; a user without an entry gets the overflow group and no others)
// until the object ends, when the process runs as root and `user` is not root; otherwise nothing
// changes. Root's file capabilities leave the thread with its fs uid, and come back with it.
class UserFileRights {
public:
    // The user this process works for (invokingUserId()).
    UserFileRights();
    explicit UserFileRights(uid_t user);
    ~UserFileRights();
    UserFileRights(const UserFileRights&) = delete;
    UserFileRights& operator=(const UserFileRights&) = delete;

    // The thread works with the user's rights now.
    bool active() const { return active_; }
    // The rights were to be taken and could not: the work must not run with root's.
    bool failed() const { return failed_; }

private:
    void take(uid_t user);

    bool active_ = false;
    bool failed_ = false;
    gid_t oldFsgid_ = 0;
    std::vector<gid_t> oldGroups_;
};

}  // namespace vx::platform
