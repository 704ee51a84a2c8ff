// Throughput of the file shred against what the volume takes: shreds a file with methods 1 and 0
// and prints MB/s per pass beside a plain sequential O_DIRECT write of the same size on the same
// volume (the device limit).
//
//   vx_shred_bench [folder] [MiB]     (default: $TMPDIR or /tmp, 512)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/unicode.h"
#include "wipe/include/Rirozere.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double mbPerSecond(uint64_t bytes, double secs) { return secs > 0 ? bytes / 1e6 / secs : 0; }

// Sequential unbuffered write of `bytes` in blocks of `block`; MB/s, or -1 on failure.
double plainDirectWrite(const std::string& path, uint64_t bytes, uint32_t block) {
    vx::platform::File f;
    if (!f.open(path, O_WRONLY | O_CREAT | O_TRUNC, vx::platform::WriteMode::Unbuffered)) return -1;
    vx::platform::AlignedBuffer buffer;
    if (!buffer.allocate(block)) return -1;
    for (uint32_t i = 0; i < block; ++i) buffer.data()[i] = static_cast<uint8_t>(i * 131);
    auto start = Clock::now();
    for (uint64_t done = 0; done < bytes; done += block)
        if (!f.writeAll(buffer.data(), block)) return -1;
    f.flush();
    double secs = seconds(start);
    f.close();
    unlink(path.c_str());
    return mbPerSecond(bytes, secs);
}

// A file of `bytes` on the medium (written through the cache, then synced; not timed).
bool makeFile(const std::string& path, uint64_t bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string chunk(1 << 20, 'v');
    bool ok = true;
    for (uint64_t done = 0; ok && done < bytes; done += chunk.size())
        ok = write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    ok = ok && fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = getenv("TMPDIR");
    const std::string folder = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 512;
    const uint64_t bytes = mib << 20;
    const std::string path = folder + "/vx-shred-bench.bin";

    std::printf("Volume folder: %s, file: %llu MiB\n", folder.c_str(), static_cast<unsigned long long>(mib));
    const double limit = plainDirectWrite(path, bytes, 4 << 20);
    const double limitSmall = plainDirectWrite(path, bytes, 256 << 10);
    if (limit < 0 || limitSmall < 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%-34s %10.1f MB/s\n", "plain O_DIRECT write, 4 MiB blocks", limit);
    std::printf("%-34s %10.1f MB/s\n", "plain O_DIRECT write, 256 KiB", limitSmall);

    // Passes of one repetition: method 1 one random pass, method 0 zeros, ones, random.
    for (auto [method, passes] : {std::pair{1, 1}, std::pair{0, 3}}) {
        if (!makeFile(path, bytes)) {
            std::fprintf(stderr, "cannot create %s\n", path.c_str());
            return 1;
        }
        std::u16string wide = vx::platform::utf8ToUtf16(path);
        auto start = Clock::now();
        int32_t result = fnShredder(wide.c_str(), 1, 0, 0, 1, 0, method, nullptr, nullptr, 0, 0);
        double secs = seconds(start);
        if (result != 0) {
            std::fprintf(stderr, "method %d: result %d\n", method, result);
            unlink(path.c_str());
            return 1;
        }
        const double perPass = mbPerSecond(bytes * passes, secs);
        std::printf("method %-4d %d pass(es) %12.2f s %8.1f MB/s per pass  %5.1f %% of the limit\n", method,
                    passes, secs, perPass, limit > 0 ? perPass * 100 / limit : 0);
    }
    return 0;
}
