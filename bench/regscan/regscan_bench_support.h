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
#include <functional>
#include <string>

#include "platform/registry.h"
#include "platform/system_info.h"
#include "regscan/scan_session.h"

namespace regscanbench {

using Clock = std::chrono::steady_clock;

// Fills one key of the store with Count entries, Put(key, i) making entry i, in transactions of
// 10,000 entries (one per entry would spend the run on commits); a failed entry ends the fill of
// its transaction.
inline void FillKey(vx::platform::registry::RootKey Root, const std::string& Path, long Count,
                    const std::function<vx::platform::registry::Status(vx::platform::registry::Key&, long)>& Put) {
    namespace reg = vx::platform::registry;
    constexpr long kPerTransaction = 10000;
    for (long start = 0; start < Count; start += kPerTransaction)
        reg::runInTransaction([&] {
            reg::Key key;
            reg::Status s = reg::createKey(Root, Path, reg::KEY_ALL_ACCESS, key);
            for (long i = start; i < std::min(Count, start + kPerTransaction) && s == reg::ERROR_SUCCESS; ++i)
                s = Put(key, i);
            return s;
        });
}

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
