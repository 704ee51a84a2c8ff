#pragma once
// A folder of another user that root's window shows: she swaps a pipe and a file of hers back and
// forth under a name that tells nothing of its type, and plants a link to a pipe and a link to a
// file only root may read. Meanwhile the test's event loop is timed, the pipes are watched for
// anybody waiting to read them, and the file behind the link for opens. Needs root (she is
// "nobody"); the window's event loop runs in the test's thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

namespace vxtest {

class SwappedEntries {
  public:
    // <tmp>/<name> (hers) holds "a.txt" and "daten" before the swapping starts: two entries.
    explicit SwappedEntries(const std::string& name) {
        auto& box = Sandbox::current();
        shown_ = box.makeDir(name);
        const std::string hers = box.makeDir(name + "-hers");
        secret_ = box.writeFile(name + "-roots/geheim", "root's secret");
        box.writeFile(name + "/a.txt", "a");
        swapped_ = box.writeFile(name + "/daten", "plain data");
        pipe_ = hers + "/rohr";
        other_ = hers + "/daten";
        ok_ = ::chmod(secret_.c_str(), 0600) == 0 && ::mkfifo(pipe_.c_str(), 0666) == 0 &&
              ::mkfifo(other_.c_str(), 0666) == 0;
        for (const std::string& p : {shown_, hers, swapped_, pipe_, other_})
            ok_ = ok_ && ::lchown(p.c_str(), kNobody, kNobody) == 0;
        ok_ = ok_ && letOthersReach(shown_) && letOthersReach(hers);
    }
    ~SwappedEntries() { stop(); }

    bool ok() const { return ok_; }
    const std::string& shown() const { return shown_; }
    // The link she plants to root's file.
    std::string link() const { return shown_ + "/notiz"; }

    // Starts the watch and her swapping; afterwards the folder shows four entries.
    bool start() {
        watch_ = std::thread([this] {
            // Whoever opens a pipe to read waits in open() for a writer that never comes; a
            // writer's open without blocking finds such a reader, and lets it go, so the test
            // cannot hang.
            while (!done_) {
                for (const std::string& p : {pipe_, other_, swapped_}) {
                    const int fd =
                        ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                    struct stat st {};
                    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) ++readersFound_;
                    if (fd >= 0) ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        opens_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (opens_ < 0 || ::inotify_add_watch(opens_, secret_.c_str(), IN_OPEN | IN_ACCESS) < 0)
            return false;
        // A gap counts the time the window's thread could have run: what it waited for a CPU
        // of a busy machine (the tests run side by side) is no fault of the window's.
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed(), waited = runQueueMs();
            longestGap_ = std::max(longestGap_, now - last_ - (waited - lastWaited_));
            last_ = now;
            lastWaited_ = waited;
        });
        clock_.start();
        lastWaited_ = runQueueMs();
        tick_.start(10);
        const std::string shown = shown_, pipe = pipe_, other = other_, swapped = swapped_,
                          secret = secret_;
        swapper_ = startAsUser(kNobody, [=] {
            ::symlink(pipe.c_str(), (shown + "/verweis").c_str());
            ::symlink(secret.c_str(), (shown + "/notiz").c_str());
            for (;;) {
                ::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
                ::usleep(3000);
            }
        });
        return swapper_ > 0;
    }

    // Ends her swapping, lets what the window gathered of the last swaps come in, ends the watch.
    void stop() {
        if (swapper_ > 0) stopProcess(swapper_);
        swapper_ = -1;
        if (!watch_.joinable()) return;
        QTest::qWait(300);
        tick_.stop();
        done_ = true;
        watch_.join();
        char events[4096];
        if (opens_ >= 0) secretOpened_ = ::read(opens_, events, sizeof events) > 0;
        if (opens_ >= 0) ::close(opens_);
        opens_ = -1;
    }

    // After stop(): the window kept answering, nobody waited on a pipe, root's file stayed closed.
    void expectNeitherHeldNorOpened() const {
        EXPECT_EQ(readersFound_, 0) << "a pipe was opened to be read";
        EXPECT_FALSE(secretOpened_) << "the file behind the link was opened";
        EXPECT_LT(longestGap_, 100) << "the window did not answer for " << longestGap_ << " ms";
        EXPECT_EQ(readFile(secret_), "root's secret");
    }

  private:
    // How long the calling thread has waited for a CPU so far; 0 where the kernel does not say.
    static qint64 runQueueMs() {
        FILE* stat = ::fopen("/proc/thread-self/schedstat", "re");
        if (!stat) return 0;
        unsigned long long ran = 0, waited = 0;
        const bool read = ::fscanf(stat, "%llu %llu", &ran, &waited) == 2;
        ::fclose(stat);
        return read ? qint64(waited / 1000000) : 0;
    }

    std::string shown_, secret_, swapped_, pipe_, other_;
    bool ok_ = false;
    std::thread watch_;
    std::atomic<bool> done_{false};
    std::atomic<int> readersFound_{0};
    int opens_ = -1;
    bool secretOpened_ = false;
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0, lastWaited_ = 0, longestGap_ = 0;
    pid_t swapper_ = -1;
};

}  // namespace vxtest
