#include "wipe/shredder.h"

#include <memory>

#include "platform/files.h"
#include "platform/unicode.h"
#include "platform/volumes.h"
#include "wipe/engine.h"

namespace vx::wipe {

int32_t RunJob(JobKind kind, CVXShredder& engine, const std::string& path, int32_t method) {
    JobHandler handler = FindJobHandler(kind);
    if (!handler) {
        engine.ReportError(std::string("Diese Funktion ist in dieser Version nicht verfügbar: ") +
                               JobKindCaption(kind),
                           1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    return handler(engine, path, method);
}

int32_t RunShredder(const std::u16string& path16, int32_t repeat, int32_t freeSpace,
                    int32_t clusterTips, int32_t skipPostPass, int32_t postPassOnly,
                    int32_t method, TShredProgressCallback progress, TShredErrorCallback error,
                    intptr_t ctx1, intptr_t ctx2) {
    auto engine = std::make_unique<CVXShredder>(MethodNeedsCrypto(method), MethodNeedsVerify(method));
    if (!ClaimCurrentEngine(engine.get())) {
        // Another job runs in this process: its stop flag and state stay untouched.
        if (error) {
            std::u16string text = platform::utf8ToUtf16("Es läuft bereits ein Löschauftrag");
            error(text.c_str(), 1, SHRED_FAILED, ctx1, ctx2);
        }
        return SHRED_FAILED;
    }
    struct ClearCurrent {
        ~ClearCurrent() { SetCurrentEngine(nullptr); }
    } clearCurrent;
    SetStopFlag(0);
    const int32_t init = engine->InitEngine(method);
    engine->SetCallbacks(progress, error, ctx1, ctx2);
    if (init != 0) {
        engine->ReportError("Nicht genug Speicher für die Überschreibmuster", 1, init);
        return init;
    }
    CSystemHelper systemHelper;

    if (path16.empty() || path16.size() > kMaxPathLength || !platform::isWellFormedUtf16(path16)) {
        engine->ReportError(path16.empty()                     ? "Kein Pfad angegeben"
                            : path16.size() > kMaxPathLength   ? "Der Pfad ist zu lang"
                                                               : "Der Pfad ist kein gültiger Text",
                            1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    const std::string path = platform::utf16ToUtf8(path16);

    CShredderInfo& info = engine->Info();
    info.NtFlag = 1;
    info.Path = path;
    // Repeat 0 would run no pass at all and still report the job as done: every job writes its
    // pass sequence at least once.
    info.Repeat = repeat == 0 ? 1 : static_cast<uint32_t>(repeat);
    info.FreeSpace = freeSpace;

    if (method >= 800) return RunJob(JobKind::WholeVolume, *engine, path, method - 800);

    platform::FileAttributes attributes;
    const bool haveAttributes = platform::readFileAttributes(path, attributes);
    SetPostPassRequest(0);

    int32_t result = 0;
    if (method == 3) return RunJob(JobKind::DeletedNames, *engine, path, method);
    if (postPassOnly != 0) {
        result = 0;
    } else if (freeSpace != 0) {
        return RunJob(JobKind::FreeSpace, *engine, path, method);
    } else if (clusterTips != 0) {
        if (!haveAttributes) return SHRED_PATH_MISSING;
        return RunJob(JobKind::ClusterTips, *engine, path, method);
    } else {
        result = RunJob(JobKind::FileShred, *engine, path, method);
    }

    if (StopRequested()) return SHRED_STOPPED;

    if (result == 0 && (postPassOnly != 0 || (PostPassRequest() != 0 && skipPostPass == 0))) {
        const std::string root = platform::driveRootOf(path);
        if (!root.empty() && IsNtfsVolume(root))
            result = RunJob(JobKind::NtfsPostPass, *engine, root, method);
    }
    return result;
}

}  // namespace vx::wipe
