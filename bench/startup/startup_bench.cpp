// Seconds from the start of a program to its first window on the screen (its map on an Xvfb of
// its own), for the main program and for a bare Qt window, warm (after a start that read every
// file) and cold (page cache dropped before each start, as root). Every start gets a fresh
// sandbox of its own (HOME, XDG folders, runtime, registry, run folder), readied by one start
// that is not timed, so that the timed starts are ordinary ones, not a very first start.
//
//   vx_startup_bench [--rounds N] [--program PATH]
// The programs take turns round by round; the medians close the output.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string g_display;

// An Xvfb of our own; its display name.
pid_t startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1), dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    size_t have = 0;
    while (have < sizeof buf - 1) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(fds[0], buf + have, sizeof buf - 1 - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
        if (std::strchr(buf, '\n')) break;
    }
    close(fds[0]);
    const int number = std::atoi(buf);
    if (have == 0) return -1;
    g_display = ":" + std::to_string(number);
    return pid;
}

struct Sandbox {
    std::string root;
    std::vector<std::string> env() const {
        return {"PATH=/usr/bin:/bin", "DISPLAY=" + g_display, "QT_QPA_PLATFORM=xcb",
                "HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/home/.config",
                "XDG_DATA_HOME=" + root + "/home/.local/share",
                "XDG_CACHE_HOME=" + root + "/home/.cache",
                "XDG_STATE_HOME=" + root + "/home/.local/state", "XDG_RUNTIME_DIR=" + root + "/run",
                "TMPDIR=" + root + "/tmp", "VELLUMTREX_REGISTRY_DIR=" + root + "/registry",
                "VELLUMTREX_SYSTEM_RUN_DIR=" + root + "/system-run",
                "VELLUMTREX_PRELOAD_LIST=" + root + "/etc/ld.so.preload",
                "VELLUMTREX_SPOOL_DIR=" + root + "/spool"};
    }
};

Sandbox makeSandbox() {
    std::string templ = (std::filesystem::temp_directory_path() / "vx-startup-XXXXXX").string();
    if (!mkdtemp(templ.data())) return {};
    for (const char* d : {"/home", "/home/.config", "/home/.local", "/home/.local/share",
                          "/home/.local/state", "/home/.cache", "/run", "/tmp", "/registry",
                          "/system-run", "/etc", "/spool"})
        mkdir((templ + d).c_str(), 0700);
    return {templ};
}

void dropCaches() {
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd >= 0) {
        if (write(fd, "3", 1) != 1) {
        }
        close(fd);
    }
}

// Starts the program and waits for its first top-level window to be mapped; the seconds it took,
// or a negative value. The program is ended (SIGTERM, as at a logout) afterwards.
double timeToWindow(Display* dpy, const std::string& program, const Sandbox& box) {
    XSync(dpy, True);  // nothing of an earlier start counts
    std::vector<std::string> env = box.env();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1), dup2(null, 2);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), envp.data());
        _exit(127);
    }
    double seconds = -1;
    const int xfd = ConnectionNumber(dpy);
    while (seconds < 0 && Clock::now() - start < std::chrono::seconds(30)) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && !ev.xmap.override_redirect && seconds < 0)
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (seconds >= 0) break;
        pollfd p{xfd, POLLIN, 0};
        poll(&p, 1, 100);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return -2;  // ended without a window
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return seconds;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::string quillmark = VX_QUILLMARK;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--program") == 0) quillmark = argv[i + 1];
    }
    const pid_t xvfb = startXvfb();
    if (xvfb < 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Display* dpy = nullptr;
    for (int i = 0; i < 50 && !dpy; ++i) {
        dpy = XOpenDisplay(g_display.c_str());
        if (!dpy) usleep(100000);
    }
    if (!dpy) {
        std::fprintf(stderr, "cannot open %s\n", g_display.c_str());
        kill(xvfb, SIGTERM);
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    const bool cold = geteuid() == 0;

    struct Row {
        const char* name;
        std::string program;
        std::vector<double> warm, cold;
    } rows[] = {{"bloßes Qt-Fenster", VX_BARE_WINDOW, {}, {}}, {"Quillmark", quillmark, {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        for (Row& row : rows) {
            const Sandbox box = makeSandbox();
            timeToWindow(dpy, row.program, box);  // the very first start, and every file read
            const double warm = timeToWindow(dpy, row.program, box);
            double coldTime = -1;
            if (cold) {
                dropCaches();
                coldTime = timeToWindow(dpy, row.program, box);
            }
            std::printf("%-20s warm %6.3f s  kalt %6.3f s\n", row.name, warm, coldTime);
            if (warm >= 0) row.warm.push_back(warm);
            if (coldTime >= 0) row.cold.push_back(coldTime);
            std::error_code ignored;
            std::filesystem::remove_all(box.root, ignored);
        }
    }
    std::printf("Mediane aus %d Runden:\n", rounds);
    const double bareWarm = median(rows[0].warm), bareCold = median(rows[0].cold);
    for (const Row& row : rows) {
        const double w = median(row.warm), c = median(row.cold);
        std::printf("%-20s warm %6.3f s (%.1f ×)  kalt %6.3f s (%.1f ×)\n", row.name, w,
                    bareWarm > 0 ? w / bareWarm : 0.0, c, bareCold > 0 ? c / bareCold : 0.0);
    }
    XCloseDisplay(dpy);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return 0;
}
