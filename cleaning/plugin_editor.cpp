#include "cleaning/plugin_editor.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "platform/process.h"

namespace vx::cleaning {

namespace {
constexpr uint32_t kEditorStartWaitMs = 1000;
}

QString PluginEditorProgram(const QString& ProgramFolder) {
    QString folder = ProgramFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + QStringLiteral("Plugsmith");
}

bool StartPluginEditor(const QString& Program, QString& Error) {
    if (!QFileInfo(Program).isFile()) {
        Error = QStringLiteral("%1 nicht gefunden").arg(Program);
        return false;
    }
    const std::string native = QFile::encodeName(Program).toStdString();
    const vx::platform::ProcessObject running = vx::platform::ProcessObject::findByPath(native);
    if (running.isValid()) {
        for (const vx::platform::WindowObject& window : running.GetWindows()) {
            if (window.GetHandle() != 0 &&
                QString::fromStdString(window.GetText()).contains(QLatin1String("Plugin Editor"), Qt::CaseInsensitive)) {
                window.BringToForeground();
                break;
            }
        }
        return true;
    }
    std::string why;
    const vx::platform::ProcessObject started =
        vx::platform::startProgram(native, {"-r"}, vx::platform::ShowState::Normal, {}, &why);
    if (!started.isValid()) {
        Error = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    started.WaitForInputIdle(kEditorStartWaitMs, true);
    if (!started.IsStillValid()) {
        Error = QStringLiteral("%1 hat sich sofort wieder beendet").arg(Program);
        return false;
    }
    return true;
}

bool IsEditorWebPage(const QString& Address) {
    const QUrl url(Address);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace vx::cleaning
