#include "platform/disk_quota.h"

#include <sys/quota.h>
#include <unistd.h>

#include <algorithm>

namespace vx::platform {
namespace {

std::optional<uint64_t> leftFor(const std::string& device, int type, int id) {
    dqblk q {};
    if (quotactl(QCMD(Q_GETQUOTA, type), device.c_str(), id, reinterpret_cast<caddr_t>(&q)) != 0)
        return std::nullopt;
    if (!(q.dqb_valid & QIF_BLIMITS) || q.dqb_bhardlimit == 0) return std::nullopt;
    const uint64_t limit = static_cast<uint64_t>(q.dqb_bhardlimit) * QIF_DQBLKSIZE;
    return limit > q.dqb_curspace ? limit - q.dqb_curspace : 0;
}

}  // namespace

std::optional<uint64_t> quotaBytesLeft(const std::string& device, uid_t uid, gid_t gid) {
    if (geteuid() == 0) return std::nullopt;
    auto user = leftFor(device, USRQUOTA, static_cast<int>(uid));
    auto group = leftFor(device, GRPQUOTA, static_cast<int>(gid));
    if (user && group) return std::min(*user, *group);
    return user ? user : group;
}

}  // namespace vx::platform
