// The online run of the main window on one large seeded pair of profiles (Firefox and Chrome:
// places and visits, bookmarks, cookies, cache files, downloads, site storage), every Firefox and
// Chrome item, against the same cleaners without the window and against BleachBit's matching
// options with and without overwriting. Each contender gets its own copy of the profiles on a
// fresh loop-mounted ext4 image (as root; elsewhere a plain copy), made before its timed run,
// with the page cache dropped. Besides the time it counts what each left: the visited
// addresses, the downloads and the sites of the site storage still found in any file of the
// copy and, the image unmounted, anywhere on the raw image; and the bookmarks still there.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "base/ui/yes_no_dlg.h"
#include "bench/browsers/profile_seed.h"
#include "bench/common/bench_support.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_tree.h"
#include "platform/ipc_program.h"

namespace fs = std::filesystem;
namespace vb = vx::cleaning::browsers;

namespace {

using namespace vxbench::browsers;

// ---- what a contender left ----

// The marks a run must remove, each counted once however often it is found: visited (not
// bookmarked) addresses, downloads (their address or file name) and sites of the site storage.
struct Marks {
    std::set<std::string> addresses, downloads, sites;
};

size_t DigitsEnd(const char* data, size_t size, size_t from) {
    size_t end = from;
    while (end < size && std::isdigit(static_cast<unsigned char>(data[end]))) ++end;
    return end;
}

bool Follows(const char* data, size_t size, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    return at + length <= size && std::memcmp(data + at, text, length) == 0;
}

// Every place of Needle in the bytes; Found gets the offset just behind it.
void Each(const char* data, size_t size, const char* needle, const std::function<void(size_t)>& found) {
    const size_t length = std::strlen(needle);
    for (const char* at = data; size_t(at - data) + length <= size;) {
        const void* hit = memmem(at, size - size_t(at - data), needle, length);
        if (!hit) return;
        const size_t offset = size_t(static_cast<const char*>(hit) - data);
        found(offset + length);
        at = data + offset + 1;
    }
}

void Scan(const char* data, size_t size, Marks& marks) {
    // "https://site-<n>.example/page/<n>"
    Each(data, size, "https://site-", [&](size_t at) {
        const size_t host = DigitsEnd(data, size, at);
        if (host == at || !Follows(data, size, host, ".example/page/")) return;
        const size_t page = host + std::strlen(".example/page/");
        const size_t end = DigitsEnd(data, size, page);
        if (end > page) marks.addresses.insert(std::string(data + at, end - at));
    });
    // "geheim-<n>.bin" in a download's address and file name
    Each(data, size, "geheim-", [&](size_t at) {
        const size_t end = DigitsEnd(data, size, at);
        if (end > at && Follows(data, size, end, ".bin")) marks.downloads.insert(std::string(data + at, end - at));
    });
    // "store-<n>.example" in a site's folder name, key or record
    Each(data, size, "store-", [&](size_t at) {
        const size_t end = DigitsEnd(data, size, at);
        if (end > at && Follows(data, size, end, ".example")) marks.sites.insert(std::string(data + at, end - at));
    });
}

Marks MarksInFiles(const fs::path& home) {
    Marks marks;
    for (const auto& entry : fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Scan(bytes.data(), bytes.size(), marks);
        // A folder's or file's own name tells of the site too.
        const std::string name = entry.path().string();
        Scan(name.data(), name.size(), marks);
    }
    return marks;
}

// The whole raw image, in pieces that overlap by more than the longest mark.
Marks MarksOnImage(const fs::path& image) {
    Marks marks;
    std::ifstream in(image, std::ios::binary);
    constexpr size_t Piece = 16u << 20, Overlap = 256;
    std::vector<char> buffer(Overlap + Piece);
    size_t kept = 0;
    for (;;) {
        in.read(buffer.data() + kept, std::streamsize(Piece));
        const size_t got = size_t(in.gcount());
        if (got == 0) break;
        const size_t filled = kept + got;
        Scan(buffer.data(), filled, marks);
        kept = std::min(Overlap, filled);
        std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
    }
    return marks;
}

int FirefoxBookmarks(const fs::path& home) {
    sqlite3* db = nullptr;
    int count = -1;
    const fs::path places = home / FirefoxProfile / "places.sqlite";
    if (fs::exists(places) && sqlite3_open_v2(places.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk"
                                   " WHERE b.type = 1 AND p.url LIKE 'https://bookmark-%'",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count < 0 ? 0 : count;
}

int ChromeBookmarks(const fs::path& home) {
    std::ifstream in(home / ChromeProfile / "Bookmarks");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (size_t at = text.find("\"type\": \"url\""); at != std::string::npos; at = text.find("\"type\": \"url\"", at + 1))
        ++count;
    return count;
}

// ---- where a contender works ----

// The process's own folders (settings, registry, runtime) and the copy of the profiles.
struct Places {
    fs::path work, image, mount, home;
    bool onImage = false;
};

void PointEnvironmentAt(const fs::path& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
}

// The program's own places outside the copy: the registry, its runtime and run folders, so the
// machine's services are never reached. The runtime folder, which the caller removes at the end.
fs::path PointProgramAt(const fs::path& work) {
    const fs::path own = work / "program";
    for (const char* sub : {"registry", "system-run", "spool", "etc", "tmp"}) fs::create_directories(own / sub);
    char runtime[] = "/tmp/vxb-XXXXXX";
    const bool made = mkdtemp(runtime) != nullptr;
    if (made) {
        chmod(runtime, 0700);
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    setenv("VELLUMTREX_REGISTRY_DIR", (own / "registry").c_str(), 1);
    setenv("VELLUMTREX_SYSTEM_RUN_DIR", (own / "system-run").c_str(), 1);
    setenv("VELLUMTREX_SPOOL_DIR", (own / "spool").c_str(), 1);
    setenv("VELLUMTREX_PRELOAD_LIST", (own / "etc/ld.so.preload").c_str(), 1);
    setenv("TMPDIR", (own / "tmp").c_str(), 1);
    return made ? fs::path(runtime) : fs::path();
}

bool Copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to.parent_path(), ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) std::fprintf(stderr, "copy: %s\n", ec.message().c_str());
    return !ec;
}

// A fresh ext4 image with the seed on it, mounted; elsewhere a plain copy.
bool Prepare(const Options& o, Places& places) {
    const fs::path seed = fs::path(o.work) / "seed" / "home";
    if (places.onImage) {
        vxbench::run({"umount", places.mount.string()});
        std::error_code ec;
        fs::remove(places.image, ec);
        fs::create_directories(places.mount);
        std::ofstream(places.image, std::ios::binary).close();
        if (::truncate(places.image.c_str(), off_t(o.imageMib) << 20) != 0) return false;
        if (vxbench::run({"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0",
                          places.image.string()}) != 0 ||
            vxbench::run({"mount", "-o", "loop", places.image.string(), places.mount.string()}) != 0)
            return false;
    }
    return Copy(seed, places.home);
}

bool Unmount(Places& places) {
    if (!places.onImage) return true;
    sync();
    return vxbench::run({"umount", places.mount.string()}) == 0;
}

// ---- the contenders ----

// The cleaners as the program gives them, without a window: each file of a list goes through the
// wiping library with one random pass, one call after another on this thread.
class BenchHost : public vb::IBrowserCleanerHost {
public:
    void AddLogRow(const QString& Text, int, int Kind) override {
        if (Kind == 2) Errors << Text;
    }
    void ShredFileList(QStringList& Files, int64_t) override {
        while (!Files.isEmpty()) {
            const QString file = Files.takeLast();
            fnShredder(reinterpret_cast<const char16_t*>(file.utf16()), 1, 0, 0, -1, 0, SHRED_METHOD_RANDOM,
                       nullptr, nullptr, 0, 0);
        }
    }
    void ReportSearchFolder(const QString&) override {}
    std::exception_ptr RunWhilePumping(const std::function<void()>& Work, const std::function<void()>&) override {
        try {
            Work();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    bool CancelRequested() override { return false; }
    bool ShredderCanceled() override { return false; }
    QStringList Errors;
};

const int FirefoxCodes[] = {19, 20, 21, 22, 23, 25, 26, 27};

double RunWithoutWindow(const fs::path& home) {
    PointEnvironmentAt(home);
    BenchHost host;
    const QString firefox = QString::fromStdString((home / FirefoxProfile).string() + "/");
    const QString chrome = QString::fromStdString((home / ChromeProfile).string());
    const auto start = vxbench::Clock::now();
    for (int code : FirefoxCodes) vb::RunBrowserCleaner(host, code, firefox, false);
    for (int code = 40; code <= 48; ++code) vb::RunBrowserCleaner(host, code, chrome, false);
    const double seconds = vxbench::secondsSince(start);
    for (const QString& error : host.Errors) std::printf("    ohne Fenster: %s\n", error.toUtf8().constData());
    return seconds;
}

// The main window as a user meets it: started on the copy, every item of the Firefox and Chrome
// roots ticked (no other option of the page), "Ausgewählte Aktionen ausführen". Only the run is
// timed; its summary row and error rows are printed.
double RunWindow(const fs::path& home, const fs::path& work) {
    PointEnvironmentAt(home);
    vx::ui::TfmYesNoDlg::SetAnswerHook([](vx::ui::TfmYesNoDlg&) -> std::optional<int> { return vx::ui::mrOk; });
    const fs::path program = work / "program/install/Quillmark";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "program file";
    double seconds = -1;
    {
        vx::app::TfmMain frame;
        frame.FormCreate({}, QString::fromStdString(program.string()));
        frame.show();
        // The start's own notices come and go before the run.
        const auto settle = vxbench::Clock::now();
        while (vxbench::secondsSince(settle) < 0.5) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (frame.FbWizardActive) frame.SetWizardActive(false);
        vx::app::TOnlineTracesPage& page = *frame.aopOnlineTraces;
        for (QCheckBox* option : {page.cbSpecialDirs, page.cbexecuteplugins, page.cbClearDNSCache})
            option->setChecked(false);
        vx::cleaning::TPluginTree& tree = page.Tree();
        tree.SetAllTreeNodesState(false);
        int roots = 0;
        for (int i = 0; i < tree.RootCount(); ++i) {
            vx::cleaning::TPluginNode* root = tree.Root(i);
            if (root->Caption.startsWith(QStringLiteral("Firefox Profil")) ||
                root->Caption == QStringLiteral("Google Chrome")) {
                tree.ClickState(root);
                ++roots;
            }
        }
        if (roots < 2) std::printf("    Fenster: nur %d Browser gefunden\n", roots);
        const int rowsBefore = frame.Logbook()->RowCount();
        const auto start = vxbench::Clock::now();
        frame.CleanOnlineTracesNow();
        seconds = vxbench::secondsSince(start);
        const vx::app::TLogbook& log = *frame.Logbook();
        const int added = log.RowCount() - rowsBefore;
        for (int i = std::min(added, log.RowCount()) - 1; i >= 0; --i) {
            const QString& caption = log.Row(i).Caption;
            if (caption.startsWith(QStringLiteral("Ergebnis")) || caption.startsWith(QStringLiteral("Fehler")))
                std::printf("    Fenster: %s\n", caption.toUtf8().constData());
        }
        frame.hide();
    }
    vx::platform::ProgramEndpoint::instance().close();
    vx::ui::TfmYesNoDlg::SetAnswerHook(nullptr);
    return seconds;
}

const std::vector<std::string> BleachbitOptions = {
    "firefox.cache",          "firefox.cookies",       "firefox.crash_reports",    "firefox.dom",
    "firefox.forms",          "firefox.passwords",     "firefox.session_restore",  "firefox.site_preferences",
    "firefox.url_history",    "firefox.vacuum",        "google_chrome.cache",      "google_chrome.cookies",
    "google_chrome.dom",      "google_chrome.form_history", "google_chrome.history", "google_chrome.passwords",
    "google_chrome.session",  "google_chrome.vacuum"};

double RunBleachbit(const fs::path& home, bool overwrite) {
    fs::create_directories(home / ".config/bleachbit");
    std::ofstream(home / ".config/bleachbit/bleachbit.ini")
        << "[bleachbit]\nfirst_start = False\ncheck_online_updates = False\n";
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                    "XDG_DATA_HOME=" + (home / ".local/share").string(), "LANG=C.UTF-8"};
    std::vector<std::string> argv = {"bleachbit", "--clean"};
    if (overwrite) argv.push_back("--overwrite");
    argv.insert(argv.end(), BleachbitOptions.begin(), BleachbitOptions.end());
    const auto start = vxbench::Clock::now();
    const bool ok = vxbench::run(argv, true, {}, env) == 0;
    return ok ? vxbench::secondsSince(start) : -1;
}

struct Contender {
    std::string name;
    // The timed run on the copy: its seconds, below 0 when it failed.
    std::function<double(const fs::path& home)> clean;
    std::vector<double> seconds;
    Marks inFiles, onImage;
    bool imaged = false;
    int firefoxBookmarks = 0, chromeBookmarks = 0;
};

void RunCase(const Options& o, Places& places, std::vector<Contender>& contenders, bool cold) {
    std::printf("\n== %s, every Firefox and Chrome item, %s (%d rounds, medians)\n", cold ? "cold" : "warm",
                places.onImage ? "each on a fresh ext4 image" : "each on a fresh copy", o.rounds);
    bool dropped = true;
    for (int r = 0; r < o.rounds; ++r) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + r) % contenders.size()];
            if (!Prepare(o, places)) {
                std::printf("  %s: preparing failed in round %d\n", c.name.c_str(), r + 1);
                continue;
            }
            if (cold) dropped = vxbench::dropCaches() && dropped;
            const double secs = c.clean(places.home);
            if (secs < 0) {
                std::printf("  %s: failed in round %d\n", c.name.c_str(), r + 1);
                Unmount(places);
                continue;
            }
            c.seconds.push_back(secs);
            c.inFiles = MarksInFiles(places.home);
            c.firefoxBookmarks = FirefoxBookmarks(places.home);
            c.chromeBookmarks = ChromeBookmarks(places.home);
            if (Unmount(places) && places.onImage) {
                c.onImage = MarksOnImage(places.image);
                c.imaged = true;
            }
        }
    }
    if (cold && !dropped) std::printf("  (caches not dropped: not root)\n");
    const double reference = vxbench::median(contenders.front().seconds);
    std::printf("  %-44s %9s %7s  %-24s %-24s %-22s %s\n", "", "seconds", "ratio", "addresses files/image",
                "downloads files/image", "sites files/image", "bookmarks Firefox, Chrome");
    for (const Contender& c : contenders) {
        const double m = vxbench::median(c.seconds);
        auto pair = [&](const std::set<std::string>& files, const std::set<std::string>& image) {
            char text[64];
            if (c.imaged)
                std::snprintf(text, sizeof text, "%zu / %zu", files.size(), image.size());
            else
                std::snprintf(text, sizeof text, "%zu / -", files.size());
            return std::string(text);
        };
        std::printf("  %-44s %9.3f  x%5.2f  %-24s %-24s %-22s %d/%d, %d/%d  [%zu runs]\n", c.name.c_str(), m,
                    reference > 0 ? m / reference : 0, pair(c.inFiles.addresses, c.onImage.addresses).c_str(),
                    pair(c.inFiles.downloads, c.onImage.downloads).c_str(),
                    pair(c.inFiles.sites, c.onImage.sites).c_str(), c.firefoxBookmarks, o.bookmarks,
                    c.chromeBookmarks, o.bookmarks, c.seconds.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The window is made without a display; a run by hand may name another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each line as it comes: a run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    bool files = false;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--warm") {
            o.warm = true;
            continue;
        }
        if (k == "--no-image") {
            files = true;
            continue;
        }
        if (i + 1 >= argc) break;
        const std::string v = argv[++i];
        const int n = std::max(1, std::atoi(v.c_str()));
        if (k == "--work") o.work = v;
        else if (k == "--rounds") o.rounds = n;
        else if (k == "--places") o.places = n;
        else if (k == "--visits") o.visits = n;
        else if (k == "--bookmarks") o.bookmarks = n;
        else if (k == "--cookies") o.cookies = n;
        else if (k == "--cache-files") o.cacheFiles = n;
        else if (k == "--downloads") o.downloads = n;
        else if (k == "--origins") o.origins = n;
        else if (k == "--image-mib") o.imageMib = n;
        else if (k == "--seed") o.seed = unsigned(n);
    }
    o.bookmarks = std::min(o.bookmarks, o.places);
    std::printf("seeding %s: %d places, %d visits, %d bookmarks, %d cookies, %d cache files, %d downloads, "
                "%d sites with storage per browser ...\n",
                o.work.c_str(), o.places, o.visits, o.bookmarks, o.cookies, o.cacheFiles, o.downloads, o.origins);
    if (!Seed(o)) {
        std::printf("seeding failed\n");
        return 2;
    }
    const fs::path seedHome = fs::path(o.work) / "seed" / "home";
    const Marks seeded = MarksInFiles(seedHome);
    std::printf("seed: %zu visited addresses, %zu downloads, %zu sites with storage, %d/%d bookmarks\n",
                seeded.addresses.size(), seeded.downloads.size(), seeded.sites.size(), FirefoxBookmarks(seedHome),
                ChromeBookmarks(seedHome));

    Places places;
    places.work = o.work;
    places.onImage = !files && geteuid() == 0;
    places.image = fs::path(o.work) / "copy.img";
    places.mount = fs::path(o.work) / "mnt";
    places.home = places.onImage ? places.mount / "home" : fs::path(o.work) / "copy" / "home";
    if (!files && !places.onImage) std::printf("not root: the copies are plain folders and no image is searched\n");
    const fs::path runtime = PointProgramAt(o.work);
    const fs::path work = o.work;

    std::vector<Contender> contenders;
    const auto add = [&](const char* name, std::function<double(const fs::path&)> clean) {
        Contender contender;
        contender.name = name;
        contender.clean = std::move(clean);
        contenders.push_back(std::move(contender));
    };
    add("window: online run (1 random pass)", [&](const fs::path& h) { return RunWindow(h, work); });
    add("cleaners without window, library per file", RunWithoutWindow);
    if (vxbench::installed("bleachbit")) {
        add("bleachbit --clean --overwrite", [](const fs::path& h) { return RunBleachbit(h, true); });
        add("bleachbit --clean", [](const fs::path& h) { return RunBleachbit(h, false); });
    } else {
        std::printf("bleachbit is not installed: only ours are timed\n");
    }
    for (bool cold : {true, false}) {
        if (!cold && !o.warm) continue;
        for (Contender& c : contenders) c.seconds.clear();
        RunCase(o, places, contenders, cold);
    }
    std::error_code ec;
    Unmount(places);
    fs::remove(places.image, ec);
    fs::remove_all(fs::path(o.work) / "copy", ec);
    if (!runtime.empty()) fs::remove_all(runtime, ec);
    return 0;
}
