// The program block of Quillmark.
#include <QApplication>
#include <QTime>
#include <QTimer>

#include "app/fm_main.h"
#include "app/frame/exception_handling.h"
#include "app/frame/launcher_entry.h"
#include "app/swap_clearing.h"
#include "base/ipc_qt.h"
#include "base/ui/session_end.h"
#include "base/web_copy.h"
#include "base/ui/german_ui.h"
#include "base/ui/style_manager.h"

int main(int argc, char* argv[]) {
    // The shutdown unit of "Auslagerungsdatei beim Herunterfahren überschreiben": no window.
    if (argc == 2 && QString::fromLocal8Bit(argv[1]) == vx::app::ClearSwapSwitch) {
        QCoreApplication core(argc, argv);
        return vx::app::ClearSwapAtShutdown();
    }
    // 1. The style files, before the application object.
    vx::ui::LoadStylesFromThemesFolder();
    // 2.
    vx::app::TQuillmarkApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillmark"));
    // The windows belong to the installed desktop file, so that docks and task managers match
    // them with it and show the launcher entry's progress on them.
    app.setDesktopFileName(QLatin1String(vx::app::kDesktopFileName));
    vx::base::InstallIpcMessagePump();
    vx::ui::InstallGermanUi(app);
    // 3. The first style; the user's own is applied by the settings.
    vx::ui::TStyleManager::TrySetStyle(QStringLiteral("Windows10 Dark"));
    // 6. The title "Vellumtrex Rirozere" is the start of the window's caption; as the display
    // name Qt would append it to the caption a second time.

    // The end of the session is heard before anything can show a message box: a box of the
    // start (settings not writable, no home, a full volume) would otherwise wait through a
    // logout. A signal ends every running event loop, the box's too, after the saving.
    vx::ui::TSessionEndWatcher sessionEnd;
    vx::app::TfmMain fmMain;
    QObject::connect(&sessionEnd, &vx::ui::TSessionEndWatcher::sessionEnding, &fmMain,
                     [&](bool quitAfterwards) {
                         vx::base::TWebCopy::CancelAll();
                         fmMain.WMQueryEndSession();
                         if (quitAfterwards) QCoreApplication::exit(0);
                     });

    // 7. The main form.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    fmMain.FormCreate(arguments);
    // The message loop would start afresh: an end that came during the start ends here.
    if (fmMain.Terminating() || sessionEnd.LastSignal() != 0) return 0;

    // The update checks start once the message loop runs: a check waits for the network with
    // events running, and the end of the session must find its handler connected by then.
    QTimer::singleShot(0, &fmMain, [&] { fmMain.StartUpdateChecks(); });

    // 8. The message loop; a window hidden with -HIDE is shown later by "tofront".
    if (fmMain.ShowAtStart() && !fmMain.isVisible() && !fmMain.isMinimized()) fmMain.show();
    // Only the main window's closing ends the program (a message box of a hidden start does not).
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
