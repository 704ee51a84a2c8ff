// The file shred beside what the medium allows and beside its peers, measured in one run:
//  - one large file, one random pass (method 1), against an in-place unbuffered overwrite of the
//    same file in 1 MiB blocks with one fdatasync (what `dd bs=1M oflag=direct conv=notrunc,fdatasync`
//    does), against `dd if=/dev/zero bs=16M oflag=direct conv=notrunc,fdatasync` itself and against
//    `shred -n1 -u`;
//  - one file, the methods of 3 and 7 passes (0 and 100, each pass synced before the next), against
//    as many in-place overwrites and `dd` runs, each with its fdatasync, and against `shred -nN -u`;
//  - a folder of small files (1 to 64 KiB), one library call per file in one process, against
//    `shred -n1 -u` given the files in batches as xargs would.
// Inputs are made untimed before every run, caches are dropped (as root), the contenders take
// turns round by round, and medians are printed. --compare-lib puts an earlier build of the library
// beside this one.
//
//   vx_shred_bench [--folder DIR] [--mib N] [--pass-mib N] [--files N] [--rounds N]
//                  [--case file|passes|tree|all] [--compare-lib PATH]
// DIR should be a folder of the volume to measure (an ext4 loop image, say); default $TMPDIR or /tmp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "bench/common/bench_support.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace {

using vxbench::Contender;

struct Options {
    std::string folder;
    uint64_t mib = 1024;
    uint64_t passMib = 256;
    int files = 20000;
    int rounds = 5;
    std::string which = "all";
    std::string compareLib;
};

// A file of `bytes` random-looking bytes, written through the cache.
bool makeFile(const std::string& path, uint64_t bytes, const std::vector<uint8_t>& chunk) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (uint64_t done = 0; ok && done < bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), bytes - done));
        ok = write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
        done += n;
    }
    close(fd);
    return ok;
}

bool shredWith(vxbench::ShredderFn shredder, const std::string& path, int32_t method = SHRED_METHOD_RANDOM) {
    const std::u16string wide = vx::platform::utf8ToUtf16(path);
    return shredder(wide.c_str(), 1, 0, 0, 1, 0, method, nullptr, nullptr, 0, 0) == 0;
}

// What dd with oflag=direct conv=notrunc,fdatasync does: the file's own blocks rewritten in place,
// `passes` times, each pass synced.
bool overwriteInPlace(const std::string& path, uint64_t bytes, const vx::platform::AlignedBuffer& block,
                      int passes = 1) {
    vx::platform::File f;
    if (!f.open(path, O_WRONLY, vx::platform::WriteMode::Unbuffered)) return false;
    for (int pass = 0; pass < passes; ++pass) {
        if (!f.seek(0, SEEK_SET)) return false;
        for (uint64_t done = 0; done < bytes; done += block.size())
            if (!f.writeAll(block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done))))
                return false;
        if (!f.flush()) return false;
    }
    return true;
}

// `dd` itself over the file's own blocks, zeros in 16 MiB writes, `passes` runs.
bool ddInPlace(const std::string& path, uint64_t bytes, int passes = 1) {
    for (int pass = 0; pass < passes; ++pass)
        if (vxbench::run({"dd", "if=/dev/zero", "of=" + path, "bs=16M", "count=" + std::to_string(bytes),
                          "iflag=count_bytes", "oflag=direct", "conv=notrunc,fdatasync"}) != 0)
            return false;
    return true;
}

void removeTree(const std::string& dir) { vxbench::run({"rm", "-rf", dir}); }

