#include "platform/user_rights.h"

#include <grp.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ipc.h"

namespace vx::platform {

bool isSharedFolder(const struct stat& folder, uid_t user) {
    return (folder.st_mode & (S_ISVTX | S_IWOTH | S_IWGRP)) != 0 ||
           (folder.st_uid != user && folder.st_uid != 0);
}

EntryVerdict judgeEntry(const struct stat& entry, bool inSharedFolder, uid_t user) {
    if (S_ISREG(entry.st_mode)) {
        if (entry.st_nlink > 1) return EntryVerdict::FurtherNames;
        return inSharedFolder && entry.st_uid != user ? EntryVerdict::OtherOwner : EntryVerdict::Take;
    }
    return inSharedFolder ? EntryVerdict::NotAFile : EntryVerdict::Take;
}

time_t newestTimeOf(const struct stat& st) {
    return std::max({st.st_atim.tv_sec, st.st_mtim.tv_sec, st.st_ctim.tv_sec});
}

bool actsForAnotherUser() { return ::geteuid() == 0 && invokingUserId() != 0; }

namespace {

// The kernel's own calls: glibc's setgroups changes every thread of the process, these change
// the calling thread alone.
long threadSetGroups(const std::vector<gid_t>& groups) {
    return ::syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data());
}
uid_t threadFsuid(uid_t uid) { return static_cast<uid_t>(::syscall(SYS_setfsuid, uid)); }
gid_t threadFsgid(gid_t gid) { return static_cast<gid_t>(::syscall(SYS_setfsgid, gid)); }

constexpr gid_t kOverflowGroup = 65534;

void groupsOf(uid_t user, gid_t& primary, std::vector<gid_t>& groups) {
    primary = kOverflowGroup;
    groups.clear();
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &pw, buf.data(), buf.size(), &found) != 0 || !found) return;
    primary = found->pw_gid;
    std::vector<gid_t> list(64);
    int count = static_cast<int>(list.size());
    if (::getgrouplist(found->pw_name, primary, list.data(), &count) < 0) {
        list.resize(static_cast<size_t>(count));
        if (::getgrouplist(found->pw_name, primary, list.data(), &count) < 0) count = 0;
    }
    list.resize(static_cast<size_t>(count));
    groups = std::move(list);
}

}  // namespace

UserFileRights::UserFileRights() { take(invokingUserId()); }

UserFileRights::UserFileRights(uid_t user) { take(user); }

void UserFileRights::take(uid_t user) {
    if (::geteuid() != 0 || user == 0) return;
    gid_t primary = kOverflowGroup;
    std::vector<gid_t> groups;
    groupsOf(user, primary, groups);
    const int count = ::getgroups(0, nullptr);
    oldGroups_.resize(static_cast<size_t>(std::max(count, 0)));
    if (count < 0 || ::getgroups(count, oldGroups_.data()) != count) {
        failed_ = true;
        return;
    }
    oldFsgid_ = threadFsgid(static_cast<gid_t>(-1));
    if (threadSetGroups(groups) != 0) {
        failed_ = true;
        return;
    }
    threadFsgid(primary);
    threadFsuid(user);
    active_ = threadFsuid(static_cast<uid_t>(-1)) == user && threadFsgid(static_cast<gid_t>(-1)) == primary;
    if (!active_) {
        failed_ = true;
        threadFsuid(0);
        threadFsgid(oldFsgid_);
        threadSetGroups(oldGroups_);
    }
}

UserFileRights::~UserFileRights() {
    if (!active_) return;
    // The fs uid first: it brings root's file capabilities back, which the rest needs.
    threadFsuid(0);
    threadFsgid(oldFsgid_);
    threadSetGroups(oldGroups_);
}

}  // namespace vx::platform
