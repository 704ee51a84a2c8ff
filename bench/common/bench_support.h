#pragma once
// What every benchmark here shares: preparing untimed, dropping the caches before each timed run,
// interleaving the library with its baseline and peers round by round (so that a drift of the
// machine hits all of them alike), and printing medians and ratios.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "wipe/include/Rirozere.h"

extern char** environ;

namespace vxbench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program with an argument vector (no shell); its exit code, -1 when it did not run. Its
// output goes to the file `output` when one is named, else nowhere (quiet) or to ours; errors go
// nowhere when quiet. A non-empty `env` is the program's whole environment.
inline int run(std::vector<std::string> argv, bool quiet = true, const std::string& output = {},
               std::vector<std::string> env = {}) {
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool installed(const std::string& program) {
    const char* path = getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= list.size();) {
        const size_t end = std::min(list.find(':', at), list.size());
        if (access((list.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Writes back everything and, as root, empties the page cache, so no run finds the data of the
// previous one in memory. False when the caches could not be dropped (not root).
inline bool dropCaches() {
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, "3", 1) == 1;
    close(fd);
    return ok;
}

// CPU seconds (user, system) of this process and of its waited-for children together.
struct Cpu {
    double user = 0, system = 0;
    static Cpu now() {
        Cpu c;
        for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage u {};
            getrusage(who, &u);
            c.user += u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6;
            c.system += u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
        }
        return c;
    }
};

// One contender of a case: prepares its input untimed, then does the timed work. `work` returns
// false when it failed (the round is then not counted and the failure printed).
struct Contender {
    Contender(std::string n, std::function<bool()> p, std::function<bool()> w)
        : name(std::move(n)), prepare(std::move(p)), work(std::move(w)) {}
    std::string name;
    std::function<bool()> prepare;
    std::function<bool()> work;
    std::vector<double> seconds, cpu;
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs every contender once per round, in an order that rotates from round to round, with the
// caches dropped before each timed run; then prints the medians and each contender's time as a
// multiple of the first one's (the library). `units` (files, bytes) gives the CPU per unit.
inline void runCase(const std::string& title, std::vector<Contender>& contenders, int rounds,
                    double units = 0, const char* unitName = nullptr) {
    std::printf("\n== %s (%d rounds, medians)\n", title.c_str(), rounds);
    bool dropped = true;
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + r) % contenders.size()];
            if (c.prepare && !c.prepare()) {
                std::printf("  %s: preparing failed\n", c.name.c_str());
                continue;
            }
            dropped = dropCaches() && dropped;
            const Cpu before = Cpu::now();
            const auto start = Clock::now();
            const bool ok = c.work();
            const double secs = secondsSince(start);
            const Cpu after = Cpu::now();
            if (!ok) {
                std::printf("  %s: failed in round %d\n", c.name.c_str(), r + 1);
                continue;
            }
            c.seconds.push_back(secs);
            c.cpu.push_back(after.user - before.user + after.system - before.system);
        }
    }
    if (!dropped) std::printf("  (caches not dropped: not root)\n");
    const double reference = median(contenders.front().seconds);
    for (const Contender& c : contenders) {
        const double m = median(c.seconds);
        // The time as a multiple of the library's, and the library's rate as a share of this
        // contender's rate.
        std::printf("  %-40s %9.3f s  x%5.2f  library at %6.1f %%", c.name.c_str(), m,
                    reference > 0 ? m / reference : 0, reference > 0 ? 100 * m / reference : 0);
        if (units > 0 && unitName)
            std::printf("  CPU %.3f ms/%s", median(c.cpu) * 1000 / units, unitName);
        std::printf("  [%zu runs]\n", c.seconds.size());
    }
}

// fnShredder of the library this program links, or of another build given by path (to compare
// with an earlier build in the same run).
using ShredderFn = decltype(&fnShredder);
inline ShredderFn shredderOf(const std::string& library) {
    if (library.empty()) return &fnShredder;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<ShredderFn>(dlsym(handle, "fnShredder")) : nullptr;
}

}  // namespace vxbench
