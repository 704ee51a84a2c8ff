#include "platform/console_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vx::platform {

namespace {

// Bytes a sequence starting with this lead byte has; 1 for anything that is no lead byte.
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

int statusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

std::string Utf8ChunkJoiner::take(std::string_view chunk) {
    std::string text = pending_;
    text.append(chunk);
    pending_.clear();
    // Look back over at most three bytes for the lead byte of an unfinished sequence.
    const size_t n = text.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        if (c >= 0xC0 && sequenceLength(c) > back) {
            pending_ = text.substr(n - back);
            text.resize(n - back);
        }
        break;
    }
    return text;
}

std::string Utf8ChunkJoiner::flush() {
    std::string rest;
    rest.swap(pending_);
    return rest;
}

CapturedProcess::~CapturedProcess() {
    if (out_ >= 0) close(out_);
    if (pidfd_ >= 0) close(pidfd_);
    if (pid_ > 0 && !exited_) {
        const pid_t p = pid_;
        std::thread([p] { waitpid(p, nullptr, 0); }).detach();
    }
}

bool CapturedProcess::start(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || pid_ > 0) {
        if (error) *error = "no program";
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const pid_t pid = spawnTool(argv, pipeFds[1], pipeFds[1], error);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return false;
    }
    pid_ = pid;
    out_ = pipeFds[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return true;
}

void CapturedProcess::readAvailable(const std::function<void(const std::string&)>& onOutput) {
    char buf[ReadChunk];
    while (out_ >= 0) {
        const ssize_t got = read(out_, buf, sizeof buf);
        if (got > 0) {
            std::string text = joiner_.take(std::string_view(buf, size_t(got)));
            if (!text.empty() && onOutput) onOutput(text);
            if (size_t(got) < sizeof buf) return;  // a short read: the pipe is empty for now
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        // The end of the output (or an error, which ends it as well).
        close(out_);
        out_ = -1;
        std::string rest = joiner_.flush();
        if (!rest.empty() && onOutput) onOutput(rest);
    }
}

bool CapturedProcess::poll(int timeoutMs, const std::function<void(const std::string&)>& onOutput) {
    if (ended_) return true;
    if (pid_ <= 0) return false;
    pollfd fds[2] = {{out_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    int n = ::poll(fds, 2, timeoutMs < 0 ? 0 : timeoutMs);
    if (n < 0 && errno != EINTR) n = 0;
    readAvailable(onOutput);
    if (!exited_) {
        int raw = 0;
        const pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = statusOf(raw);
        } else if (r < 0 && errno == ECHILD) {
            exited_ = true;  // reaped elsewhere: the status is lost
        }
    }
    if (exited_) {
        // A process the tool left behind may hold the pipe: take what is there and stop.
        readAvailable(onOutput);
        if (out_ >= 0) {
            close(out_);
            out_ = -1;
            std::string rest = joiner_.flush();
            if (!rest.empty() && onOutput) onOutput(rest);
        }
        ended_ = true;
    }
    return ended_;
}

int runConsoleCaptured(const std::vector<std::string>& argv,
                       const std::function<void(const std::string&)>& onOutput,
                       const std::function<void()>& pump, int pollMs, std::string* error) {
    CapturedProcess tool;
    if (!tool.start(argv, error)) return -1;
    while (!tool.poll(pollMs, onOutput))
        if (pump) pump();
    return tool.exitStatus();
}

int runProcess(const std::vector<std::string>& argv, ShowState show) {
    if (argv.empty()) return -1;
    const std::string program = argv[0].find('/') == std::string::npos ? findTool(argv[0]) : argv[0];
    if (program.empty()) return -1;
    const std::vector<std::string> args(argv.begin() + 1, argv.end());
    // The object's end reaps the tool once it has finished.
    return startProgram(program, args, show).isValid() ? 0 : -1;
}

std::string findTool(const std::string& name) {
    if (name.empty()) return {};
    auto executable = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/' && executable(dir + "/" + name)) return dir + "/" + name;
        start = end + 1;
    }
    return {};
}

}  // namespace vx::platform
