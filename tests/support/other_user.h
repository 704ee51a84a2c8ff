#pragma once
// Runs a piece of a test as another user: a forked child drops to the uid (and the same gid),
// runs the body and hands its text back through a pipe. Needs root; the child never returns into
// the test framework.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vxtest {

// In a forked child: drops root's groups too (root's own group would still open what only root's
// group may reach) and becomes uid with the same gid; ends the child with code 3 when it cannot.
void becomeUserOrExit(uid_t uid);

struct OtherUserRun {
    bool ran = false;  // the child dropped its rights and the body finished
    std::string output;
};

OtherUserRun runAsUser(uid_t uid, const std::function<std::string()>& body);

// Starts `body` as another user in a child process that keeps running beside the test (a hostile
// user's loop); the child ends when `body` returns or at stopProcess. -1 when it cannot start.
pid_t startAsUser(uid_t uid, const std::function<void()>& body);
// Kills and reaps such a child.
void stopProcess(pid_t pid);

// Makes the test process itself act as another user until restore() or the end of the scope, for
// a call whose effect on objects of the test is what the test checks afterwards. Drops root's
// groups and takes the user's gid as effective gid too, for the same reason as becomeUserOrExit.
class ActingAsUser {
public:
    explicit ActingAsUser(uid_t uid);
    ~ActingAsUser() { restore(); }
    ActingAsUser(const ActingAsUser&) = delete;
    ActingAsUser& operator=(const ActingAsUser&) = delete;

    // Every part of the change took effect.
    bool active() const { return active_; }
    // Back to the rights of before; false when any of them could not be taken back.
    bool restore();

private:
    uid_t euid_;
    gid_t egid_;
    std::vector<gid_t> groups_;
    bool active_ = false;
    bool changed_ = false;
};

// Lets other users pass through every folder from the sandbox root down to path (the sandbox's
// folders are private); true when each could be changed.
bool letOthersReach(const std::string& path);

// The uid of "nobody", which owns nothing in the sandbox.
constexpr uid_t kNobody = 65534;

}  // namespace vxtest
