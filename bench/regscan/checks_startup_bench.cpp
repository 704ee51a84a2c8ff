// Time and peak memory of the checks of uninstall entries, sound events, shell extensions, startup
// programs, firewall rules, drivers and applications over VALUES entries (default 1,000,000) spread
// over their areas, each check on its own, in a fresh store (VELLUMTREX_REGISTRY_DIR in a temporary
// folder), with a thousand autostart entries and file-manager actions of the user. Half the named
// files exist.
//   vx_regscan_startup_bench [VALUES]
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

// Entries of one area; each names a file below C: that exists for even numbers.
void fill(reg::RootKey root, const std::string& area, long count, const std::string& kind) {
    regscanbench::FillKey(root, area, count, [&](reg::Key& key, long i) {
        reg::Status s = reg::ERROR_SUCCESS;
        const std::string n = std::to_string(i);
        const std::string file = "C:\\f\\" + n + (i % 2 ? ".gone" : "");
        reg::Key sub;
        if (kind == "uninstall") {
            s = reg::createKey(key, "p" + n, reg::KEY_ALL_ACCESS, sub);
            if (s == reg::ERROR_SUCCESS) s = reg::setString(sub, "DisplayName", "P " + n);
            if (s == reg::ERROR_SUCCESS) s = reg::setString(sub, "UninstallString", file + " /S");
        } else if (kind == "event") {
            s = reg::createKey(key, "app" + std::to_string(i / 100) + "\\e" + n + "\\.Current",
                               reg::KEY_ALL_ACCESS, sub);
            if (s == reg::ERROR_SUCCESS) s = reg::setString(sub, "", file);
        } else if (kind == "application") {
            s = reg::createKey(key, "a" + n + ".exe\\shell\\open\\command", reg::KEY_ALL_ACCESS, sub);
            if (s == reg::ERROR_SUCCESS) s = reg::setString(sub, "", file + " \"%1\"");
        } else if (kind == "rule") {
            s = reg::setString(key, "r" + n, "v2.10|Action=Allow|App=" + file + "|");
        } else if (kind == "name") {
            s = reg::setString(key, file, "");
        } else {
            s = reg::setString(key, "v" + n, file);
        }
        return s;
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long values = argc > 1 ? std::atol(argv[1]) : 1000000;
    const regscanbench::BenchRoot root;
    root.Set("VELLUMTREX_DPKG_STATUS", QStringLiteral("/status"));
    const long share = values / 8;
    for (long i = 0; i < share; i += 2) {
        QFile f(root.Path() + QStringLiteral("/c/f/%1").arg(i));
        f.open(QIODevice::WriteOnly);
    }
    // The user's files: autostart entries and service menus, half naming a program that is gone.
    for (const QString& folder : {QStringLiteral("/config/autostart"), QStringLiteral("/data/kio/servicemenus")}) {
        QDir().mkpath(root.Path() + folder);
        for (int i = 0; i < 1000; ++i) {
            QFile f(root.Path() + folder + QStringLiteral("/e%1.desktop").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(QStringLiteral("[Desktop Entry]\nName=E\nExec=%1 %F\n\n[Desktop Action a]\nExec=%1 %F\n")
                        .arg(i % 2 ? QStringLiteral("/nonexistent/e") : QStringLiteral("sh"))
                        .toUtf8());
        }
    }
    const auto timed = [](const char* what, auto&& body) { regscanbench::Timed(what, body); };
    timed("fill", [&] {
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", share, "uninstall");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders", share, "name");
        fill(reg::HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps", share, "event");
        fill(reg::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved", share,
             "name");
        fill(reg::HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", share, "value");
        fill(reg::HKEY_LOCAL_MACHINE,
             "SYSTEM\\ControlSet001\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules", share, "rule");
        fill(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", share, "value");
        fill(reg::HKEY_LOCAL_MACHINE, "Software\\Classes\\Applications", share, "application");
    });

    vx::regscan::TScanTexts texts;
    QuietDisplay display;
    std::atomic<bool> terminated{false};
    const vx::regscan::TCheckTable checks = vx::regscan::LandedChecks();
    for (int category : {vx::regscan::catUninstall, vx::regscan::catSoundAndAppEvents, vx::regscan::catShellExtensions,
                         vx::regscan::catStartupPrograms, vx::regscan::catWindowsFirewall, vx::regscan::catDrivers,
                         vx::regscan::catApplications}) {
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
