// The free-space wipe beside a plain fill of the same free space, and the whole-volume wipe beside
// a plain write of the same image, measured in one run on loop-mounted ext4 images:
//  - free space: the library (method 1) against an in-process unbuffered fill in 1 MiB blocks
//    followed by syncfs and the delete, and against `dd if=/dev/zero bs=1M oflag=direct` + sync +
//    rm when dd is installed; the plain fills get the same lowered ext4 reserve as the wipe, so
//    that all of them fill the same blocks;
//  - whole volume: method 801 on an image against a plain unbuffered write of the image.
// --method N runs both wipes with method N (800 + N on the volume) and the plain writes as many
// times as the method has passes, each synced before the next (0: 3 passes, 100 and 101: 7);
// --compare-lib PATH adds another build's libVudevare64.so with the same method.
// Inputs are made untimed, caches are dropped before each run, the contenders take turns round by
// round and medians are printed. Needs root (loop mounts, dropping caches).
//
//   wipe_space_bench [--folder DIR] [--mib N] [--rounds N] [--method N] [--compare-lib PATH]
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/common/bench_support.h"
#include "platform/files.h"
#include "platform/fs_reserve.h"
#include "platform/unicode.h"

namespace {

constexpr size_t kBlock = 1 << 20;

// Writes zeros unbuffered from the start until `limit` bytes or until the volume is full; the
// bytes written.
// With `passes` > 1 the same bytes are written again that often, each pass synced before the next.
uint64_t plainWrite(const std::string& path, int flags, uint64_t limit, int passes = 1) {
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
    for (int pass = 1; pass < passes; ++pass) {
        if (!file.flush() || !file.seek(0, SEEK_SET)) return 0;
        for (uint64_t again = 0; again < done;) {
            const size_t length = static_cast<size_t>(std::min<uint64_t>(kBlock, done - again));
            const int64_t n = file.write(buffer.data(), length);
            if (n <= 0) return 0;
            again += static_cast<uint64_t>(n);
        }
    }
    return done;
}

int passesOf(int method) { return method == 0 ? 3 : method == 100 || method == 101 ? 7 : 1; }

bool makeExt4(const std::string& image, uint64_t bytes) {
    unlink(image.c_str());
    const int fd = open(image.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    close(fd);
    return vxbench::run({"mkfs.ext4", "-q", "-F", "-b", "4096", image}) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::fprintf(stderr, "needs root (loop mounts)\n");
        return 2;
    }
    std::string dir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    uint64_t mib = 1024;
    int rounds = 5;
    int method = SHRED_METHOD_RANDOM;
    std::string compareLib;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--folder") dir = value;
        else if (key == "--mib") mib = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--rounds") rounds = std::max(1, std::atoi(value.c_str()));
        else if (key == "--method") method = std::atoi(value.c_str());
        else if (key == "--compare-lib") compareLib = value;
        else {
            std::fprintf(stderr, "unknown switch %s\n", key.c_str());
            return 2;
        }
    }
    const uint64_t size = mib << 20;
    const std::string image = dir + "/vx-space-bench.img";
    const std::string mnt = dir + "/vx-space-bench.mnt";
    mkdir(mnt.c_str(), 0700);

    // Free space: one mounted volume, emptied again by every contender.
    if (!makeExt4(image, size) || vxbench::run({"mount", "-o", "loop", image, mnt}) != 0) {
        std::fprintf(stderr, "cannot make or mount %s\n", image.c_str());
        return 1;
    }
    struct stat st {};
    stat(mnt.c_str(), &st);
    const std::string fill = mnt + "/plain.bin";
    const std::u16string root = vx::platform::utf8ToUtf16(mnt);
    const int passes = passesOf(method);
    const std::string m = std::to_string(method);
    const auto earlier = compareLib.empty() ? nullptr : vxbench::shredderOf(compareLib);
    std::vector<vxbench::Contender> space;
    space.emplace_back("library free-space wipe, method " + m, nullptr, [&] {
        return fnShredder(root.c_str(), 1, 1, 0, 0, 0, method, nullptr, nullptr, 0, 0) == 0;
    });
    if (earlier)
        space.emplace_back("earlier build, method " + m, nullptr, [&] {
            return earlier(root.c_str(), 1, 1, 0, 0, 0, method, nullptr, nullptr, 0, 0) == 0;
        });
    space.emplace_back("plain direct fill x" + std::to_string(passes) + " + syncfs + delete", nullptr, [&] {
        vx::platform::ReservedClustersLift lift(st.st_dev);
        const bool ok = plainWrite(fill, O_CREAT | O_TRUNC, UINT64_MAX, passes) > 0 && vx::platform::syncVolume(mnt);
        return unlink(fill.c_str()) == 0 && ok;
    });
    if (vxbench::installed("dd") && passes == 1)
        space.emplace_back("dd bs=1M oflag=direct fill + sync + rm", nullptr, [&] {
            vx::platform::ReservedClustersLift lift(st.st_dev);
            vxbench::run({"dd", "if=/dev/zero", "of=" + fill, "bs=1M", "oflag=direct"});  // ends at "full"
            const bool ok = vxbench::run({"sync", "-f", mnt}) == 0;
            return unlink(fill.c_str()) == 0 && ok;
        });
    vxbench::runCase("free space of a " + std::to_string(mib) + " MiB ext4 volume", space, rounds);
    umount2(mnt.c_str(), 0);

    // Whole volume: a fresh image for every run, so that each allocates the image's blocks anew.
    const std::u16string imagePath = vx::platform::utf8ToUtf16(image);
    std::vector<vxbench::Contender> volume;
    const std::string code = std::to_string(800 + method);
    volume.emplace_back("library whole-volume wipe, method " + code, [&] { return makeExt4(image, size); },
                        [&] { return fnShredder(imagePath.c_str(), 1, 0, 0, 0, 0, 800 + method, nullptr, nullptr, 0, 0) == 0; });
    if (earlier)
        volume.emplace_back("earlier build, method " + code, [&] { return makeExt4(image, size); }, [&] {
            return earlier(imagePath.c_str(), 1, 0, 0, 0, 0, 800 + method, nullptr, nullptr, 0, 0) == 0;
        });
    volume.emplace_back("plain direct write of the image x" + std::to_string(passes),
                        [&] { return makeExt4(image, size); },
                        [&] { return plainWrite(image, 0, size, passes) == size; });
    vxbench::runCase("whole volume, image of " + std::to_string(mib) + " MiB", volume, rounds);

    unlink(image.c_str());
    rmdir(mnt.c_str());
    return 0;
}
