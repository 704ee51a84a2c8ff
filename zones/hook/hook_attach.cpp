// Deciding once, when the library is loaded, whether this process is watched at all.
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ipc.h"
#include "zones/hook/hook_state.h"
#include "zones/injection_state.h"
#include "zones/zone_mask.h"

namespace vx::zones::hook {
namespace {

// Words that mark the suite's own programs; a program file name holding one is never watched.
constexpr char kOwnProgramTable[6][20] = {"VXWIPEZONE", "VXSHREDDER", "QUARANTINE",
                                          "CLICKWARDEN", "WIPEZONE", "VXBRIGHTWELL"};

// The zone queue's socket, where platform/ipc puts the user's queue of that name: the session's
// runtime folder, else logind's folder of the user, else the private folder in the home (never a
// folder all users share). The name is plain, so its file is "queue.<name>".
bool queueSocketPath(char (&out)[108]) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const unsigned uid = static_cast<unsigned>(getuid());
    int n = -1;
    if (runtime && *runtime) {
        n = std::snprintf(out, sizeof out, "%s/vellumtrex/queue.%s", runtime, kZoneQueueName);
    } else {
        char logind[40];
        std::snprintf(logind, sizeof logind, "/run/user/%u", uid);
        struct stat st {};
        const char* home = std::getenv("HOME");
        if (lstat(logind, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
            (st.st_mode & 077) == 0)
            n = std::snprintf(out, sizeof out, "%s/vellumtrex/queue.%s", logind, kZoneQueueName);
        else if (home && home[0] == '/')
            n = std::snprintf(out, sizeof out, "%s/%s/queue.%s", home, platform::kHomeRunFolder,
                              kZoneQueueName);
    }
    if (n <= 0 || static_cast<size_t>(n) >= sizeof out) {
        out[0] = 0;
        return false;
    }
    return true;
}

}  // namespace

// Constant-initialised: no guard variable (a lock) on the call path.
constinit HookState g_state;

HookState& hookState() { return g_state; }

bool isOwnProgramName(const char* name) {
    char upper[256];
    size_t n = 0;
    for (; name[n] && n + 1 < sizeof upper; ++n) {
        const char c = name[n];
        upper[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[n] = 0;
    for (const char* word : kOwnProgramTable)
        if (std::strstr(upper, word)) return true;
    return false;
}

void attachHook() {
    HookState& state = hookState();
    // Root's processes and those that gained rights at exec are never steered by a user's monitor.
    if (geteuid() == 0 || getauxval(AT_SECURE) != 0) return;

    // A test seam with bounds: it can only make this process's own deletes wait longer or shorter.
    if (const char* wait = std::getenv("VELLUMTREX_ZONE_QUERY_TIMEOUT_MS"); wait && *wait) {
        char* end = nullptr;
        const unsigned long ms = std::strtoul(wait, &end, 10);
        if (end && *end == 0 && ms >= 100 && ms <= 10000) state.queryTimeoutMs = static_cast<uint32_t>(ms);
    }

    const char* folder = std::getenv("VELLUMTREX_SYSTEM_RUN_DIR");
    if (!folder || !*folder) folder = "/run/vellumtrex";
    char mask[kMaxExclusionMask];
    if (!sessionSwitchedOn(folder, ownSessionId(), mask)) return;

    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return;
    exe[len] = 0;
    const char* slash = std::strrchr(exe, '/');
    const char* name = slash ? slash + 1 : exe;
    // The file name only: a program kept in a folder named like one of ours is still watched.
    if (isOwnProgramName(name) || anyMaskMatches(mask, name)) return;

    putZoneText(state.programName, exe, static_cast<size_t>(len), false);
    if (!queueSocketPath(state.queuePath)) return;
    state.active.store(true);
}

}  // namespace vx::zones::hook
