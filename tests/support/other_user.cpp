#include "tests/support/other_user.h"

#include "tests/support/sandbox.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vxtest {

void becomeUserOrExit(uid_t uid) {
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
}

OtherUserRun runAsUser(uid_t uid, const std::function<std::string()>& body) {
    OtherUserRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return run;
    }
    if (child == 0) {
        close(pipeFds[0]);
        becomeUserOrExit(uid);
        const std::string report = body();
        size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = write(pipeFds[1], report.data() + done, report.size() - done);
            if (n <= 0) _exit(4);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        run.output.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

pid_t startAsUser(uid_t uid, const std::function<void()>& body) {
    const pid_t child = fork();
    if (child != 0) return child;
    becomeUserOrExit(uid);
    body();
    _exit(0);
}

void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

ActingAsUser::ActingAsUser(uid_t uid) : euid_(geteuid()), egid_(getegid()) {
    const int count = getgroups(0, nullptr);
    if (count < 0) return;
    groups_.resize(static_cast<size_t>(count));
    if (getgroups(count, groups_.data()) != count) return;
    changed_ = true;
    active_ = setgroups(0, nullptr) == 0 && setegid(uid) == 0 && seteuid(uid) == 0;
    if (!active_) restore();
}

bool ActingAsUser::restore() {
    if (!changed_) return true;
    changed_ = false;
    active_ = false;
    // The uid first: only root may set the gid and the groups back.
    const bool uid = seteuid(euid_) == 0;
    const bool gid = setegid(egid_) == 0;
    return uid && gid && setgroups(groups_.size(), groups_.data()) == 0;
}

bool letOthersReach(const std::string& path) {
    const std::string& root = Sandbox::current().root();
    for (std::string dir = path; dir.size() > 1; dir = dir.substr(0, dir.rfind('/'))) {
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || chmod(dir.c_str(), (st.st_mode & 07777) | 0001) != 0)
            return false;
        if (dir == root) break;
    }
    return true;
}

}  // namespace vxtest
