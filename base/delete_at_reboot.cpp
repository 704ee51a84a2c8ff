#include "base/delete_at_reboot.h"


#include "platform/ipc.h"
#include "platform/ipc_queue.h"

namespace vx::base {

QByteArray BuildDelayedDeleteRequest(const QString& Path) {
    if (Path.size() > DelayedDeleteMaxUnits) return {};
    QByteArray request(DelayedDeleteRequestSize, '\0');
    char* out = request.data();
    for (const QChar unit : Path) {
        const char16_t code = unit.unicode();
        *out++ = char(code & 0xFF);  // little-endian, whatever this machine's order
        *out++ = char(code >> 8);
    }
    return request;
}

TDelayedDeleteResult RequestDeleteAtReboot(const QString& Path, uint32_t TimeoutMs) {
    const QByteArray request = BuildDelayedDeleteRequest(Path);
    if (request.isEmpty()) return TDelayedDeleteResult::PathTooLong;
    uint8_t answer = 0;
    try {
        if (!vx::platform::sendIpcMessage(DelayedDeleteQueueName, request.constData(),
                                          uint32_t(request.size()), &answer, sizeof answer,
                                          TimeoutMs, true, vx::platform::IpcScope::System))
            return TDelayedDeleteResult::NotDelivered;
    } catch (const std::exception&) {
        return TDelayedDeleteResult::NotDelivered;
    }
    return answer != 0 ? TDelayedDeleteResult::Marked : TDelayedDeleteResult::Declined;
}

bool DeleteAtRebootViaService(const QString& Path) {
    return RequestDeleteAtReboot(Path) == TDelayedDeleteResult::Marked;
}

}  // namespace vx::base
