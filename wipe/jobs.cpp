#include "wipe/jobs.h"

#include <atomic>

namespace vx::wipe {
namespace {

// A plain aligned 32-bit value, written once and polled; atomic so another thread may stop.
std::atomic<int32_t> g_stop{0};
std::atomic<CVXShredder*> g_currentEngine{nullptr};
std::atomic<int32_t> g_postPassRequest{0};

JobHandler* handlerTable() {
    static JobHandler table[static_cast<int>(JobKind::Count)] = {};
    return table;
}

}  // namespace

int32_t StopFlag() { return g_stop.load(std::memory_order_relaxed); }
void SetStopFlag(int32_t value) { g_stop.store(value, std::memory_order_relaxed); }

CVXShredder* CurrentEngine() { return g_currentEngine.load(); }
void SetCurrentEngine(CVXShredder* engine) { g_currentEngine.store(engine); }

bool ClaimCurrentEngine(CVXShredder* engine) {
    CVXShredder* expected = nullptr;
    return g_currentEngine.compare_exchange_strong(expected, engine);
}

int32_t PostPassRequest() { return g_postPassRequest.load(); }
void SetPostPassRequest(int32_t value) { g_postPassRequest.store(value); }

void RegisterJobHandler(JobKind kind, JobHandler handler) {
    if (kind < JobKind::Count) handlerTable()[static_cast<int>(kind)] = handler;
}

JobHandler FindJobHandler(JobKind kind) {
    return kind < JobKind::Count ? handlerTable()[static_cast<int>(kind)] : nullptr;
}

const char* JobKindCaption(JobKind kind) {
    switch (kind) {
        case JobKind::FileShred: return "Datei schreddern";
        case JobKind::FreeSpace: return "Freien Speicher bereinigen";
        case JobKind::ClusterTips: return "Cluster-Tips bereinigen";
        case JobKind::DeletedNames: return "Gelöschte Dateinamen bereinigen";
        case JobKind::WholeVolume: return "Laufwerk vollständig überschreiben";
        case JobKind::NtfsPostPass: return "NTFS-Nachbehandlung";
        case JobKind::Count: break;
    }
    return "Unbekannte Aufgabe";
}

}  // namespace vx::wipe
