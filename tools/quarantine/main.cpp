// Quarantine: the viewer of the duplicate finder's quarantine; "/s" only ages out old sessions.
#include <QApplication>
#include <QTimer>

#include "base/ui/session_end.h"
#include "tools/quarantine/quarantine_main.h"

namespace {

// The viewer's window listens for the end of the session from the moment its application exists,
// before anything can show a message box. A signal closes the windows (they keep what they save
// on closing) and ends every event loop, also one that starts later in the start-up.
void listenForTheSessionEnd() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;  // the age clean-up without a window runs to its end
    auto* watcher = new vx::ui::TSessionEndWatcher(app);
    QObject::connect(watcher, &vx::ui::TSessionEndWatcher::sessionEnding, app, [app](bool quit) {
        if (!quit) return;
        QApplication::closeAllWindows();
        auto* ending = new QTimer(app);
        QObject::connect(ending, &QTimer::timeout, app, [] { QCoreApplication::exit(0); });
        ending->start(0);
        QCoreApplication::exit(0);
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(listenForTheSessionEnd)

int main(int argc, char** argv) { return vx::tools::QuarantineMain(argc, argv); }
