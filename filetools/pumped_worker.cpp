#include "filetools/pumped_worker.h"

#include <atomic>
#include <chrono>

namespace vx::filetools {

std::exception_ptr RunWhilePumping(std::thread& Worker, const std::function<void()>& Work,
                                   const std::function<void(int Pass)>& Pump) {
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    Worker = std::thread([&] {
        try {
            Work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    struct JoinOnExit {
        std::thread& worker;
        ~JoinOnExit() {
            if (worker.joinable()) worker.join();
        }
    } join{Worker};
    for (int pass = 1; !done; ++pass) {
        // Short naps, so the end of a quick run is not held up by a whole pumping interval.
        for (int slept = 0; slept < 50 && !done; slept += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Pump) Pump(pass);
    }
    Worker.join();
    return failure;
}

}  // namespace vx::filetools
