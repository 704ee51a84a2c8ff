// Plays a running main program: starts the frame hidden (as with -HIDE) with the given program
// file, prints "READY" once it holds the single-instance mutex, and "TOFRONT" and ends with 0 when
// a later start has handed over to it. Ends with 3 when nothing arrives within 20 seconds, with 4
// when it could not start as the first instance.
// Usage: app_instance_helper <program file>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include "app/fm_main.h"
#include "base/ipc_qt.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    if (argc != 2) return 2;
    vx::app::TfmMain frame;
    frame.FormCreate({QStringLiteral("-HIDE")}, QString::fromLocal8Bit(argv[1]));
    if (frame.Terminating() || !frame.FInitialized) return 4;
    std::printf("READY\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    int result = 3;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (frame.FToFrontCount > 0 && frame.isVisible()) {
            std::printf("TOFRONT\n");
            std::fflush(stdout);
            result = 0;
            app.quit();
        } else if (clock.elapsed() > 20000) {
            app.quit();
        }
    });
    poll.start(50);
    app.exec();
    return result;
}
