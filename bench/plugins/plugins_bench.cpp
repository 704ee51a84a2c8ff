// Building the plug-in tree from a plug-in folder, as the plug-ins page does at its first show
// (the folder listed, every file read, the indicators tested, ActivePlugins.lst written): the
// shipped catalog, and one file of 1,000, 2,000 and 4,000 sections to show how the time grows
// with the sections. Last, a plug-in file of 2 GB beside the shipped ones: it is refused by its
// size, so the time and the peak memory stay those of the shipped catalog.
//
// The engine resolves its folders from HOME and the XDG variables, and the registry store from
// VELLUMTREX_REGISTRY_DIR: all of them point into the work folder, so nothing of the user's is
// read or written.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_loader.h"
#include "cleaning/plugin_tree.h"

namespace fs = std::filesystem;
namespace vc = vx::cleaning;

namespace {

// One file of `sections` plug-ins under "System", each with the lines a shipped plug-in has: an
// indicator that holds, protection rules and file and path lines.
void writeCatalog(const std::string& path, int sections) {
    std::ofstream out(path, std::ios::trunc);
    for (int n = 1; n <= sections; ++n) {
        out << "[" << n << "]\n"
            << "Name=Programm " << n << "\n"
            << "ShortHelp=Löscht die Spuren von Programm " << n << ", seine Einstellungen bleiben.\n"
            << "Parent=10000\nAutoActivate=" << (n % 3 == 0) << "\nUID=1\nID=BENCH-" << n << "\n"
            << "Indicator1=%TEMP%\n"
            << "Protect1=path|%TEMP%\\keep-" << n << "\n"
            << "Protect2=file|%TEMP%|*.lock\n"
            << "Action1=file|delete|%TEMP%\\prog" << n << "\\*.tmp|++\n"
            << "Action2=file|delete|%PROFILE%\\.prog" << n << "_history|-\n"
            << "Action3=path|deletepath|%CACHE%\\prog" << n << "\n";
    }
}

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Folder {
    std::string path;
    std::string data;
};

// Builds the tree from the folder with the list made anew, as "Plug-Ins neu initialisieren"
// does; the number of plug-ins shown.
int loadTree(vc::TMagicCleaner& engine, const Folder& folder) {
    vc::TPluginTree tree;
    vc::TPluginTreeLoader loader(tree, engine);
    loader.FPlugInPath = QString::fromStdString(folder.path) + QLatin1Char('/');
    loader.ActivePluginsFile = QString::fromStdString(folder.data) + QStringLiteral("/ActivePlugins.lst");
    loader.RecreateDefaultPlugins(QString());
    int checked = 0;
    return tree.CountTreeNodes(1, checked);
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "/var/tmp/vx_plugins_bench";
    std::string shipped = VX_SHIPPED_PLUGINS;
    int rounds = 5;
    bool huge = true;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // A build without the size limit reads the whole 2 GB file into memory: leave it out.
        if (flag == "--no-huge") huge = false;
        if (i + 1 >= argc) break;
        if (flag == "--work") work = argv[++i];
        else if (flag == "--shipped") shipped = argv[++i];
        else if (flag == "--rounds") rounds = std::atoi(argv[++i]);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    const std::string home = work + "/home";
    for (const char* sub : {"/home/.config", "/home/.local/share", "/home/.cache", "/tmp", "/registry", "/data"})
        fs::create_directories(work + sub, ec);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("TMPDIR", (work + "/tmp").c_str(), 1);
    setenv("VELLUMTREX_REGISTRY_DIR", (work + "/registry").c_str(), 1);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    vc::TMagicCleaner engine;

    std::vector<std::pair<std::string, Folder>> cases;
    cases.push_back({"shipped catalog (" + shipped + ")", Folder{shipped, work + "/data"}});
    for (int sections : {1000, 2000, 4000}) {
        const std::string folder = work + "/sections-" + std::to_string(sections);
        fs::create_directories(folder, ec);
        writeCatalog(folder + "/Katalog.sig", sections);
        cases.push_back({"one file of " + std::to_string(sections) + " sections", Folder{folder, work + "/data"}});
    }
    if (huge) {
        // The shipped files and a sparse file of 2 GB beside them.
        const std::string folder = work + "/huge";
        fs::create_directories(folder, ec);
        for (const auto& entry : fs::directory_iterator(shipped, ec))
            fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string(), ec);
        std::ofstream(folder + "/Riesig.sig") << "[1]\nName=Riesig\nParent=10000\n";
        fs::resize_file(folder + "/Riesig.sig", 2ull << 30, ec);
        cases.push_back({"shipped catalog and a 2 GB file", Folder{folder, work + "/data"}});
    }

    for (auto& [title, folder] : cases) {
        int shown = -1;
        std::vector<vxbench::Contender> contenders;
        contenders.emplace_back(
            "tree built", [] { return true; },
            [&, f = folder] {
                shown = loadTree(engine, f);
                return shown >= 0;
            });
        vxbench::runCase(title, contenders, rounds);
        std::printf("  plug-ins shown: %d, peak memory so far %ld MiB\n", shown, peakKiB() / 1024);
    }
    fs::remove_all(work, ec);
    return 0;
}
