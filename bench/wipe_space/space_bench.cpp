// Throughput of the free-space wipe (method 1) on a loop-mounted ext4 image and of the whole-volume
// wipe (method 801) of an image, each beside a plain sequential write that fills the same space:
// the limit the medium sets. Needs root (loop mounts). Usage: wipe_space_bench [folder] [MiB]
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/fs_reserve.h"
#include "platform/unicode.h"
#include "wipe/include/Rirozere.h"

extern char** environ;

namespace {

constexpr size_t kBlock = 1 << 20;

int run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes zeros unbuffered from the start until `limit` bytes or until the volume is full.
uint64_t plainWrite(const std::string& path, int flags, uint64_t limit) {
    vx::platform::File file;
    if (!file.open(path, O_WRONLY | flags, vx::platform::WriteMode::Unbuffered)) return 0;
    vx::platform::AlignedBuffer buffer;
    buffer.allocate(kBlock);
    uint64_t done = 0;
    while (done < limit) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, limit - done));
        const int64_t n = file.write(buffer.data(), length);
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    file.flush();
    return done;
}

std::chrono::steady_clock::time_point g_cleanupStart;

// Marks when the wipe turns from writing to removing its fillers.
void onProgress(const char16_t* name, uint64_t, uint64_t, uint32_t, intptr_t, intptr_t) {
    if (std::u16string_view(name).substr(0, 9) == u"Beseitige") g_cleanupStart = std::chrono::steady_clock::now();
}

void report(const char* what, uint64_t bytes, double secs) {
    std::printf("%-34s %8.1f MiB in %6.2f s = %8.1f MB/s\n", what, bytes / 1048576.0, secs,
                secs > 0 ? bytes / secs / 1e6 : 0.0);
}

bool makeExt4(const std::string& image, uint64_t bytes) {
    int fd = open(image.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    close(fd);
    return run({"mkfs.ext4", "-q", "-F", "-b", "4096", image}) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::fprintf(stderr, "needs root (loop mounts)\n");
        return 2;
    }
    const std::string dir = argc > 1 ? argv[1] : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    const uint64_t size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024) << 20;
    const std::string image = dir + "/vx-space-bench.img";
    const std::string mnt = dir + "/vx-space-bench.mnt";
    mkdir(mnt.c_str(), 0700);

    // Free space: fill the mounted volume once plainly, once with the wipe.
    if (!makeExt4(image, size) || run({"mount", "-o", "loop", image, mnt}) != 0) {
        std::fprintf(stderr, "cannot make or mount %s\n", image.c_str());
        return 1;
    }
    struct stat st {};
    stat(mnt.c_str(), &st);
    uint64_t plainBytes = 0;
    double plainSecs = 0;
    {
        // The same metadata reserve as the wipe lifts, so both fill the same blocks.
        vx::platform::ReservedClustersLift lift(st.st_dev);
        auto t0 = std::chrono::steady_clock::now();
        plainBytes = plainWrite(mnt + "/plain.bin", O_CREAT | O_TRUNC, UINT64_MAX);
        plainSecs = seconds(t0);
    }
    unlink((mnt + "/plain.bin").c_str());
    sync();
    report("plain sequential fill", plainBytes, plainSecs);

    struct statvfs v {};
    statvfs(mnt.c_str(), &v);
    const uint64_t freeBytes = uint64_t{v.f_bfree} * v.f_frsize;
    const std::u16string root = vx::platform::utf8ToUtf16(mnt);
    auto t1 = std::chrono::steady_clock::now();
    const int32_t r =
        fnShredder(root.c_str(), 1, 1, 0, 0, 0, SHRED_METHOD_RANDOM, onProgress, nullptr, 0, 0);
    const double wipeSecs = seconds(t1);
    std::printf("  (of which %.2f s removing the fillers)\n", seconds(g_cleanupStart));
    report("free-space wipe, method 1", freeBytes, wipeSecs);
    if (r != 0) std::printf("  (result %d)\n", r);
    if (plainSecs > 0 && wipeSecs > 0)
        std::printf("  %.0f %% of the plain fill\n",
                    100.0 * (freeBytes / wipeSecs) / (plainBytes / plainSecs));
    umount2(mnt.c_str(), 0);

    // Whole volume: a fresh image written plainly, then a fresh one wiped with 801, so both
    // allocate the image's blocks as they go.
    makeExt4(image, size);
    auto t2 = std::chrono::steady_clock::now();
    const uint64_t written = plainWrite(image, 0, size);
    const double plainVolSecs = seconds(t2);
    report("plain sequential write of image", written, plainVolSecs);
    makeExt4(image, size);
    const std::u16string imagePath = vx::platform::utf8ToUtf16(image);
    auto t3 = std::chrono::steady_clock::now();
    const int32_t rv = fnShredder(imagePath.c_str(), 1, 0, 0, 0, 0, 801, nullptr, nullptr, 0, 0);
    const double volSecs = seconds(t3);
    report("whole-volume wipe, method 801", size, volSecs);
    if (rv != 0) std::printf("  (result %d)\n", rv);
    if (plainVolSecs > 0 && volSecs > 0)
        std::printf("  %.0f %% of the plain write\n",
                    100.0 * (size / volSecs) / (written / plainVolSecs));

    unlink(image.c_str());
    rmdir(mnt.c_str());
    return 0;
}
