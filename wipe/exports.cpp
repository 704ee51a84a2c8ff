// The exported C interface of the library (fnRemoveFolder, fnWipeIndexDat and fnClearHistory live
// beside their jobs). Nothing throws across it.
#include <new>

#include "platform/unicode.h"
#include "platform/volumes.h"
#include "wipe/include/Rirozere.h"
#include "wipe/jobs.h"
#include "wipe/shredder.h"

extern "C" {

RIROZERE_API int32_t fnShredder(const char16_t* Path, int32_t Repeat, int32_t FreeSpace,
                                int32_t ClusterTips, int32_t SkipPostPass, int32_t PostPassOnly,
                                int32_t Method, TShredProgressCallback Progress,
                                TShredErrorCallback Error, intptr_t Ctx1, intptr_t Ctx2) {
    try {
        return vx::wipe::RunShredder(vx::platform::fromCString16(Path), Repeat, FreeSpace,
                                     ClusterTips, SkipPostPass, PostPassOnly, Method, Progress,
                                     Error, Ctx1, Ctx2);
    } catch (const std::bad_alloc&) {
        return SHRED_NO_BUFFERS;
    } catch (...) {
        return SHRED_FAILED;
    }
}

RIROZERE_API int32_t fnShredderStop(int32_t Value) {
    vx::wipe::SetStopFlag(Value);
    return 1;
}

RIROZERE_API int32_t fnIsVolumeSSD(const char16_t* MountPoint) {
    try {
        if (!MountPoint || !*MountPoint) return -1;
        return vx::platform::seekPenalty(vx::platform::utf16ToUtf8(vx::platform::fromCString16(MountPoint)));
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
