#pragma once
// The job frame of fnShredder: clears the stop flag, creates the engine, dispatches to the job
// kind and runs the NTFS post-pass where it is asked for.
#include <cstdint>
#include <string>

#include "wipe/include/Rirozere.h"
#include "wipe/jobs.h"

namespace vx::wipe {

class CVXShredder;

constexpr size_t kMaxPathLength = 4095;

int32_t RunShredder(const std::u16string& path, int32_t repeat, int32_t freeSpace,
                    int32_t clusterTips, int32_t skipPostPass, int32_t postPassOnly,
                    int32_t method, TShredProgressCallback progress, TShredErrorCallback error,
                    intptr_t ctx1, intptr_t ctx2);

// Runs the handler of a job kind; a kind without a handler answers -1 and says so through the
// error callback.
int32_t RunJob(JobKind kind, CVXShredder& engine, const std::string& path, int32_t method);

}  // namespace vx::wipe
