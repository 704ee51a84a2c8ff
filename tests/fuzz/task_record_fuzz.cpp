// Task records as the main program receives them: the restart file VXTaskQueue.atq (records back
// to back) and, record by record, the command text it would run.
#include <fstream>

#include "app/frame/task_execution.h"
#include "app/frame/task_queue.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::privateRuntimeFolder();
    const std::string path = vx::app::TTaskQueue::FilePath();
    if (path.empty()) return 0;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::vector<vx::base::TShredderTask> records;
    vx::app::TTaskQueue::ReadFile(records);
    for (const vx::base::TShredderTask& task : records) {
        const QString command = task.KommandoText();
        (void)task.BeschreibungText();
        (void)task.UIDText();
        vx::app::TaskNeedsAdmin(command);
        for (const QString& item : vx::app::SplitCommaText(command)) {
            const QStringList parts = vx::app::SplitTaskCommandParts(item);
            bool admin = false;
            if (!parts.isEmpty()) vx::app::ParseTaskCommandKind(parts.first(), admin);
            vx::app::TaskCommandRuns(parts);
        }
    }
    return 0;
}
