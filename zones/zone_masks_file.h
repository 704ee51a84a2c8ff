#pragma once
// The zones as the monitor answers for them, published for the hook library in the user's private
// IPC folder (beside the zone queue), so that a delete that no zone can take is decided in the
// deleting process without a round trip. Written whole (a fresh file renamed into place) at every
// load of the zones while the monitor owns the queue, removed when it closes:
//   generation=<number>   changes with every publication
//   zone=<zone>           one a line, trimmed, the letters A to Z in lower case
//   end
// A file the hook cannot read whole, or that lacks "end", makes it ask the monitor as before.
namespace vx::zones {

inline constexpr char kZoneMasksFileName[] = "wipezone.masks";
// What the hook keeps of the file; a longer one means "ask".
inline constexpr unsigned kMaxZoneMasksBytes = 16384;
// A process trusts its last look at the file this long (a look per delete would cost as much as
// the delete); the monitor lets a good deal more pass after every change of the file before a
// reload counts as done, so that every delete that starts after it sees the new zones.
inline constexpr unsigned kZoneMasksTrustUs = 2000;
inline constexpr unsigned kZoneMasksSettleMs = 10;

}  // namespace vx::zones
