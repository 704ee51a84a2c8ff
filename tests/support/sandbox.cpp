#include "tests/support/sandbox.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/images.h"

// Leaks the leak checker finds in system libraries that programs under test load (the desktop bus
// client of Qt's platform plugins keeps its buffers until the process ends); ours are not listed.
// The sanitizer runtime asks every program for this text itself, so no test depends on an
// environment variable reaching it. Every test program holds this file: its main sets up the sandbox.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace vxtest {
namespace {

Sandbox g_current;

const char* const kVariables[] = {"HOME",           "XDG_CONFIG_HOME",        "XDG_DATA_HOME",
                                  "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",        "TMPDIR",
                                  "TMP",            "TEMP",                   "VELLUMTREX_REGISTRY_DIR",
                                  "XDG_DATA_DIRS",  "XDG_CONFIG_DIRS",        "XDG_STATE_HOME",
                                  "VELLUMTREX_SYSTEM_RUN_DIR", "VELLUMTREX_PRELOAD_LIST",
                                  "VELLUMTREX_SPOOL_DIR", "VELLUMTREX_SYSTEM_ROOT", "PATH"};

// The tests run as root on a real machine: whatever a test or a program it starts asks of the
// service and login managers, it never powers off, reboots, suspends or ends a session of the
// machine, and it never empties the machine's package cache or journal (the administrator's
// cleaning plug-ins run those). These stand before the real tools in PATH and refuse just those
// verbs.
constexpr const char* kRefusingTools[] = {"systemctl", "loginctl", "shutdown", "poweroff", "reboot",
                                          "halt",      "apt-get",  "journalctl"};
constexpr const char kRefusingTool[] = R"(#!/bin/sh
tool=${0##*/}
case "$tool" in shutdown|poweroff|reboot|halt) echo "refused in the test sandbox: $tool $*" >&2; exit 1 ;; esac
for arg in "$@"; do
  case "$tool:$arg" in
    apt-get:clean|apt-get:autoclean|apt-get:autoremove|apt-get:install|apt-get:remove|apt-get:purge|apt-get:upgrade|apt-get:dist-upgrade|apt-get:full-upgrade|journalctl:--vacuum-*|journalctl:--rotate|journalctl:--flush|journalctl:--relinquish-var)
      echo "refused in the test sandbox: $tool $*" >&2; exit 1 ;;
  esac
done
for arg in "$@"; do
  case "$arg" in
    poweroff|reboot|halt|kexec|suspend|hibernate|hybrid-sleep|suspend-then-hibernate|sleep|terminate-session|terminate-user|terminate-seat|kill-session|kill-user|lock-sessions|isolate|emergency|rescue|default|exit|switch-root)
      echo "refused in the test sandbox: $tool $*" >&2; exit 1 ;;
  esac
done
for dir in /usr/bin /bin /usr/sbin /sbin; do
  [ -x "$dir/$tool" ] && exec "$dir/$tool" "$@"
done
echo "$tool: not installed" >&2
exit 127
)";

std::map<std::string, std::string> g_saved;  // value or "\x01" for unset

void saveEnvironment() {
    g_saved.clear();
    for (const char* name : kVariables) {
        const char* v = getenv(name);
        g_saved[name] = v ? v : "\x01";
    }
}

void restoreEnvironment() {
    for (const auto& [name, value] : g_saved) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    g_saved.clear();
}

void mkdirs(const std::string& path, mode_t mode = 0755) {
    std::string partial;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        partial += "/" + part;
        if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + partial + ": " + std::strerror(errno));
    }
}

// Mount points below root, deepest first, read from the kernel's table.
std::vector<std::string> mountsBelow(const std::string& root) {
    std::vector<std::string> found;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, fsroot, point;
        fields >> id >> parent >> devno >> fsroot >> point;
        // mountinfo escapes blanks as \040; our sandbox paths have none
        if (point.rfind(root + "/", 0) == 0) found.push_back(point);
    }
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return found;
}

