// Time and peak memory of the checks of file extensions, help files, shared libraries, shares,
// application paths, fonts, class registrations and helper objects over VALUES values (default
// 1,000,000) spread over their areas, each check on its own, in a fresh store
// (VELLUMTREX_REGISTRY_DIR in a temporary folder). Half the named files exist.
//   vx_regscan_checks_bench [VALUES]
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "platform/system_info.h"
#include "regscan/scan_session.h"
#include "bench/regscan/regscan_bench_support.h"

namespace reg = vx::platform::registry;
using regscanbench::Clock;
using regscanbench::peakKiB;
using regscanbench::QuietDisplay;

namespace {

// Values (or subkeys) of one area; the data names a file below C: that exists for even numbers.
void fill(reg::RootKey root, const std::string& area, long count, const std::string& kind) {
    regscanbench::FillKey(root, area, count, [&](reg::Key& key, long i) {
        reg::Status s = reg::ERROR_SUCCESS;
        const std::string n = std::to_string(i);
        const std::string file = "C:\\f\\" + n + (i % 2 ? ".gone" : "");
        if (kind == "ext") {
            reg::Key sub;
            s = reg::createKey(key, "." + n + "\\OpenWithList", reg::KEY_ALL_ACCESS, sub);
            if (s == reg::ERROR_SUCCESS) s = reg::setString(sub, "a", "unknown.exe");
        } else if (kind == "app") {
            reg::Key sub;
            s = reg::createKey(key, "p" + n + ".exe", reg::KEY_ALL_ACCESS, sub);
            if (s == reg::ERROR_SUCCESS) s = reg::setString(sub, "", file);
        } else if (kind == "subkey") {
            reg::Key sub;
            s = reg::createKey(key, "{" + n + "}", reg::KEY_ALL_ACCESS, sub);
        } else if (kind == "share") {
            s = reg::setMultiString(key, "s" + n, {"Path=" + file});
        } else {
            s = reg::setString(key, kind == "name" ? file : "v" + n, kind == "name" ? "1" : file);
        }
        return s;
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long values = argc > 1 ? std::atol(argv[1]) : 1000000;
    const regscanbench::BenchRoot root;
    for (long i = 0; i < values / 8; i += 2) {
        QFile f(root.Path() + QStringLiteral("/c/f/%1").arg(i));
        f.open(QIODevice::WriteOnly);
    }
    // Eight areas, an eighth of the values each.
    const long share = values / 8;
    const auto timed = [](const char* what, auto&& body) { regscanbench::Timed(what, body); };
    timed("fill", [&] {
        fill(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts", share, "ext");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", share, "value");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls", share, "name");
        fill(reg::HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares", share, "share");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", share, "app");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", share, "value");
        fill(reg::HKEY_CURRENT_USER, "Software\\Classes\\CLSID", share, "subkey");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects",
             share, "subkey");
    });

    vx::regscan::TScanTexts texts;
    QuietDisplay display;
    std::atomic<bool> terminated{false};
    const vx::regscan::TCheckTable checks = vx::regscan::LandedChecks();
    for (int category : {vx::regscan::catFileExtensions, vx::regscan::catHelpAndResources, vx::regscan::catSharedDLLs,
                         vx::regscan::catSharedFolder, vx::regscan::catApplicationPath, vx::regscan::catWindowsFonts,
                         vx::regscan::catCOMActiveX, vx::regscan::catBrowserHelper}) {
        vx::regscan::TScanSession session(texts, display, terminated);
        int findings = 0;
        timed(texts.Caption(category).toUtf8().constData(), [&] {
            session.RunCategories({{category, true, true}}, checks);
            findings = session.OverallErrors();
        });
        std::printf("%-28s %d findings\n", "", findings);
    }
    std::printf("values %ld, peak memory %ld KiB\n", values, peakKiB());
    return 0;
}
