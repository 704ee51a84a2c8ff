#pragma once
// Running a scanner in a test: an application object for the blocking calls, a log of every
// callback, and a loop that pumps events until the walk has ended.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <string>
#include <vector>

#include "filetools/file_scanner.h"

namespace vxtest {

inline void EnsureQtApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "filetools_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

struct ScanLog {
    struct Found {
        QString name, path;
        int attr = 0;
        int64_t size = 0;
        vx::base::TDateTime when = 0;
    };
    std::vector<Found> found;
    std::vector<QString> announced;
    bool offMainThread = false;  // a callback ran on another thread
    int doneCalls = 0;
    int64_t doneCount = -1, doneSize = -1;
    bool inProcessAtDone = false;

    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const Found& f : found) out.push_back(f.name);
        return out;
    }
    const Found* find(const QString& name) const {
        for (const Found& f : found)
            if (f.name == name) return &f;
        return nullptr;
    }
};

inline void Attach(vx::filetools::TBaseScanner& scanner, ScanLog& log) {
    auto onMain = [&log] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            log.offMainThread = true;
    };
    scanner.SetOnFileFound([&log, onMain](const QString& n, const QString& p, int a, int64_t s,
                                          vx::base::TDateTime d) {
        onMain();
        log.found.push_back({n, p, a, s, d});
    });
    scanner.SetOnProcess(
        [&log, onMain](int64_t, int64_t, const QString& current, int64_t, int64_t) {
            onMain();
            log.announced.push_back(current);
        });
    scanner.SetOnProcessDone([&log, &scanner](int64_t count, int64_t size) {
        ++log.doneCalls;
        log.doneCount = count;
        log.doneSize = size;
        log.inProcessAtDone = scanner.InProcess();
    });
}

// Pumps until the walk has ended; false when it never did (a hang guard, not a time check).
inline bool PumpUntilDone(vx::filetools::TBaseScanner& scanner) {
    QElapsedTimer guard;
    guard.start();
    while (scanner.InProcess() && guard.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !scanner.InProcess();
}

inline bool RunScan(vx::filetools::TBaseScanner& scanner) {
    EnsureQtApp();
    scanner.Scan();
    return PumpUntilDone(scanner);
}

}  // namespace vxtest