int removeEntry(const char* path, const struct stat*, int flag, struct FTW*) {
    if (flag == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

}  // namespace

const Sandbox& Sandbox::current() { return g_current; }

std::string Sandbox::makeDir(const std::string& name) const {
    std::string path = tmpDir_ + "/" + name;
    mkdirs(path);
    return path;
}

std::string Sandbox::writeFile(const std::string& relPath, const std::string& content) const {
    std::string path = relPath.empty() || relPath[0] != '/' ? tmpDir_ + "/" + relPath : relPath;
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) mkdirs(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

void Sandbox::create() {
    // Short root: socket paths in the runtime folder must stay below 108 bytes.
    const char* base = "/tmp";
    std::string templ = std::string(base) + "/vxt-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create the test sandbox");
    root_ = buf.data();
    home_ = root_ + "/home";
    configHome_ = home_ + "/.config";
    dataHome_ = home_ + "/.local/share";
    cacheHome_ = home_ + "/.cache";
    runtimeDir_ = root_ + "/run";
    tmpDir_ = root_ + "/tmp";
    registryDir_ = root_ + "/registry";
    for (const auto* p : {&home_, &configHome_, &dataHome_, &cacheHome_, &tmpDir_, &registryDir_})
        mkdirs(*p);
    mkdirs(runtimeDir_, 0700);
    chmod(runtimeDir_.c_str(), 0700);

    saveEnvironment();
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    setenv("XDG_CACHE_HOME", cacheHome_.c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ + "/.local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    setenv("TMPDIR", tmpDir_.c_str(), 1);
    setenv("TMP", tmpDir_.c_str(), 1);
    setenv("TEMP", tmpDir_.c_str(), 1);
    setenv("VELLUMTREX_REGISTRY_DIR", registryDir_.c_str(), 1);
    // The machine's services, preload list and spool are never reached: a test that talks to a
    // system service starts its own in these places.
    setenv("VELLUMTREX_SYSTEM_RUN_DIR", (root_ + "/system-run").c_str(), 1);
    setenv("VELLUMTREX_PRELOAD_LIST", (root_ + "/etc/ld.so.preload").c_str(), 1);
    setenv("VELLUMTREX_SPOOL_DIR", (root_ + "/spool").c_str(), 1);
    // The scanner reads the machine's folders (/etc, /usr/local, the package database) below this
    // root: a test plants there what it needs.
    setenv("VELLUMTREX_SYSTEM_ROOT", (root_ + "/system").c_str(), 1);
    unsetenv("XDG_DATA_DIRS");
    unsetenv("XDG_CONFIG_DIRS");

    const std::string bin = root_ + "/bin";
    mkdirs(bin);
    for (const char* tool : kRefusingTools) {
        const std::string path = bin + "/" + tool;
        std::ofstream(path, std::ios::trunc) << kRefusingTool;
        chmod(path.c_str(), 0755);
    }
    const char* path = getenv("PATH");
    setenv("PATH", (bin + ":" + (path && *path ? path : "/usr/bin:/bin")).c_str(), 1);
}

void Sandbox::destroy() {
    if (root_.empty()) return;
    for (const auto& point : mountsBelow(root_)) {
        // A test that forgot its mount must not make us delete into the mounted volume.
        if (umount2(point.c_str(), 0) != 0) {
            runCommand({"umount", point});
        }
    }
    if (mountsBelow(root_).empty()) {
        nftw(root_.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    } else {
        std::fprintf(stderr, "sandbox: %s still has mounts; left in place\n", root_.c_str());
    }
    restoreEnvironment();
    *this = Sandbox{};
}

namespace {
class SandboxListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_current.create(); }
    void OnTestEnd(const ::testing::TestInfo&) override { g_current.destroy(); }
};
}  // namespace

void installSandbox() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SandboxListener);
}

bool isRoot() { return geteuid() == 0; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool canMount(std::string* why) {
    static std::once_flag once;
    static bool ok = false;
    static std::string reason;
    std::call_once(once, [] {
        if (!isRoot()) {
            reason = "needs root";
            return;
        }
        if (!haveProgram("mkfs.ext4") || !haveProgram("mount")) {
            reason = "mkfs.ext4 or mount missing";
            return;
        }
        // Probe with a real loop mount: containers often deny it even to root.
        char dir[] = "/tmp/vxprobe-XXXXXX";
        if (!mkdtemp(dir)) {
            reason = "cannot create a probe folder";
            return;
        }
        std::string image = std::string(dir) + "/probe.img", point = std::string(dir) + "/m";
        mkdir(point.c_str(), 0755);
        if (truncate(image.c_str(), 0) != 0) {
            FILE* f = std::fopen(image.c_str(), "w");
            if (f) std::fclose(f);
        }
        if (truncate(image.c_str(), 4 << 20) == 0 &&
            runCommand({"mkfs.ext4", "-q", "-F", image}).exitCode == 0) {
            auto r = runCommand({"mount", "-o", "loop", image, point});
            if (r.exitCode == 0) {
                ok = true;
                runCommand({"umount", point});
            } else {
                reason = "loop mount refused: " + r.output;
            }
        } else {
            reason = "cannot make a probe image";
        }
        unlink(image.c_str());
        rmdir(point.c_str());
        rmdir(dir);
    });
    if (why) *why = reason;
    return ok;
}

}  // namespace vxtest
