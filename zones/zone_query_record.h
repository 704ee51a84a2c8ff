#pragma once
// The message that crosses the zone queue: the hook library asks, tells that it watches a process,
// and tells that it overwrote and removed a zone file; the monitor reuses the layout for its own
// log records. One fixed little-endian record of 1064 bytes; the answer to a query is one int32.
//
// Everything here is usable from the hook library's call path: no allocation, no locks, nothing
// thrown.
#include <cstddef>
#include <cstdint>

namespace vx::zones {

// Queue the monitor owns and the hook library sends to.
inline constexpr char kZoneQueueName[] = "VellumtrexWipezoneIPC8";
// Channel on which the main program asks the monitor to read its zones and white lists again.
inline constexpr char kZoneReloadChannelName[] = "VXS_WZ_CHANEL";

// Room of each string field, in UTF-16 units; a writer fills at most kZoneTextMax units and the
// terminating zero.
inline constexpr size_t kZoneTextUnits = 261;
inline constexpr size_t kZoneTextMax = 259;

// Files of 1 byte up to this size are overwritten; larger or empty ones are left to the real call.
inline constexpr int64_t kZoneMaxFileSize = 10'485'760;

// Answers of the monitor: overwrite, then let the call run; or leave the call alone.
inline constexpr int32_t kZoneAnswerOverwrite = 1;
inline constexpr int32_t kZoneAnswerLeave = -1;

// Time-outs of the hook library's sends (ms).
inline constexpr uint32_t kZoneQueryTimeoutMs = 500;
inline constexpr uint32_t kZoneDeletedTimeoutMs = 100;
inline constexpr uint32_t kZoneWatchTimeoutMs = 200;

// Text of the watch notice's FileName.
inline constexpr char16_t kWatchNoticeText[] = u"Überwache folgende Anwendung:";

enum ZoneRecordKind : int32_t {
    zrkQuery = 1,             // hook: may this file be overwritten first?
    zrkWatchNotice = 2,       // hook: this process is now watched
    zrkDeletedNotice = 3,     // hook: a zone file was overwritten and the call ran
    zrkOutOfZone = 4,         // monitor: answered -1, in no zone
    zrkInZone = 5,            // monitor: answered 1
    zrkPhysicalDeletion = 6,  // monitor: a deleted notice leaving the delete queue
    zrkMonitoringApp = 7,     // monitor: watch notice
    zrkFileWhitelisted = 8,   // monitor: answered -1, the file is an exception
    zrkAppWhitelisted = 9,    // monitor: answered -1, the program is an exception
    zrkStartFailure = 10,     // monitor: its own entry for a failed start
};

// Bytes 4-7 of a query or deleted notice: what the asking call does to the file. The monitor's
// "no other handle" probe must not count the descriptor that a truncating caller holds itself.
enum ZoneCallFlags : uint32_t {
    zcfCallerHoldsFile = 1u,
};

struct ZoneQueryRecord {
    int32_t RecordType;
    uint32_t Flags;                       // ZoneCallFlags; zero in the watch notice
    int64_t FileSize;                     // kinds 1, 3: bytes; kind 2: errno at the time
    char16_t ProgramName[kZoneTextUnits]; // full path of the program file
    char16_t FileName[kZoneTextUnits];    // kinds 1, 3: the file's absolute path
    uint32_t Reserved;
};
static_assert(sizeof(ZoneQueryRecord) == 1064);
static_assert(offsetof(ZoneQueryRecord, FileSize) == 8);
static_assert(offsetof(ZoneQueryRecord, ProgramName) == 16);
static_assert(offsetof(ZoneQueryRecord, FileName) == 538);

// Writes UTF-8 text as UTF-16 into a field: at most kZoneTextMax units, then a zero. With `strict`
// the whole text must be valid UTF-8 and fit (false otherwise, the field then being empty); without
// it invalid bytes become U+FFFD and a long text is cut at a character boundary.
bool putZoneText(char16_t (&field)[kZoneTextUnits], const char* utf8, size_t length, bool strict);

// The units of a field up to its first zero (at most kZoneTextUnits).
size_t zoneTextLength(const char16_t (&field)[kZoneTextUnits]);

}  // namespace vx::zones
