#include "platform/system_shutdown.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "platform/process.h"

namespace vx::platform {

namespace {

std::mutex backendLock;
ShutdownBackend testBackend;

// DPMS through the X libraries, loaded when asked: the programs need no X link otherwise, and a
// session without X simply has no monitor to switch.
bool monitorOff(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "no X display";
        return false;
    }
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xext = x11 ? dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
    struct Close {
        void* a;
        void* b;
        ~Close() {
            if (b) dlclose(b);
            if (a) dlclose(a);
        }
    } close{x11, xext};
    if (!xext) {
        error = "the X libraries are missing";
        return false;
    }
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using Flush = int (*)(void*);
    using Capable = int (*)(void*);
    using Enable = int (*)(void*);
    using ForceLevel = int (*)(void*, unsigned short);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
    auto capable = reinterpret_cast<Capable>(dlsym(xext, "DPMSCapable"));
    auto enable = reinterpret_cast<Enable>(dlsym(xext, "DPMSEnable"));
    auto forceLevel = reinterpret_cast<ForceLevel>(dlsym(xext, "DPMSForceLevel"));
    if (!openDisplay || !closeDisplay || !flush || !capable || !enable || !forceLevel) {
        error = "the X libraries lack DPMS";
        return false;
    }
    void* dpy = openDisplay(display);
    if (!dpy) {
        error = "the X display cannot be opened";
        return false;
    }
    bool done = false;
    if (capable(dpy)) {
        constexpr unsigned short DPMSModeOff = 3;
        enable(dpy);
        forceLevel(dpy, DPMSModeOff);
        flush(dpy);
        done = true;
    } else {
        error = "the X display does no power management";
    }
    closeDisplay(dpy);
    return done;
}

bool systemBackend(ShutdownAction action, const std::vector<std::string>& argv,
                   std::string& error) {
    if (action == ShutdownAction::MonitorOff) return monitorOff(error);
    if (argv.empty()) {
        error = "this process belongs to no login session";
        return false;
    }
    const RunResult run = runProgram(argv, 60000);
    if (run.exitCode == 0) return true;
    error = !run.started ? argv[0] + " cannot be started"
            : run.timedOut ? argv[0] + " did not answer"
                           : run.errors;
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    if (error.empty()) error = argv[0] + " failed with " + std::to_string(run.exitCode);
    return false;
}

}  // namespace

bool shutdownActionOf(const std::string& mode, ShutdownAction& action) {
    if (mode == "1") action = ShutdownAction::PowerOff;
    else if (mode == "2") action = ShutdownAction::Reboot;
    else if (mode == "3") action = ShutdownAction::LogOff;
    else if (mode == "4") action = ShutdownAction::MonitorOff;
    else return false;
    return true;
}

std::vector<std::string> shutdownCommand(ShutdownAction action) {
    switch (action) {
        case ShutdownAction::PowerOff: return {"systemctl", "poweroff"};
        case ShutdownAction::Reboot: return {"systemctl", "reboot"};
        case ShutdownAction::LogOff: {
            const char* session = std::getenv("XDG_SESSION_ID");
            if (!session || !*session) return {};
            return {"loginctl", "terminate-session", session};
        }
        case ShutdownAction::MonitorOff: return {};
    }
    return {};
}

void setShutdownBackendForTesting(ShutdownBackend backend) {
    std::lock_guard lock(backendLock);
    testBackend = std::move(backend);
}

bool ShutdownWindows(const std::string& Mode, bool /*Force*/, std::string* error) {
    std::string reason;
    ShutdownAction action;
    bool done = false;
    if (!shutdownActionOf(Mode, action)) {
        reason = "unknown mode \"" + Mode + "\"";
    } else {
        ShutdownBackend backend;
        {
            std::lock_guard lock(backendLock);
            backend = testBackend;
        }
        const std::vector<std::string> argv = shutdownCommand(action);
        done = backend ? backend(action, argv, reason) : systemBackend(action, argv, reason);
    }
    if (error) *error = done ? std::string() : reason;
    return done;
}

}  // namespace vx::platform
