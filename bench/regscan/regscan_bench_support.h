#pragma once
// What the scanner's benchmarks share: a fresh folder holding the store, drive C: and the user's
// configuration and data folders (the environment points there, so no run reads or changes the
// machine's user), a display that shows nothing, the peak memory and a timed step.
#include <sys/resource.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/system_info.h"
#include "regscan/scan_session.h"

namespace regscanbench {

using Clock = std::chrono::steady_clock;

inline long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class QuietDisplay : public vx::regscan::IScanDisplay {
public:
    void Log(const QString&, int, const QString&, bool, bool, int) override {}
    void PumpEvents() override {}
    void SetProgressPositions(double, double) override {}
    double OverallPosition() const override { return 0; }
    void ShowProgressTexts(const QString&, const QString&, const QString&) override {}
    QString RemainingTimeText(double) override { return {}; }
    void ShowScanInfoTexts(const QString&, const QString&, const QString&) override {}
    void OverallErrorsChanged(int) override {}
    void SelectCategoryRow(int) override {}
};

// The store in <root>/registry, drive C: in <root>/c (with the folder c/f the benchmarks name
// files in), XDG_CONFIG_HOME in <root>/config, XDG_DATA_HOME in <root>/data; the run counts as
// an administrator, so the machine's hive of this store can be filled.
class BenchRoot {
public:
    BenchRoot() {
        Set("VELLUMTREX_REGISTRY_DIR", QStringLiteral("/registry"));
        Set("VELLUMTREX_DRIVE_C", QStringLiteral("/c"));
        Set("XDG_CONFIG_HOME", QStringLiteral("/config"));
        Set("XDG_DATA_HOME", QStringLiteral("/data"));
        for (const char* folder : {"/registry", "/c/f", "/config", "/data"})
            QDir().mkpath(Path(QString::fromLatin1(folder)));
        vx::platform::setAdministratorForTesting(true);
    }
    QString Path(const QString& Relative = QString()) const { return dir_.path() + Relative; }
    // Points the variable Name at a path below the root.
    void Set(const char* Name, const QString& Relative) const {
        setenv(Name, Path(Relative).toLocal8Bit().constData(), 1);
    }

private:
    QTemporaryDir dir_;
};

// Runs Body and prints its time after What; the seconds.
template <class Body>
double Timed(const char* What, Body&& body, int Width = 28) {
    const auto start = Clock::now();
    body();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-*s %.3f s\n", Width, What, seconds);
    return seconds;
}

}  // namespace regscanbench
