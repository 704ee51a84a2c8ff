// A stand-in for the main program: shows a window titled "Vellumtrex Rirozere" on its program
// socket and, unless VX_STANDIN_NOQUEUE is set, serves the task queue, appending every record
// to the file VX_STANDIN_OUT names. Its arguments go to VX_STANDIN_OUT + ".args". Runs until
// killed.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ipc_program.h"
#include "platform/ipc_queue.h"

namespace {

std::string out() {
    const char* path = std::getenv("VX_STANDIN_OUT");
    return path ? path : "/dev/null";
}

void onTask(const char*, const void* message, uint32_t length, void*, uint32_t,
            const vx::platform::IpcPeer&, void*) {
    std::ofstream(out(), std::ios::binary | std::ios::app)
        .write(static_cast<const char*>(message), length);
}

}  // namespace

int main(int argc, char** argv) {
    {
        std::ofstream args(out() + ".args");
        for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
    }
    auto& endpoint = vx::platform::ProgramEndpoint::instance();
    if (!endpoint.open()) return 2;
    endpoint.setWindows({{7, "Vellumtrex Rirozere"}});
    endpoint.setInputIdle(true);
    if (!std::getenv("VX_STANDIN_NOQUEUE")) {
        vx::platform::IpcQueueOptions options;
        options.requestSize = 6264;
        if (!vx::platform::createIpcQueue("VXS_TASK_QUEUE_8", &onTask, nullptr, options)) return 3;
    }
    for (;;) pause();
}
