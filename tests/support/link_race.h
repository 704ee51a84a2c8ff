#pragma once
// A second user who owns a folder swaps it for a link to a folder of root's, over and over
// (renameat2 RENAME_EXCHANGE in a tight loop), while the test, as root, deletes files in it. What
// lies in root's folder must keep its bytes, modes and streams, and nothing may appear there.
// Needs root (the swapper drops to "nobody").
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/descriptor_walk.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

namespace vxtest {

class LinkSwapRace {
public:
    // <tmp>/<name>/ (nobody's) holds "sub" (nobody's folder, where the test's files go) and "swap",
    // a link to <tmp>/<name>-outside (root's).
    explicit LinkSwapRace(const std::string& name) {
        const auto& box = Sandbox::current();
        race_ = box.makeDir(name);
        outside_ = box.makeDir(name + "-outside");
        sub_ = race_ + "/sub";
        link_ = race_ + "/swap";
        ok_ = ::mkdir(sub_.c_str(), 0755) == 0 && ::chown(sub_.c_str(), kNobody, kNobody) == 0 &&
              ::chown(race_.c_str(), kNobody, kNobody) == 0 && ::chmod(race_.c_str(), 0755) == 0 &&
              ::chmod(outside_.c_str(), 0755) == 0 &&
              ::symlink(outside_.c_str(), link_.c_str()) == 0 && letOthersReach(race_);
    }
    ~LinkSwapRace() { stop(); }

    bool ok() const { return ok_; }
    const std::string& sub() const { return sub_; }
    const std::string& link() const { return link_; }

    // A file of root's outside (mode 0640), optionally with a named stream.
    void putOutside(const std::string& rel, const std::string& stream = {}) {
        const std::string path = outside_ + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Sandbox::current().writeFile(path, "root's " + rel);
        ::chmod(path.c_str(), 0640);
        if (!stream.empty()) ::setxattr(path.c_str(), ("user." + stream).c_str(), "kept", 4, 0);
    }

    // Writes a file (and its folders, and a stream) into the real "sub", under whatever name it has
    // at the moment: through the walk, retried while "sub" is the link.
    bool putInside(const std::string& rel, const std::string& stream = {}) {
        for (int attempt = 0; attempt < 100000; ++attempt) {
            vx::platform::UniqueFd dir(vx::platform::openNoFollow(sub_, O_PATH | O_DIRECTORY));
            if (!dir.ok()) continue;
            std::string folder, name = rel;
            const size_t slash = rel.rfind('/');
            if (slash != std::string::npos) {
                folder = rel.substr(0, slash);
                name = rel.substr(slash + 1);
            }
            std::stringstream parts(folder);
            for (std::string part; std::getline(parts, part, '/');) {
                ::mkdirat(dir.get(), part.c_str(), 0755);
                dir.reset(vx::platform::openEntry(dir.get(), part, O_PATH | O_DIRECTORY));
                if (!dir.ok()) return false;
            }
            vx::platform::UniqueFd file(
                vx::platform::openEntry(dir.get(), name, O_WRONLY | O_CREAT | O_TRUNC, 0644));
            const std::string data(3000, 'i');
            if (!file.ok() || ::write(file.get(), data.data(), data.size()) != 3000) return false;
            if (!stream.empty() &&
                ::fsetxattr(file.get(), ("user." + stream).c_str(), "inside", 6, 0) != 0)
                return false;
            return true;
        }
        return false;
    }

    // Keeps the outside's state as it is now: what outsideChanges() compares with.
    void remember() { before_ = snapshot(); }

    // Starts the swapper (and remembers the outside).
    void start() {
        remember();
        const std::string race = race_;
        swapper_ = std::thread([this, race] {
            run_ = runAsUser(kNobody, [race] {
                const int dir = ::open(race.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                long swaps = 0;
                for (long i = 0; dir >= 0 && i < 50'000'000; ++i) {
                    if ((i & 255) == 0 && ::faccessat(dir, "stop", F_OK, AT_SYMLINK_NOFOLLOW) == 0)
                        break;
                    if (::renameat2(dir, "sub", dir, "swap", RENAME_EXCHANGE) == 0) ++swaps;
                }
                // "sub" ends as the folder again.
                struct stat st {};
                if (::fstatat(dir, "sub", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                    ::renameat2(dir, "sub", dir, "swap", RENAME_EXCHANGE);
                return std::to_string(swaps);
            });
        });
    }

    // Ends the swapper; the number of swaps it made (0 when it could not run).
    long stop() {
        if (!swapper_.joinable()) return swaps_;
        Sandbox::current().writeFile(race_ + "/stop", "");
        swapper_.join();
        ::unlink((race_ + "/stop").c_str());
        swaps_ = run_.ran && !run_.output.empty() ? std::stol(run_.output) : 0;
        return swaps_;
    }

    // What differs outside from what remember() saw: empty when nothing.
    std::string outsideChanges() const {
        const auto now = snapshot();
        std::string changes;
        for (const auto& [path, state] : before_) {
            auto it = now.find(path);
            if (it == now.end()) changes += "gone: " + path + "\n";
            else if (it->second != state) changes += "changed: " + path + "\n";
        }
        for (const auto& [path, state] : now)
            if (!before_.count(path)) changes += "appeared: " + path + "\n";
        return changes;
    }

    // The state of every entry outside: kind, mode, owner, content and streams.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outside_)) {
            const std::string path = entry.path().string();
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            std::string state = std::to_string(st.st_mode) + "/" + std::to_string(st.st_uid);
            if (S_ISREG(st.st_mode)) {
                state += "/" + readFile(path);
                char value[64] = {};
                const ssize_t n = ::lgetxattr(path.c_str(), "user.s", value, sizeof value);
                if (n > 0) state += "/" + std::string(value, static_cast<size_t>(n));
            }
            out[path] = state;
        }
        return out;
    }

private:
    std::string race_, outside_, sub_, link_;
    bool ok_ = false;
    std::thread swapper_;
    OtherUserRun run_;
    long swaps_ = 0;
    std::map<std::string, std::string> before_;
};

}  // namespace vxtest
