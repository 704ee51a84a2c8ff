#include "tasks/hand_over.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <thread>

#include "platform/ipc_queue.h"
#include "platform/process.h"

namespace vx::tasks {

using vx::base::TShredderTask;

namespace {

const char* const TaskQueueName = "VXS_TASK_QUEUE_8";
const char* const MainProgramFile = "Quillmark";
const char* const MainWindowTitle = "vellumtrex rirozere";

void pause(const THandOverOptions& options, uint32_t ms) {
    if (options.Pause)
        options.Pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool fail(QString* reason, const QString& text) {
    qWarning("Übergabe an Vellumtrex Rirozere: %s", qPrintable(text));
    if (reason) *reason = text;
    return false;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

bool EnsureMainProgramRunning(const THandOverOptions& Options, QString* Reason) {
    QString folder;
    try {
        folder = vx::base::GetRootDir(vx::base::taShredder);
    } catch (const std::exception& error) {
        return fail(Reason, QStringLiteral("RootDir von Vellumtrex Rirozere ist nicht lesbar: %1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString program = folder + QLatin1String(MainProgramFile);
    if (folder.isEmpty() || !QFileInfo(program).isFile())
        return fail(Reason, QStringLiteral("Vellumtrex Rirozere ist nicht installiert (%1).")
                                .arg(folder.isEmpty() ? QStringLiteral("kein RootDir") : program));
    const std::string path = QFile::encodeName(program).toStdString();
    bool running = vx::platform::ProcessObject::findByPath(path).isValid();
    if (!running) {
        std::string error;
        const vx::platform::ProcessObject started = vx::platform::startProgram(
            path, {"-HIDE"}, vx::platform::ShowState::Normal, {}, &error);
        if (!started.isValid())
            return fail(Reason, QStringLiteral("Vellumtrex Rirozere kann nicht gestartet werden: %1")
                                    .arg(QString::fromStdString(error)));
        started.WaitFor(Options.StartWaitMs, true);
        if (started.IsStillValid()) {
            for (const auto& window : started.GetWindows()) {
                if (lower(window.GetText()).find(MainWindowTitle) != std::string::npos) {
                    running = window.GetHandle() != 0;
                    break;
                }
            }
        }
        if (!running) {
            pause(Options, Options.SettleMs);
            return fail(Reason, QStringLiteral("Vellumtrex Rirozere wurde gestartet, zeigt aber "
                                               "kein Fenster."));
        }
    }
    pause(Options, Options.SettleMs);
    return true;
}

bool SendTaskToMainProgram(const TShredderTask& Task, const THandOverOptions& Options,
                           QString* Reason) {
    const TShredderTask copy = Task;
    if (!EnsureMainProgramRunning(Options, Reason)) return false;
    for (int attempt = 1; attempt <= Options.Tries; ++attempt) {
        uint8_t answer = 0;
        if (vx::platform::sendIpcMessage(TaskQueueName, &copy, sizeof copy, &answer, sizeof answer,
                                         Options.SendTimeoutMs, true))
            return true;
        pause(Options, Options.RetryPauseMs);
    }
    return fail(Reason, QStringLiteral("Die Aufgabenwarteschlange von Vellumtrex Rirozere nimmt "
                                       "die Aufgabe nicht an (%1 Versuche).")
                            .arg(Options.Tries));
}

}  // namespace vx::tasks
