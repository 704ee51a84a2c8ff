#include "tools/quarantine/quarantine_main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include "base/ui/german_ui.h"
#include "base/directories.h"
#include "base/ipc_qt.h"
#include "base/paths.h"
#include "base/ui/damaged_settings_box.h"
#include "base/ui/style_manager.h"
#include "platform/ipc.h"
#include "platform/ipc_mutex.h"
#include "platform/process.h"
#include "tools/quarantine/fm_df_quarantine.h"
#include "tools/quarantine/quarantine_model.h"

namespace vx::tools {

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Root works only on data that is root's own: a user's folder reached through su (which keeps the
// user's XDG folders) holds an index the user wrote, naming where restored files go.
bool rootOwnsTheData() {
    TQuarantineSettings settings;
    try {
        char exe[4096];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return false;
        LoadSettings(QFile::decodeName(QByteArray(exe, static_cast<qsizetype>(n))), settings);
    } catch (const vx::base::EUserDataFolderError&) {
        return false;
    }
    for (const QString& path : {settings.FUserDataPath, settings.FUserDataPath + QStringLiteral("Rirozere.ini"),
                                settings.FQuarantinePath}) {
        struct stat st {};
        if (path.isEmpty()) return false;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            if (errno == ENOENT) continue;
            return false;
        }
        if (st.st_uid != 0 || (st.st_mode & 022) || S_ISLNK(st.st_mode)) return false;
    }
    return true;
}

int cleanOnly(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TQuarantineModel model;
    try {
        LoadSettings(QCoreApplication::applicationFilePath(), model.Settings);
    } catch (const vx::base::EUserDataFolderError& error) {
        std::fprintf(stderr, "Quarantine: %s\n", error.text().toLocal8Bit().constData());
        return 1;
    }
    model.RefreshSessions();
    model.CleanOldSessions();
    return 0;
}

}  // namespace

int QuarantineMain(int argc, char** argv) {
    // The index that names the restore targets is the user's to write: a run with raised rights
    // would let it place files anywhere.
    if (::geteuid() == 0 && (vx::platform::invokingUserId() != 0 || !rootOwnsTheData())) {
        std::fprintf(stderr,
                     "Quarantine: Die Quarantäne wird nur mit den Rechten des Benutzers geöffnet.\n");
        return 1;
    }
    if (vx::base::HasCmdLineSwitch(argumentsOf(argc, argv), QStringLiteral("s"), true))
        return cleanOnly(argc, argv);

    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::InstallGermanUi(app);
    vx::ui::LoadStylesFromThemesFolder();
    vx::ui::TellOfDamagedSettingsInMessageBox();
    vx::ui::ApplyUsersSuiteStyle();

    auto mutex = vx::platform::NamedMutex::tryAcquire(kQuarantineMutexName);
    if (!mutex && vx::platform::namedMutexExists(kQuarantineMutexName)) {
        for (const auto& window : vx::platform::findWindowsByTitle(kQuarantineCaption, false, true))
            if (window.GetText() == kQuarantineCaption && window.BringToForeground()) break;
        return 0;
    }
    TfmDFQuarantine form;
    if (!form.Started()) return 1;
    auto* presence = vx::base::ProgramPresence::instance();
    presence->Open();
    presence->PublishWindowOf(&form);
    QObject::connect(presence, &vx::base::ProgramPresence::toFrontRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    QObject::connect(presence, &vx::base::ProgramPresence::closeRequested, &form, [&form] { form.close(); });
    form.show();
    presence->SetInputIdle(true);
    return QApplication::exec();
}

}  // namespace vx::tools
