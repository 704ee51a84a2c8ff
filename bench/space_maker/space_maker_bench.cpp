// The space maker's collection pass (walk, age test, sizes; nothing is removed) on a seeded tree,
// against BleachBit's preview of the same tree given to it as a custom location. BleachBit runs
// with a configuration folder of its own: HOME and the XDG folders lie in a scratch folder, so the
// user's own settings are neither read nor changed. Both count first; then they take turns.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"
#include "filetools/space_maker.h"

namespace fs = std::filesystem;
namespace vf = vx::filetools;

namespace {

// <work>/tree: `files` files of 0 to 16 KiB in folders of 100, two levels deep (100 folders of up
// to 20 sub-folders), made once; a count file tells a finished tree from a broken one.
bool seedTree(const std::string& work, int files, unsigned seed) {
    const std::string tree = work + "/tree", done = work + "/tree.count";
    std::ifstream count(done);
    int have = -1;
    if (count >> have && have == files) return true;
    std::error_code ec;
    fs::remove_all(tree, ec);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(0, 16 * 1024);
    const std::string block(16 * 1024, 'x');
    for (int i = 0; i < files; ++i) {
        const int folder = i / 100;
        const std::string dir = tree + "/d" + std::to_string(folder % 100) + "/s" + std::to_string(folder / 100);
        if (i % 100 == 0) fs::create_directories(dir, ec);
        const std::string path = dir + "/f" + std::to_string(i);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const int n = size(random);
        const bool ok = write(fd, block.data(), size_t(n)) == n;
        close(fd);
        if (!ok) return false;
    }
    std::ofstream(done) << files;
    return true;
}

// BleachBit's own configuration in <work>/bleachbit-home, naming the tree as its custom folder.
std::vector<std::string> bleachbitEnvironment(const std::string& work) {
    const std::string home = work + "/bleachbit-home";
    fs::create_directories(home + "/.config/bleachbit");
    std::ofstream(home + "/.config/bleachbit/bleachbit.ini")
        << "[bleachbit]\nfirst_start = False\ncheck_online_updates = False\n"
        << "[custom/paths]\n0_type = folder\n0_path = " << work << "/tree\n";
    return {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
            "LANG=C.UTF-8"};
}

// Runs BleachBit's preview; its output into `out` (for the counts). False when it failed.
bool runBleachbit(const std::vector<std::string>& env, const std::string& out) {
    std::vector<std::string> argv = {"bleachbit", "--preview", "system.custom"};
    return vxbench::run(argv, true, out, env) == 0;
}

struct BleachbitCounts {
    long entries = -1;  // files and folders it would delete
    std::string space;  // "Disk space to be recovered" as it prints it
};

BleachbitCounts readCounts(const std::string& out) {
    std::ifstream in(out);
    BleachbitCounts counts;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, std::regex("Files to be deleted: *([0-9]+)")))
            counts.entries = std::stol(m[1]);
        else if (std::regex_search(line, m, std::regex("Disk space to be recovered: *(.*)$")))
            counts.space = m[1];
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string work = "/var/tmp/vx_space_maker_bench";
    int files = 200000, rounds = 3;
    unsigned seed = 51;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--work") work = v;
        else if (k == "--files") files = std::max(1, std::atoi(v.c_str()));
        else if (k == "--rounds") rounds = std::max(1, std::atoi(v.c_str()));
        else if (k == "--seed") seed = unsigned(std::atoi(v.c_str()));
    }
    std::printf("seeding %s with %d files ...\n", work.c_str(), files);
    if (!seedTree(work, files, seed)) {
        std::printf("seeding failed\n");
        return 2;
    }
    // Every file counts, whatever its age: BleachBit's custom folder knows no age.
    vf::TRoomMakerSnapshot snapshot;
    snapshot.Rows = {{QString::fromStdString(work + "/tree"), QStringLiteral("moderat")}};
    snapshot.DaysTillDelete = 0;
    vf::TRoomMakerHooks hooks;
    hooks.User = geteuid();
    vf::TRoomMakerLists lists;

    const bool bleachbit = vxbench::installed("bleachbit");
    const auto env = bleachbitEnvironment(work);
    const std::string out = work + "/bleachbit-preview.txt";

    // The counts, untimed: the collection counts files and apparent bytes; BleachBit lists the
    // folders too and sums what the files occupy on the disk.
    vf::CollectRoomMaker(snapshot, hooks, lists);
    std::printf("collection: %d files, %lld bytes, %zu folders\n", lists.nFiles,
                static_cast<long long>(lists.nFilesSize), lists.Folders.size());
    int status = 0;
    if (bleachbit && runBleachbit(env, out)) {
        const BleachbitCounts c = readCounts(out);
        const long bbFiles = c.entries - long(lists.Folders.size());
        std::printf("bleachbit:  %ld entries (%ld files and %zu folders), %s\n", c.entries, bbFiles,
                    lists.Folders.size(), c.space.c_str());
        if (bbFiles != lists.nFiles) {
            std::printf("the file counts differ\n");
            status = 1;
        }
    } else {
        std::printf("bleachbit is %s: only the collection is timed\n",
                    bleachbit ? "not working" : "not installed");
    }

    std::vector<vxbench::Contender> contenders;
    contenders.emplace_back("space maker collection", nullptr, [&] {
        vf::CollectRoomMaker(snapshot, hooks, lists);
        return lists.nFiles == files;
    });
    if (bleachbit)
        contenders.emplace_back("bleachbit --preview system.custom", nullptr,
                                [&] { return runBleachbit(env, out); });
    vxbench::runCase("collection of " + std::to_string(files) + " files, cold", contenders, rounds,
                     files, "file");
    return status;
}
