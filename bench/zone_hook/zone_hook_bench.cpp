// Microseconds per unlink of small files (4 KiB) that lie in no zone, by a child process that
// deletes them one by one: without the hook library, with it and no monitor answering, and with it
// and the service host answering every query. The three rows run in turn, ROUNDS times (so that a
// machine whose load moves spreads it over all three alike); the medians and their ratio to the
// plain unlink close the output.
//
//   vx_zone_hook_bench [--folder DIR] [--files N] [--rounds ROUNDS]
// DIR: where the files are made (default $TMPDIR or /tmp). Run as root, the children run as nobody,
// since the hook stays out of root's processes.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

constexpr uid_t kNobody = 65534;

uid_t g_user = 0;
std::string g_base, g_runtime, g_state;

void becomeUser() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(g_user) != 0 || setuid(g_user) != 0) _exit(3);
}

std::vector<std::string> childEnv(bool hook) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + g_base,
                                    "XDG_RUNTIME_DIR=" + g_runtime,
                                    "VELLUMTREX_SYSTEM_RUN_DIR=" + g_state};
    if (hook) env.push_back(std::string("LD_PRELOAD=") + VX_ZONE_HOOK);
    return env;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(out, 1);
    becomeUser();
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

std::string readAll(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    return text;
}

void makeDir(const std::string& path, mode_t mode) {
    mkdir(path.c_str(), mode);
    chmod(path.c_str(), mode);
    if (chown(path.c_str(), g_user, g_user) != 0) {
    }
}

bool makeFiles(const std::string& dir, int count) {
    static const std::string block(4096, 'b');
    for (int i = 0; i < count; ++i) {
        const std::string path = dir + "/f" + std::to_string(i);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            return false;
        if (fchown(fd, g_user, g_user) != 0) {
        }
        close(fd);
    }
    return true;
}

// The child: deletes every file of the folder, timing the deletes only.
int unlinkChild(const char* dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(std::string(dir) + "/" + e->d_name);
        closedir(d);
    }
    const auto start = std::chrono::steady_clock::now();
    size_t failed = 0;
    for (const auto& n : names) failed += unlink(n.c_str()) != 0;
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu %zu %.3f\n", names.size(), failed, names.empty() ? 0.0 : us / names.size());
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--unlink-child") == 0) return unlinkChild(argv[2]);
    std::string folder;
    int files = 20000, rounds = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
        else if (std::strcmp(argv[i], "--files") == 0) files = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (folder.empty()) folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    g_user = geteuid() == 0 ? kNobody : geteuid();

    std::string templ = folder + "/vx-zone-bench-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_base = templ;
    chmod(g_base.c_str(), 0755);
    g_runtime = g_base + "/run";
    g_state = g_base + "/state";
    const std::string data = g_base + "/data", work = g_base + "/files";
    makeDir(g_runtime, 0700);
    mkdir(g_state.c_str(), 0755);
    makeDir(data, 0755);
    makeDir(work, 0755);
    makeDir(g_base + "/zone", 0755);
    // The hook is on only inside a login; outside one (a build container) open one as pam does.
    if (vx::platform::processSessionId(getpid()) == 0) {
        const int fd = open("/proc/self/loginuid", O_WRONLY | O_CLOEXEC);
        const std::string uid = std::to_string(getuid());
        if (fd < 0 || write(fd, uid.data(), uid.size()) != static_cast<ssize_t>(uid.size()))
            std::fprintf(stderr, "no login session: the hook stays inert\n");
        if (fd >= 0) close(fd);
    }
    // This session switched on; the one zone lies elsewhere, so the monitor, when asked, answers
    // "leave alone".
    const std::string state = "session=" + std::to_string(vx::platform::processSessionId(getpid())) + "\n";
    FILE* f = std::fopen((g_state + "/wipezone.state").c_str(), "w");
    if (f) std::fputs(state.c_str(), f), std::fclose(f);
    chmod((g_state + "/wipezone.state").c_str(), 0644);
    f = std::fopen((data + "/VXWipezone.ini").c_str(), "w");
    if (f) std::fprintf(f, "[0]\nZone=%s/zone/*.*\n", g_base.c_str()), std::fclose(f);

    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    self[len] = 0;

    struct Row {
        const char* name;
        bool hook, monitor;
    } rows[] = {{"ohne Bibliothek", false, false},
                {"mit Bibliothek, ohne Überwachung", true, false},
                {"mit Bibliothek und Überwachung", true, true}};
    std::printf("%d Dateien zu 4 KiB außerhalb jeder Zone, %s\n", files, work.c_str());
    std::vector<double> times[3];
    for (int round = 0; round < rounds; ++round)
    for (int r = 0; r < 3; ++r) {
        const Row& row = rows[r];
        if (!makeFiles(work, files)) {
            std::fprintf(stderr, "cannot make the files\n");
            return 1;
        }
        sync();
        pid_t host = -1;
        int hostOut[2] = {-1, -1};
        if (row.monitor) {
            if (pipe(hostOut) != 0) return 1;
            host = spawn({VX_ZONE_HOST, "--data", data}, childEnv(false), hostOut[1]);
            close(hostOut[1]);
            std::string said;
            char buf[256];
            while (said.find("# bereit") == std::string::npos) {
                pollfd p{hostOut[0], POLLIN, 0};
                if (poll(&p, 1, 10000) <= 0) break;
                const ssize_t n = read(hostOut[0], buf, sizeof buf);
                if (n <= 0) break;
                said.append(buf, static_cast<size_t>(n));
            }
            if (said.find("# bereit") == std::string::npos) {
                std::fprintf(stderr, "the service host did not come up\n");
                return 1;
            }
            // Its log lines are not read further: discard them.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, hostOut[0]);
        }
        int out[2];
        if (pipe(out) != 0) return 1;
        const pid_t child = spawn({self, "--unlink-child", work}, childEnv(row.hook), out[1]);
        close(out[1]);
        const std::string result = readAll(out[0]);
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (host > 0) {
            kill(host, SIGTERM);
            waitpid(host, &status, 0);
            close(hostOut[0]);
        }
        size_t count = 0, failed = 0;
        double us = 0;
        if (std::sscanf(result.c_str(), "%zu %zu %lf", &count, &failed, &us) != 3) {
            std::fprintf(stderr, "%s: the child reported nothing\n", row.name);
            continue;
        }
        std::printf("%-36s %8.2f µs je unlink (%zu Dateien, %zu Fehler)\n", row.name, us, count, failed);
        if (failed == 0) times[r].push_back(us);
    }
    if (rounds > 1) {
        double plain = 0;
        std::printf("Mediane aus %d Runden:\n", rounds);
        for (int r = 0; r < 3; ++r) {
            auto& t = times[r];
            if (t.empty()) continue;
            std::sort(t.begin(), t.end());
            const double median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
            if (r == 0) plain = median;
            std::printf("%-36s %8.2f µs je unlink (%.2f ×)\n", rows[r].name, median,
                        plain > 0 ? median / plain : 0.0);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_base, ignored);
    return 0;
}
