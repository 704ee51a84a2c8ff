#pragma once
// base_tests runs without an application object; tests of timers, mailslots and service waits
// need one and an event loop to spin.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace vxtest {

// Makes one when none exists, also after a test that made and destroyed its own; it stays for the
// rest of the run.
inline void EnsureQtApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "base_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Handles events for ms milliseconds, or until done() holds.
inline bool SpinEvents(int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done && done()) return true;
    }
    return done ? done() : true;
}

}  // namespace vxtest
