// A timed task with nobody at the screen: the real main program started hidden in the user's first
// session, the real task starter, a one-time free-space task due shortly after, on a volume image
// the user owns. The old data must be gone from the image afterwards, for an ordinary user as for
// root. Everything the programs do runs on their own; the test only watches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/task_types.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using vx::base::TShredderTask;

namespace {

std::string marker(int i) { return "VXUNBEAUFSICHTIGT-" + std::to_string(i) + "-MARKE"; }

// The folders of a user's session, owned by that user.
struct UserFolders {
    std::string home, data, runtime, tmp, registry;
    UserFolders(const std::string& base, uid_t uid) {
        home = base + "/home";
        data = home + "/.local/share";
        runtime = base + "/run";
        tmp = base + "/tmp";
        registry = base + "/registry";
        for (const std::string& dir : {home, home + "/.local", data, home + "/.config",
                                       home + "/.cache", runtime, tmp, registry}) {
            mkdir(dir.c_str(), 0700);
            chown(dir.c_str(), uid, uid);
        }
    }
    void enter() const {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) setenv(name, tmp.c_str(), 1);
        setenv("VELLUMTREX_REGISTRY_DIR", registry.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

// Plain fork and exec: this may run in a forked child of the test, where only libc is safe.
pid_t spawn(const char* program, const char* argument, const std::string& log) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
    }
    if (argument)
        execl(program, program, argument, static_cast<char*>(nullptr));
    else
        execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
}

// Waits for a child's end; false when it still runs after the seconds.
bool ended(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        usleep(100000);
    }
    return false;
}

// The local time as the task record counts it: days since 30 December 1899.
double localNowDays() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return double(now + local.tm_gmtoff) / 86400.0 + 25569.0;
}

// The user's session: the main program started hidden, the task list written once it runs with a
// one-time task due a little later, then the task starter. Returns what went wrong, empty when the
// main program ended after the task as its UID asks.
std::string runUnattended(const UserFolders& folders, TShredderTask task, int dueInSeconds) {
    folders.enter();
    const std::string log = folders.tmp + "/programs.log";
    const std::string dataFolder = folders.data + "/VXQuillmark";
    const pid_t main = spawn(VX_QUILLMARK, "-HIDE", log);
    struct stat st {};
    for (int i = 0; i < 300 && stat((dataFolder + "/Rirozere.ini").c_str(), &st) != 0; ++i)
        usleep(100000);
    // The start is over once the settings file is there; the hand-over finds the program by the
    // folder it recorded then.
    sleep(2);
    task.Ausfuehrungszeit = localNowDays() + dueInSeconds / 86400.0;
    const int fd = open((dataFolder + "/Schedule8.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, &task, sizeof task) != ssize_t(sizeof task)) return "no task list";
    close(fd);
    const pid_t starter = spawn(VX_JOBTENDER, nullptr, log);

    const bool done = ended(main, 240);
    if (!done) kill(main, SIGKILL);
    kill(starter, SIGTERM);
    if (!ended(starter, 20)) kill(starter, SIGKILL);
    if (!done) {
        waitpid(main, nullptr, 0);
        return "the main program did not end after the task:\n" + vxtest::readFile(log);
    }
    return {};
}

class UnattendedTask : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(UnattendedTask, AFreeSpaceTaskWipesTheUsersImageWithNobodyAtTheScreen) {
    VX_SKIP_UNLESS_MOUNT();
    const bool ordinaryUser = GetParam();
    const uid_t uid = ordinaryUser ? vxtest::kNobody : 0;
    // Without blocks kept for root, what an ordinary user writes can reach every free block.
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 24 << 20, false);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(vxtest::runCommand({"tune2fs", "-m", "0", image.image()}).exitCode, 0);
    ASSERT_TRUE(image.mount()) << image.error();
    for (int i = 0; i < 3; ++i) {
        std::string text;
        while (text.size() < 300000) text += marker(i);
        const std::string path = image.mountPoint() + "/m" + std::to_string(i);
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        unlink(path.c_str());
    }
    sync();
    ASSERT_EQ(chown(image.mountPoint().c_str(), uid, uid), 0);
    ASSERT_TRUE(vxtest::letOthersReach(image.mountPoint()));

    const std::string base = vxtest::Sandbox::current().makeDir("session");
    ASSERT_TRUE(vxtest::letOthersReach(base));
    chown(base.c_str(), uid, uid);
    const UserFolders folders(base, uid);

    TShredderTask task{};
    task.Aktiv = 1;
    task.Auftrag = vx::base::taShredder;
    task.Zeitplan = vx::base::tfOneShot;
    task.SetBeschreibung("Freispeicher des Sticks");
    task.SetKommando(QStringLiteral("\"Freispeicher | %1\"")
                         .arg(QString::fromStdString(image.mountPoint())));
    // The main program ends after the task: the test knows when it is done.
    task.SetUID("shutdown");

    std::string failure;
    if (ordinaryUser) {
        const vxtest::OtherUserRun run =
            vxtest::runAsUser(uid, [&] { return runUnattended(folders, task, 20); });
        ASSERT_TRUE(run.ran) << run.output;
        failure = run.output;
    } else {
        const pid_t child = fork();
        if (child == 0) {
            const std::string report = runUnattended(folders, task, 20);
            _exit(report.empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failure = vxtest::readFile(folders.tmp + "/programs.log");
    }
    EXPECT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(image.unmount());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(image.imageContains(marker(i))) << marker(i);
}

INSTANTIATE_TEST_SUITE_P(AsUserAndRoot, UnattendedTask, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OrdinaryUser" : "Root"; });
