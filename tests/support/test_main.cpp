#include <errno.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace {

// Where the runner's session leader lies outside this process's view (a build in a container
// started without a session of its own), the kernel reports session 0, and services that act
// per login session rightly refuse such a sender. The tests then run in a session of their own.
void ownSessionWhereNoneIsVisible() {
    if (getsid(0) != 0 || setsid() >= 0) return;
    // Already a group leader: only a child can start a session.
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setsid();
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

int main(int argc, char** argv) {
    ownSessionWhereNoneIsVisible();
    ::testing::InitGoogleTest(&argc, argv);
    vxtest::installSandbox();
    return RUN_ALL_TESTS();
}
