#pragma once
// Runs the real browsers for the cleaner tests: Firefox ESR and Chromium, headless, with the
// sandbox's home unless a run gives its own folders, the machine's message buses out of reach,
// and nothing fetched but the test's own server. A run is ended gently once its condition holds
// (or its time is up) and killed when it does not end by itself.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sandbox.h"

namespace vx::test {

// Variables a run sets for the browser only (HOME, XDG_CONFIG_HOME, ... of an install's place).
using TBrowserEnv = std::vector<std::pair<QString, QString>>;

struct TBrowserRun {
    bool Started = false;
    bool Finished = false;  // ended by itself before the condition held
    int ExitCode = -1;
    std::string Output;     // what it printed
};

inline TBrowserRun RunBrowser(const QString& Program, const QStringList& Arguments, const TBrowserEnv& Env,
                              const std::function<bool()>& Until, int LimitSeconds) {
    const auto& sandbox = vxtest::Sandbox::current();
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(sandbox.home()));
    environment.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MOZ_DISABLE_CONTENT_SANDBOX"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No bus of the machine: addresses that lead nowhere in the sandbox.
    const QString noBus = QStringLiteral("unix:path=") + QString::fromStdString(sandbox.runtimeDir()) +
                          QStringLiteral("/no-bus");
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), noBus);
    for (const auto& [name, value] : Env) environment.insert(name, value);
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(Program, Arguments);
    TBrowserRun run;
    if (!browser.waitForStarted(30000)) return run;
    run.Started = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(LimitSeconds);
    while (std::chrono::steady_clock::now() < limit) {
        if (browser.waitForFinished(200)) {
            run.Finished = true;
            break;
        }
        if (Until && Until()) break;
    }
    if (!run.Finished) {
        browser.terminate();
        if (!browser.waitForFinished(60000)) {
            browser.kill();
            browser.waitForFinished(10000);
        }
    }
    run.ExitCode = browser.exitStatus() == QProcess::NormalExit ? browser.exitCode() : -1;
    run.Output = browser.readAll().toStdString();
    if (run.ExitCode != 0) std::cerr << run.Output << "\n";
    return run;
}

// Firefox ESR; Arguments after the headless switches (a profile, addresses).
inline TBrowserRun RunFirefox(const QStringList& Arguments, const std::function<bool()>& Until, int LimitSeconds,
                              const TBrowserEnv& Env = {}) {
    return RunBrowser(QStringLiteral("firefox-esr"),
                      QStringList{QStringLiteral("--headless"), QStringLiteral("--no-remote")} + Arguments, Env,
                      Until, LimitSeconds);
}

// Chromium on UserData; Arguments after the switches (addresses, a profile folder's name).
inline TBrowserRun RunChromium(const std::string& UserData, const QStringList& Arguments,
                               const std::function<bool()>& Until, int LimitSeconds,
                               const TBrowserEnv& Env = {}) {
    // Without the background services the closed network of the test machines refuses nothing.
    const QStringList switches{QStringLiteral("--headless=new"),        QStringLiteral("--no-sandbox"),
                               QStringLiteral("--no-first-run"),        QStringLiteral("--no-default-browser-check"),
                               QStringLiteral("--disable-gpu"),         QStringLiteral("--password-store=basic"),
                               QStringLiteral("--disable-quic"),        QStringLiteral("--disable-background-networking"),
                               QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                               QStringLiteral("--user-data-dir=") + QString::fromStdString(UserData)};
    return RunBrowser(QStringLiteral("chromium"), switches + Arguments, Env, Until, LimitSeconds);
}

// Preferences that keep Firefox to the test's own server: no lists, updates, reports or portal
// probes, and downloads into Folder without asking.
inline std::string QuietFirefoxPrefs(const std::string& DownloadFolder) {
    return "user_pref(\"browser.download.dir\", \"" + DownloadFolder + "\");\n"
           "user_pref(\"browser.download.folderList\", 2);\n"
           "user_pref(\"browser.download.useDownloadDir\", true);\n"
           "user_pref(\"browser.download.always_ask_before_handling_new_types\", false);\n"
           "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
           "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
           "user_pref(\"app.update.enabled\", false);\n"
           "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
           "user_pref(\"network.proxy.type\", 0);\n"
           "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
           "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n"
           "user_pref(\"browser.safebrowsing.downloads.enabled\", false);\n"
           "user_pref(\"toolkit.telemetry.enabled\", false);\n"
           "user_pref(\"network.captive-portal-service.enabled\", false);\n"
           "user_pref(\"network.connectivity-service.enabled\", false);\n"
           "user_pref(\"extensions.update.enabled\", false);\n"
           "user_pref(\"browser.search.update\", false);\n"
           "user_pref(\"services.settings.server\", \"http://127.0.0.1:1/\");\n";
}

// A condition that holds once Ready has held for Seconds: time for the browser to write what it
// keeps in memory first.
inline std::function<bool()> HeldFor(std::function<bool()> Ready, int Seconds) {
    auto since = std::make_shared<std::chrono::steady_clock::time_point>();
    return [Ready = std::move(Ready), since, Seconds] {
        if (!Ready()) return false;
        if (*since == std::chrono::steady_clock::time_point{}) *since = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - *since > std::chrono::seconds(Seconds);
    };
}

}  // namespace vx::test
