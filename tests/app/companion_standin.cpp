// Plays a companion program of the main program; which one it plays follows from its own file
// name, since the main program starts its companions without arguments:
//   VXWipezone  the zone monitor: holds "VXWZN1", shows its window title, serves "VXS_WZ_CHANEL"
//               and counts the reloads (with VX_STANDIN_MUTE set it never answers one)
//   Ridaduzad8  the task planner: shows its window title and counts the "to front" requests
//   Jobtender8  the task starter: shows no window (a terminate signal ends it)
//   Thumbscope  the forensic module
// It reports to files in $VX_STANDIN_DIR: "<name>.started" (a line per start), "<name>.reloads"
// and "<name>.tofront" (a line per event). A "close" request ends it.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/ipc_qt.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_queue.h"

namespace {

std::string reportFile(const std::string& name, const char* what) {
    const char* dir = std::getenv("VX_STANDIN_DIR");
    return std::string(dir ? dir : "/tmp") + "/" + name + "." + what;
}

void report(const std::string& name, const char* what) {
    const int fd =
        ::open(reportFile(name, what).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char line[] = "1\n";
    (void)!::write(fd, line, sizeof line - 1);
    ::close(fd);
}

std::string gName;

void onReload(const char*, const void*, uint32_t, void*, uint32_t, const vx::platform::IpcPeer&,
              void*) {
    if (std::getenv("VX_STANDIN_MUTE")) {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return;
    }
    report(gName, "reloads");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    gName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    report(gName, "started");

    std::unique_ptr<vx::platform::NamedMutex> mutex;
    QString title;
    if (gName == "VXWipezone") {
        mutex = vx::platform::NamedMutex::tryAcquire("VXWZN1");
        if (!mutex) return 3;
        // The channel exists before the window: a monitor that handles input also reloads.
        if (!vx::platform::createIpcQueue("VXS_WZ_CHANEL", onReload, nullptr)) return 4;
        title = QStringLiteral("Vellumtrex Rirozere - Löschzonenüberwachung");
    } else if (gName == "Ridaduzad8") {
        title = QStringLiteral("Vellumtrex Rirozere - Aufgabenplaner");
    } else if (gName == "Thumbscope") {
        title = QStringLiteral("Forensik-Tool Miniaturansichten");
    }

    vx::base::ProgramPresence* presence = vx::base::ProgramPresence::instance();
    if (!presence->Open()) return 5;
    if (!title.isEmpty()) presence->PublishWindow(1, title);
    QObject::connect(presence, &vx::base::ProgramPresence::toFrontRequested,
                     [](quint64) { report(gName, "tofront"); });
    QObject::connect(presence, &vx::base::ProgramPresence::closeRequested,
                     [&app](quint64) { app.quit(); });
    const int result = app.exec();
    // A mute reload may still be waiting in its callback: end without waiting for it.
    std::_Exit(result);
}
