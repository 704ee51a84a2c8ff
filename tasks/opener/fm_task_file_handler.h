#pragma once
// Jobopener8, the one-click task-file handler: registers or removes the association of ".qmt"
// files, or hands the task of an opened file to the main program after the user saw what it does.
// It never shows a window of its own; each run does one thing and ends.
#include <QString>
#include <QStringList>

#include <functional>

#include "base/task_types.h"

namespace vx::tasks {

enum class TOpenerAction { Nothing, Register, Unregister, OpenFile };

struct TOpenerCommand {
    TOpenerAction Action = TOpenerAction::Nothing;
    QString Path;  // OpenFile: the first argument
};

// "-r" or "/r" (any case) registers, else "-u" / "/u" removes, else the first argument is a task
// file. Arguments without the program itself.
TOpenerCommand ParseOpenerCommandLine(const QStringList& Arguments);

// Whether a user can see a question: an X or Wayland display that is not a virtual one of Qt's.
bool DisplayAvailable();

// What opening a task file asks and reports; a test puts its own in place.
struct TOpenerSeams {
    // Shows the review and asks; true for Yes (Enter answers No).
    std::function<bool(const QString& Text)> Confirm;
    std::function<void(const QString& Text)> ShowError;
    std::function<bool(const vx::base::TShredderTask& Task, QString* Reason)> HandOver;
};
TOpenerSeams DefaultOpenerSeams();

enum class TOpenResult { Sent, Declined, Failed };

// Reads the file's first record and hands it over, asking first where the review says so.
// A file that cannot be read, or a failed hand-over, is shown (ShowError) and gives Failed.
TOpenResult OpenTaskFile(const QString& FileName, const TOpenerSeams& Seams);

// The whole program on its arguments; the exit code (0 only when the action succeeded or the user
// declined the task).
int JobopenerMain(int argc, char** argv);

}  // namespace vx::tasks
