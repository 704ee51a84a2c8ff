#pragma once
// What a one-click task file would make the main program do, in words, and whether the user must
// agree first. A task file may come from anywhere (a download, a mail): anything that removes
// data the user picked or ends the session is asked; the wipes of free space, cluster tips and
// deleted names touch no live file and run unasked.
#include <QString>
#include <QStringList>

#include "base/task_types.h"

namespace vx::tasks {

struct TTaskReview {
    QStringList Lines;  // the description, then one line per command, then what follows
    bool NeedsConfirmation = false;
};

TTaskReview ReviewTask(const vx::base::TShredderTask& Task);

}  // namespace vx::tasks
