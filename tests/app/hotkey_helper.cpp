// Holds one global hotkey on the X display it is given, without any window: prints "ready 1"
// when the grab was made ("ready 0" when refused) and "hotkey <id>" each time it is pressed.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "app/frame/global_hotkeys.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int value = argc > 1 ? std::atoi(argv[1]) : 0;
    vx::app::TGlobalHotkeys hotkeys([](int id) {
        std::printf("hotkey %d\n", id);
        std::fflush(stdout);
    });
    std::printf("ready %d\n", hotkeys.Register(2, value) ? 1 : 0);
    std::fflush(stdout);
    // Ends by itself, whatever the test does.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
