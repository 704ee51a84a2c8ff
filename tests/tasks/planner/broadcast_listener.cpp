// Plays a program that listens to "WM_SCHEDULER_CHANGED" (the task starter): every broadcast of
// it appends one line to the file VX_LISTENER_OUT names. Runs until killed.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/ipc_program.h"

int main() {
    auto& endpoint = vx::platform::ProgramEndpoint::instance();
    endpoint.setHandler([](const vx::platform::ProgramRequest& request) {
        if (request.kind != vx::platform::ProgramRequest::RegisteredMessage) return;
        const char* out = std::getenv("VX_LISTENER_OUT");
        std::ofstream(out ? out : "/dev/null", std::ios::app) << request.message << "\n";
    });
    if (!endpoint.open()) return 2;
    endpoint.listen("WM_SCHEDULER_CHANGED");
    endpoint.setWindows({{9, "Aufgabenstarter - Löschaufgaben"}});
    endpoint.setInputIdle(true);
    for (;;) pause();
}
