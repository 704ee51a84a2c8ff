// Plays a suite program for the process-kit tests.
//   vx_ipc_helper window <log> <title> [listen <message>]...  program socket with one window;
//       writes "ready", "tofront", "message <name> <w> <l>" lines to <log>; ends on a close request
//   vx_ipc_helper mutex <log> <name>                            holds the named mutex
//   vx_ipc_helper sleep                                         does nothing until killed
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ipc_mutex.h"
#include "platform/ipc_program.h"

using namespace vx::platform;

namespace {

std::string g_log;

void logLine(const std::string& line) {
    if (FILE* f = std::fopen(g_log.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "sleep") {
        for (;;) pause();
    }
    if (argc < 4) return 2;
    g_log = argv[2];
    if (mode == "mutex") {
        auto m = NamedMutex::tryAcquire(argv[3]);
        logLine(m ? "ready" : "failed");
        for (;;) pause();
    }
    if (mode == "window") {
        static std::atomic<bool> closing{false};
        auto& ep = ProgramEndpoint::instance();
        for (int i = 4; i + 1 < argc; i += 2)
            if (std::strcmp(argv[i], "listen") == 0) ep.listen(argv[i + 1]);
        ep.setHandler([](const ProgramRequest& r) {
            if (r.kind == ProgramRequest::ToFront) logLine("tofront " + std::to_string(r.handle));
            if (r.kind == ProgramRequest::Close) closing = true;
            if (r.kind == ProgramRequest::RegisteredMessage)
                logLine("message " + r.message + " " + std::to_string(r.wParam) + " " +
                        std::to_string(r.lParam));
        });
        ep.setWindows({{7, argv[3]}});
        if (!ep.open()) return 3;
        ep.setInputIdle(true);
        logLine("ready");
        while (!closing) usleep(10000);
        ep.close();
        return 0;
    }
    return 2;
}
