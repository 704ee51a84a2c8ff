#include "tasks/opener/fm_task_file_handler.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/ui/german_ui.h"
#include "base/directories.h"
#include "base/in_out_error.h"
#include "base/ipc_qt.h"
#include "tasks/hand_over.h"
#include "tasks/opener/file_association.h"
#include "tasks/opener/task_review.h"
#include "tasks/task_files.h"

namespace vx::tasks {

using vx::base::TShredderTask;

namespace {

const QString kTitle = QStringLiteral("Rirozere Löschaufgaben Handler");

void toStderr(const QString& text) {
    std::fprintf(stderr, "Jobopener8: %s\n", text.toLocal8Bit().constData());
}

QString ownProgramFile() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QString::fromStdString(exe.string());
}

}  // namespace

TOpenerCommand ParseOpenerCommandLine(const QStringList& Arguments) {
    TOpenerCommand command;
    if (vx::base::HasCmdLineSwitch(Arguments, QStringLiteral("r"), true))
        command.Action = TOpenerAction::Register;
    else if (vx::base::HasCmdLineSwitch(Arguments, QStringLiteral("u"), true))
        command.Action = TOpenerAction::Unregister;
    else if (!Arguments.isEmpty()) {
        command.Action = TOpenerAction::OpenFile;
        command.Path = Arguments.first();
    }
    return command;
}

bool DisplayAvailable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

TOpenerSeams DefaultOpenerSeams() {
    TOpenerSeams seams;
    seams.Confirm = [](const QString& text) {
        QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    seams.ShowError = [](const QString& text) {
        toStderr(text);
        QMessageBox::critical(nullptr, kTitle, text);
    };
    seams.HandOver = [](const TShredderTask& task, QString* reason) {
        return SendTaskToMainProgram(task, {}, reason);
    };
    return seams;
}

TOpenResult OpenTaskFile(const QString& FileName, const TOpenerSeams& Seams) {
    TShredderTask task;
    try {
        task = ReadTaskFile(FileName);
    } catch (const vx::base::EInOutError& error) {
        Seams.ShowError(QString::fromLocal8Bit(error.what()));
        return TOpenResult::Failed;
    }
    const TTaskReview review = ReviewTask(task);
    if (review.NeedsConfirmation) {
        const QString text = review.Lines.join(QLatin1Char('\n')) +
                             QStringLiteral("\n\nDiese 1-Klick Aufgabe stammt aus der Datei\n%1\n\n"
                                            "Soll Vellumtrex Rirozere sie ausführen?")
                                 .arg(FileName);
        if (!Seams.Confirm(text)) return TOpenResult::Declined;
    }
    QString reason;
    if (!Seams.HandOver(task, &reason)) {
        Seams.ShowError(QStringLiteral("Die Aufgabe wurde nicht an Vellumtrex Rirozere "
                                       "übergeben.\n%1")
                            .arg(reason));
        return TOpenResult::Failed;
    }
    return TOpenResult::Sent;
}

int JobopenerMain(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const TOpenerCommand command = ParseOpenerCommandLine(arguments);
    if (command.Action == TOpenerAction::Nothing) return 0;

    const bool display = DisplayAvailable();
    std::unique_ptr<QCoreApplication> app;
    if (display)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(kTitle);
    vx::ui::InstallGermanUi(*app);
    const auto showError = [display](const QString& text) {
        toStderr(text);
        if (display) QMessageBox::critical(nullptr, kTitle, text);
    };

    const QString program = ownProgramFile();
    switch (command.Action) {
        case TOpenerAction::Register:
            try {
                TFileAssociation(program).RegisterFileAssociation();
                return 0;
            } catch (const EAssocError& error) {
                showError(QString::fromUtf8(error.what()));
                return 1;
            }
        case TOpenerAction::Unregister: {
            // Removing reports nothing to the user; what stays is said on stderr.
            QStringList problems;
            if (TFileAssociation(program).UnregisterFileAssociation(&problems)) return 0;
            for (const QString& problem : problems) toStderr(problem);
            return 1;
        }
        case TOpenerAction::OpenFile: {
            if (!QFileInfo(command.Path).isFile()) {
                toStderr(QStringLiteral("%1: keine Datei").arg(command.Path));
                return 1;
            }
            // A task file may delete data: nobody could see the question without a display.
            if (!display) {
                toStderr(QStringLiteral("Ohne Anzeige wird keine 1-Klick Aufgabe ausgeführt (%1).")
                             .arg(command.Path));
                return 1;
            }
            vx::base::InstallIpcMessagePump();
            return OpenTaskFile(command.Path, DefaultOpenerSeams()) == TOpenResult::Failed ? 1 : 0;
        }
        case TOpenerAction::Nothing: break;
    }
    return 0;
}

}  // namespace vx::tasks
