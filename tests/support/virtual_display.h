#pragma once
// An X server of its own (Xvfb) with a window manager (openbox) for the tests that need real
// window frames and real input events: where a window lands, and a key that closes a box. On
// request a notification area (trayer) comes up or goes while the programs run. Every process is
// ended, by its id, when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command.h"

namespace vxtest {

class VirtualDisplay {
  public:
    VirtualDisplay() { start(); }
    ~VirtualDisplay() {
        stop(tray_);
        stop(wm_);
        stop(server_);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the display could not be had; why() says what is missing.
    bool ok() const { return !display_.empty() && wm_ > 0; }
    const std::string& why() const { return why_; }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Runs an X client (xwininfo, xdotool) on this display.
    CommandResult run(std::vector<std::string> argv) const {
        argv.insert(argv.begin(), {"env", "DISPLAY=" + display_});
        return runCommand(argv);
    }

    // A notification area on this display (trayer, a panel holding the XEmbed tray); false, with
    // why(), when it cannot be had.
    bool startTray() {
        if (!haveProgram("trayer")) {
            why_ = "trayer is not installed (scripts/packages.txt)";
            return false;
        }
        if (tray_ > 0) return true;
        tray_ = fork();
        if (tray_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("trayer", "trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                   "request", "--height", "24", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Its panel is on the screen once it holds the tray.
        if (!waitUntil([this] { return run({"xwininfo", "-root", "-tree"}).output.find(
                                           "(\"panel\" \"trayer\")") != std::string::npos; })) {
            why_ = "trayer did not come up";
            stop(tray_);
            return false;
        }
        return true;
    }
    void stopTray() { stop(tray_); }
    // The icons of the program whose WM_CLASS instance is `clientName` that the tray holds: the
    // windows of that class in the panel's subtree.
    int trayIcons(const std::string& clientName) const {
        const std::string tree = run({"xwininfo", "-root", "-tree"}).output;
        const std::string key = "(\"" + clientName + "\" ";
        int n = 0;
        size_t panelIndent = std::string::npos;
        size_t start = 0;
        while (start < tree.size()) {
            size_t end = tree.find('\n', start);
            if (end == std::string::npos) end = tree.size();
            const std::string line = tree.substr(start, end - start);
            start = end + 1;
            const size_t indent = line.find_first_not_of(' ');
            if (indent == std::string::npos) continue;
            if (panelIndent == std::string::npos) {
                if (line.find("(\"panel\" \"trayer\")") != std::string::npos) panelIndent = indent;
                continue;
            }
            if (indent <= panelIndent) break;  // past the panel's subtree
            if (line.find(key) != std::string::npos) ++n;
        }
        return n;
    }

    // Polls `ready` until it holds (false after about ten seconds).
    template <typename Fn>
    static bool waitUntil(Fn&& ready, int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ready();
    }

  private:
    void start() {
        for (const char* tool : {"Xvfb", "openbox", "xprop"}) {
            if (!haveProgram(tool)) {
                why_ = std::string(tool) + " is not installed (scripts/packages.txt)";
                return;
            }
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            why_ = "no pipe";
            return;
        }
        server_ = fork();
        if (server_ == 0) {
            // The server writes its display number to fd 3 once it accepts clients.
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + number;

        wm_ = fork();
        if (wm_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The manager is in charge once it announces itself on the root window.
        const bool managed = waitUntil([this] {
            const CommandResult r = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return r.exitCode == 0 && r.output.find("window id") != std::string::npos;
        });
        if (!managed) {
            why_ = "openbox did not take over the display";
            stop(wm_);
        }
    }

    static void stop(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    pid_t server_ = -1;
    pid_t wm_ = -1;
    pid_t tray_ = -1;
    std::string display_;
    std::string why_;
};

}  // namespace vxtest
