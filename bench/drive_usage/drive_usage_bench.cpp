// The drive-usage analysis (walk, tree, counts, Top 100) against gdu, warm and cold, on a seeded
// tree and on /usr; first checks that the root's apparent and allocated bytes equal what du counts
// of the same regular files. With --tree DIR only that tree, and its figures are printed.
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/common/bench_support.h"
#include "filetools/drive_usage_walk.h"

namespace fs = std::filesystem;

namespace {

// du over exactly the regular files of the root's volume, as one total: apparent (-b) or allocated
// (-B1) bytes. -1 when it could not be run.
long long duTotal(const std::string& root, bool apparent) {
    const std::string cmd = "find '" + root + "' -xdev -type f -print0 | du -c" + (apparent ? "b" : "B1") +
                            " --files0-from=- | tail -n1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    long long v = -1;
    if (std::fscanf(p, "%lld", &v) != 1) v = -1;
    pclose(p);
    return v;
}

bool writeFile(const std::string& path, size_t bytes, std::mt19937_64& rng) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string data(bytes, char('a' + rng() % 26));
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// 100,000 files in 5,000 folders (3 levels), sizes log-uniform up to 64 KiB, 1,000 hard links,
// 500 symbolic links (to files and folders, some dangling), 200 sparse files of 64 MiB.
bool seedTree(const std::string& root, unsigned seed) {
    if (fs::exists(root + "/.seeded")) return true;
    fs::remove_all(root);
    std::mt19937_64 rng(seed);
    std::vector<std::string> folders;
    for (int a = 0; a < 50; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c) {
                const std::string d = root + "/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c);
                fs::create_directories(d);
                folders.push_back(d);
            }
    std::uniform_real_distribution<double> logSize(0, std::log(65536.0));
    std::vector<std::string> files;
    for (int i = 0; i < 100000; ++i) {
        const std::string p = folders[size_t(i) % folders.size()] + "/f" + std::to_string(i);
        if (!writeFile(p, size_t(std::exp(logSize(rng))) - 1, rng)) return false;
        files.push_back(p);
    }
    for (int i = 0; i < 1000; ++i)
        if (::link(files[rng() % files.size()].c_str(), (folders[rng() % folders.size()] + "/hl" + std::to_string(i)).c_str()) != 0)
            return false;
    for (int i = 0; i < 500; ++i) {
        const std::string target = i % 3 == 0 ? folders[rng() % folders.size()] : i % 3 == 1 ? files[rng() % files.size()] : "/gibt/es/nicht";
        if (::symlink(target.c_str(), (folders[rng() % folders.size()] + "/sl" + std::to_string(i)).c_str()) != 0) return false;
    }
    for (int i = 0; i < 200; ++i) {
        const std::string p = folders[rng() % folders.size()] + "/sparse" + std::to_string(i);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) return false;
        std::fseek(f, (64 << 20) - 1, SEEK_SET);
        std::fputc('x', f);
        std::fclose(f);
    }
    std::fclose(std::fopen((root + "/.seeded").c_str(), "wb"));
    sync();
    return true;
}

int threads = 0;

bool analyse(const std::string& root) {
    const auto r = vx::filetools::AnalyseFolderTree(QString::fromStdString(root), nullptr, threads);
    return bool(r.Root);
}

// Prints the root's figures and compares them with du; false when they differ.
bool checkAgainstDu(const std::string& root) {
    const auto r = vx::filetools::AnalyseFolderTree(QString::fromStdString(root));
    if (!r.Root) {
        std::printf("%s: cannot be analysed\n", root.c_str());
        return false;
    }
    const long long apparent = duTotal(root, true), allocated = duTotal(root, false);
    std::printf("%s: %d files, %d folders, %lld apparent bytes, %lld allocated bytes\n", root.c_str(),
                r.Root->FileCount(), r.Root->FolderCount(), (long long)r.Root->Size(),
                (long long)r.Root->AllocatedSize());
    std::printf("  du of the same files: %lld apparent, %lld allocated: %s\n", apparent, allocated,
                apparent == r.Root->Size() && allocated == r.Root->AllocatedSize() ? "equal" : "DIFFERENT");
    return apparent == r.Root->Size() && allocated == r.Root->AllocatedSize();
}

void compare(const std::string& title, const std::string& root, int rounds, bool gdu) {
    for (bool cold : {false, true}) {
        std::vector<vxbench::Contender> c;
        c.emplace_back("analysis", nullptr, [root] { return analyse(root); });
        if (gdu) {
            c.emplace_back("gdu -n -p -s -x", nullptr,
                           [root] { return vxbench::run({"gdu", "-n", "-p", "-s", "-x", root}) == 0; });
            c.emplace_back("gdu -n -p -s -x -a", nullptr,
                           [root] { return vxbench::run({"gdu", "-n", "-p", "-s", "-x", "-a", root}) == 0; });
        }
        if (!cold) {
            // Warm: everything read once before, and no cache dropped between the runs.
            for (auto& k : c) k.work();
            std::printf("\n== %s, warm (%d rounds, medians)\n", title.c_str(), rounds);
            for (int r = 0; r < rounds; ++r)
                for (size_t k = 0; k < c.size(); ++k) {
                    auto& x = c[(k + size_t(r)) % c.size()];
                    const auto start = vxbench::Clock::now();
                    if (x.work()) x.seconds.push_back(vxbench::secondsSince(start));
                }
            const double ref = vxbench::median(c.front().seconds);
            for (auto& x : c)
                std::printf("  %-40s %9.3f s  x%5.2f\n", x.name.c_str(), vxbench::median(x.seconds),
                            ref > 0 ? vxbench::median(x.seconds) / ref : 0);
        } else {
            vxbench::runCase(title + ", cold", c, rounds);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "/var/tmp/vx_drive_usage_bench", tree;
    int rounds = 5;
    unsigned seed = 26;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--work") work = v;
        else if (k == "--tree") tree = v;
        else if (k == "--rounds") rounds = std::max(1, std::atoi(v.c_str()));
        else if (k == "--seed") seed = unsigned(std::atoi(v.c_str()));
        else if (k == "--threads") threads = std::atoi(v.c_str());
    }
    const bool gdu = vxbench::installed("gdu");
    if (!gdu) std::printf("gdu is not installed: only the analysis is timed\n");
    if (!tree.empty()) {
        const bool same = checkAgainstDu(tree);
        compare("tree " + tree, tree, rounds, gdu);
        return same ? 0 : 1;
    }
    std::printf("seeding %s ...\n", work.c_str());
    if (!seedTree(work, seed)) {
        std::printf("seeding failed\n");
        return 2;
    }
    if (std::getenv("VX_BENCH_ONLY_USR")) {
        compare("/usr", "/usr", rounds, gdu);
        return 0;
    }
    bool same = checkAgainstDu(work);
    same = checkAgainstDu("/usr") && same;
    compare("seeded tree", work, rounds, gdu);
    compare("/usr", "/usr", rounds, gdu);
    return same ? 0 : 1;
}
