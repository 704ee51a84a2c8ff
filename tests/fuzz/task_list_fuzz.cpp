// The task list Schedule8.dat and the one-click task files: records of fixed size.
#include <exception>

#include "tasks/task_files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vx::base::TShredderTask> tasks;
    try {
        vx::tasks::LoadTaskList(QString::fromStdString(vxfuzz::asFile("Schedule8.dat", data, size)), tasks);
    } catch (const std::exception&) {
    }
    return 0;
}