std::vector<std::string> listFiles(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void fileCase(const Options& o, const std::vector<uint8_t>& chunk) {
    const uint64_t bytes = o.mib << 20;
    const std::string path = o.folder + "/vx-bench-one.bin";
    vx::platform::AlignedBuffer block;
    block.allocate(1 << 20);
    std::memcpy(block.data(), chunk.data(), std::min<size_t>(chunk.size(), block.size()));
    auto prepare = [&] {
        unlink(path.c_str());
        return makeFile(path, bytes, chunk);
    };
    std::vector<Contender> cs;
    cs.push_back({"library, method 1", prepare, [&] { return shredWith(&fnShredder, path); }});
    cs.push_back({"in-place direct overwrite + fdatasync", prepare,
                  [&] { return overwriteInPlace(path, bytes, block); }});
    cs.push_back({"dd bs=16M oflag=direct, fdatasync", prepare, [&] { return ddInPlace(path, bytes); }});
    if (vxbench::installed("shred"))
        cs.push_back({"shred -n1 -u", prepare, [&] { return vxbench::run({"shred", "-n1", "-u", path}) == 0; }});
    if (!o.compareLib.empty())
        if (auto earlier = vxbench::shredderOf(o.compareLib))
            cs.push_back({"earlier build, method 1", prepare, [&, earlier] { return shredWith(earlier, path); }});
    vxbench::runCase("one file of " + std::to_string(o.mib) + " MiB, one random pass", cs, o.rounds,
                     static_cast<double>(o.mib), "MiB");
    unlink(path.c_str());
}

// The multi-pass methods: every pass on the medium before the next, beside the same number of
// plain passes with a sync each, the write limit.
void passesCase(const Options& o, const std::vector<uint8_t>& chunk) {
    const uint64_t bytes = o.passMib << 20;
    const std::string path = o.folder + "/vx-bench-passes.bin";
    vx::platform::AlignedBuffer block;
    block.allocate(1 << 20);
    std::memcpy(block.data(), chunk.data(), std::min<size_t>(chunk.size(), block.size()));
    auto prepare = [&] {
        unlink(path.c_str());
        return makeFile(path, bytes, chunk);
    };
    const struct {
        int32_t method;
        int passes;
    } methods[] = {{SHRED_METHOD_DEFAULT, 3}, {SHRED_METHOD_DOD, 7}};
    for (const auto& m : methods) {
        const std::string n = std::to_string(m.passes);
        std::vector<Contender> cs;
        cs.push_back({"library, method " + std::to_string(m.method), prepare,
                      [&] { return shredWith(&fnShredder, path, m.method); }});
        cs.push_back({"in-place direct overwrite, " + n + " x fdatasync", prepare,
                      [&] { return overwriteInPlace(path, bytes, block, m.passes); }});
        cs.push_back({"dd bs=16M oflag=direct, " + n + " runs", prepare, [&] { return ddInPlace(path, bytes, m.passes); }});
        if (vxbench::installed("shred"))
            cs.push_back({"shred -n" + n + " -u", prepare, [&] { return vxbench::run({"shred", "-n" + n, "-u", path}) == 0; }});
        if (!o.compareLib.empty())
            if (auto earlier = vxbench::shredderOf(o.compareLib))
                cs.push_back({"earlier build, method " + std::to_string(m.method), prepare,
                              [&, earlier] { return shredWith(earlier, path, m.method); }});
        vxbench::runCase("one file of " + std::to_string(o.passMib) + " MiB, " + n + " passes", cs, o.rounds,
                         static_cast<double>(o.passMib * m.passes), "MiB written");
    }
    unlink(path.c_str());
}

void treeCase(const Options& o, const std::vector<uint8_t>& chunk) {
    const std::string dir = o.folder + "/vx-bench-tree";
    auto prepare = [&] {
        removeTree(dir);
        if (mkdir(dir.c_str(), 0755) != 0) return false;
        std::mt19937 sizes(36);  // the same sizes every round
        for (int i = 0; i < o.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/k%05d.dat", i);
            if (!makeFile(dir + name, 1024 + sizes() % (63 * 1024 + 1), chunk)) return false;
        }
        return true;
    };
    auto byLibrary = [&](vxbench::ShredderFn shredder) {
        bool ok = true;
        for (const std::string& f : listFiles(dir)) ok = shredWith(shredder, f) && ok;
        return ok;
    };
    std::vector<Contender> cs;
    cs.push_back({"library, one call per file", prepare, [&] { return byLibrary(&fnShredder); }});
    if (vxbench::installed("shred"))
        cs.push_back({"shred -n1 -u, 1000 files per run", prepare, [&] {
                          const std::vector<std::string> files = listFiles(dir);
                          bool ok = true;
                          for (size_t at = 0; at < files.size(); at += 1000) {
                              std::vector<std::string> argv{"shred", "-n1", "-u"};
                              for (size_t i = at; i < std::min(files.size(), at + 1000); ++i)
                                  argv.push_back(files[i]);
                              ok = vxbench::run(argv) == 0 && ok;
                          }
                          return ok;
                      }});
    if (!o.compareLib.empty())
        if (auto earlier = vxbench::shredderOf(o.compareLib))
            cs.push_back({"earlier build, one call per file", prepare, [&, earlier] { return byLibrary(earlier); }});
    vxbench::runCase(std::to_string(o.files) + " files of 1-64 KiB in one folder, one random pass", cs,
                     o.rounds, o.files, "file");
    removeTree(dir);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const char* tmp = getenv("TMPDIR");
    o.folder = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--folder") o.folder = value;
        else if (key == "--mib") o.mib = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--pass-mib") o.passMib = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--files") o.files = std::atoi(value.c_str());
        else if (key == "--rounds") o.rounds = std::max(1, std::atoi(value.c_str()));
        else if (key == "--case") o.which = value;
        else if (key == "--compare-lib") o.compareLib = value;
        else {
            std::fprintf(stderr, "unknown switch %s\n", key.c_str());
            return 2;
        }
    }
    if (!o.compareLib.empty() && !vxbench::shredderOf(o.compareLib)) {
        std::fprintf(stderr, "cannot load fnShredder from %s\n", o.compareLib.c_str());
        return 2;
    }
    std::printf("Folder %s; contenders in turn, caches dropped before every run\n", o.folder.c_str());
    std::vector<uint8_t> chunk(1 << 20);
    std::mt19937_64 fill(1);
    for (auto& b : chunk) b = static_cast<uint8_t>(fill());
    if (o.which == "all" || o.which == "file") fileCase(o, chunk);
    if (o.which == "all" || o.which == "passes") passesCase(o, chunk);
    if (o.which == "all" || o.which == "tree") treeCase(o, chunk);
    return 0;
}
