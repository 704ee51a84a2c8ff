#pragma once
// base_tests runs without an application object; tests of timers, mailslots and service waits
// need one and an event loop to spin.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace vxtest {

inline void EnsureQtApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "base_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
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
