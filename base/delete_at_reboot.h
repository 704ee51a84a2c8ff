#pragma once
// The request that asks the suite's service to delete a file at the next system start: the path
// as UTF-16 code units in a 520-byte buffer on the service's queue "VXMoFiEx8", answered with one
// byte (non-zero: the file is marked). The main program and the context-menu helper both send it
// through this one routine.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vx::base {

constexpr const char* DelayedDeleteQueueName = "VXMoFiEx8";
constexpr int DelayedDeleteRequestSize = 520;
// Code units a path may have: the last unit of the request stays zero and ends the text.
constexpr int DelayedDeleteMaxUnits = DelayedDeleteRequestSize / 2 - 1;
constexpr uint32_t DelayedDeleteTimeoutMs = 15000;

enum class TDelayedDeleteResult {
    Marked,        // the service marked the file
    PathTooLong,   // 260 code units or more: never sent, a cut path would name another file
    NotDelivered,  // no service, refused by the queue, or no answer within the time-out
    Declined,      // the service answered 0
};

// The request bytes for a path; empty when the path has more than DelayedDeleteMaxUnits units.
QByteArray BuildDelayedDeleteRequest(const QString& Path);

// Sends the request on the service's queue, handling the caller's events while it waits.
TDelayedDeleteResult RequestDeleteAtReboot(const QString& Path,
                                           uint32_t TimeoutMs = DelayedDeleteTimeoutMs);

// True only when the service marked the file.
bool DeleteAtRebootViaService(const QString& Path);

}  // namespace vx::base
