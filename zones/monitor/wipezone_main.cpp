// VXWipezone: the zone monitor of the logged-on user (tray program). SIGTERM and SIGINT close it
// as "Beenden" does, so that the hook goes off for the session also when the session ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include "base/ipc_qt.h"
#include "base/ui/style_manager.h"
#include "zones/monitor/fm_wipezone.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::LoadStylesFromThemesFolder();
    vx::ui::ApplyUsersSuiteStyle();
    QApplication::setApplicationName(QStringLiteral("Vellumtrex Rirozere - Sichere Löschzonen"));
    // The window goes to the notification area: its hiding must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    vx::zones::TfmWipezone form;
    if (form.Ended()) return 0;
    form.show();

    if (pipe2(g_signalPipe, O_CLOEXEC) == 0) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &form, [&form] { form.close(); });
    return QApplication::exec();
}
