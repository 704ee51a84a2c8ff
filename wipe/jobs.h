#pragma once
// The process-wide job state and the table of job kinds that fnShredder dispatches to. A job kind
// joins by one line in its own file:
//     VX_REGISTER_JOB(vx::wipe::JobKind::FreeSpace, WipeFreeSpace);
// Kinds without a handler answer -1 and say through the error callback that they are missing.
#include <cstdint>
#include <string>

namespace vx::wipe {

class CVXShredder;

// ---- process-wide state (one set per loaded library) ----

int32_t StopFlag();
void SetStopFlag(int32_t value);
inline bool StopRequested() { return StopFlag() != 0; }

// The engine of the job that runs, or null.
CVXShredder* CurrentEngine();
void SetCurrentEngine(CVXShredder* engine);
// Makes `engine` the current engine when none is; false while another job runs (one job per
// process: a second call from another thread or from a callback must not take over its state).
bool ClaimCurrentEngine(CVXShredder* engine);

// Asks for the NTFS post-pass after a file shred.
int32_t PostPassRequest();
void SetPostPassRequest(int32_t value);

// ---- job kinds ----

enum class JobKind {
    FileShred,     // path = the file
    FreeSpace,     // path = the job's path (its drive matters)
    ClusterTips,   // path = the folder (or file) to walk
    DeletedNames,  // path = the job's path (its drive matters)
    WholeVolume,   // path = the job's path (its drive matters); method = code - 800
    NtfsPostPass,  // path = the drive root; always 0
    Count
};

// A job runs on the current engine; its result is a result code of fnShredder.
using JobHandler = int32_t (*)(CVXShredder& engine, const std::string& path, int32_t method);

void RegisterJobHandler(JobKind kind, JobHandler handler);
JobHandler FindJobHandler(JobKind kind);
// German caption of a job kind, for the "not available" message.
const char* JobKindCaption(JobKind kind);

struct JobRegistration {
    JobRegistration(JobKind kind, JobHandler handler) { RegisterJobHandler(kind, handler); }
};

}  // namespace vx::wipe

#define VX_REGISTER_JOB(kind, handler) \
    static const ::vx::wipe::JobRegistration vxJobRegistration_##handler((kind), (handler))
