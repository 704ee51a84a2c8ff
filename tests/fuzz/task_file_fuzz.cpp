// A one-click task file (.qmt) as the task-file handler and the planner open it, and the command
// the main program would take from it.
#include <exception>

#include "app/frame/task_execution.h"
#include "tasks/task_files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const vx::base::TShredderTask task =
            vx::tasks::ReadTaskFile(QString::fromStdString(vxfuzz::asFile("Aufgabe.qmt", data, size)));
        (void)task.BeschreibungText();
        (void)task.UIDText();
        vx::app::TaskNeedsAdmin(task.KommandoText());
    } catch (const std::exception&) {
    }
    return 0;
}
