// The file shred beside what the medium allows and beside its peers, measured in one run:
//  - one large file, one random pass (method 1), against an in-place unbuffered overwrite of the
//    same file in 1 MiB blocks with one fdatasync (what `dd bs=1M oflag=direct conv=notrunc,fdatasync`
//    does) and against `shred -n1 -u`;
//  - a folder of small files (1 to 64 KiB), one library call per file in one process, against
//    `shred -n1 -u` given the files in batches as xargs would.
// Inputs are made untimed before every run, caches are dropped (as root), the contenders take
// turns round by round, and medians are printed. --compare-lib puts an earlier build of the library
// beside this one.
//
//   vx_shred_bench [--folder DIR] [--mib N] [--files N] [--rounds N] [--case file|tree|all]
//                  [--compare-lib PATH]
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

bool shredWith(vxbench::ShredderFn shredder, const std::string& path) {
    const std::u16string wide = vx::platform::utf8ToUtf16(path);
    return shredder(wide.c_str(), 1, 0, 0, 1, 0, SHRED_METHOD_RANDOM, nullptr, nullptr, 0, 0) == 0;
}

// What dd with oflag=direct conv=notrunc,fdatasync does: the file's own blocks rewritten in place.
bool overwriteInPlace(const std::string& path, uint64_t bytes, const vx::platform::AlignedBuffer& block) {
    vx::platform::File f;
    if (!f.open(path, O_WRONLY, vx::platform::WriteMode::Unbuffered)) return false;
    for (uint64_t done = 0; done < bytes; done += block.size())
        if (!f.writeAll(block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done))))
            return false;
    return f.flush();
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
    if (vxbench::installed("shred"))
        cs.push_back({"shred -n1 -u", prepare, [&] { return vxbench::run({"shred", "-n1", "-u", path}) == 0; }});
    if (!o.compareLib.empty())
        if (auto earlier = vxbench::shredderOf(o.compareLib))
            cs.push_back({"earlier build, method 1", prepare, [&, earlier] { return shredWith(earlier, path); }});
    vxbench::runCase("one file of " + std::to_string(o.mib) + " MiB, one random pass", cs, o.rounds,
                     static_cast<double>(o.mib), "MiB");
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
    if (o.which == "all" || o.which == "tree") treeCase(o, chunk);
    return 0;
}
