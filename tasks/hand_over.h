#pragma once
// Handing a task to the main program: make sure it runs (start it hidden from the folder its
// RootDir names), then send the record to its task queue "VXS_TASK_QUEUE_8".
#include <QString>

#include <cstdint>
#include <functional>

#include "base/task_types.h"

namespace vx::tasks {

struct THandOverOptions {
    // A started main program gets this long to show its window; the caller's events run meanwhile.
    uint32_t StartWaitMs = 5000;
    // Pause after finding or starting the main program, before the first send.
    uint32_t SettleMs = 2000;
    int Tries = 4;
    uint32_t RetryPauseMs = 1000;
    // One send waits at most this long for the main program's answer.
    uint32_t SendTimeoutMs = 60000;
    // The pauses (no events run); tests count them instead of waiting.
    std::function<void(uint32_t Ms)> Pause;
};

// True when the main program runs (or was started and showed a window whose title holds
// "Vellumtrex Rirozere"). False at once, without a pause, when it is not installed in the folder of
// its RootDir. Reason says why when False.
bool EnsureMainProgramRunning(const THandOverOptions& Options = {}, QString* Reason = nullptr);

// Sends one record; True when the main program took it. Reason (and the diagnostic output) says
// why not — never the command, which names what is to be wiped.
bool SendTaskToMainProgram(const vx::base::TShredderTask& Task,
                           const THandOverOptions& Options = {}, QString* Reason = nullptr);

}  // namespace vx::tasks
