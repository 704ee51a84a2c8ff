#pragma once
// The switch that stops or allows thumbnail caches through the Explorer policy values of the
// registry store. The store keeps the values; nothing on this system reads them, so the switch
// records the user's choice for programs that honour it and changes no file.
#include <QString>

namespace vx::cleaning {

// Writes 1 (Block) or 0 into every value of the four keys that exist; of them only the user's
// "Explorer\Advanced", which holds the state, is made when missing.
// The machine key is left alone without administrator rights. A key that exists but cannot be
// opened for writing, or a failing write, raises vx::base::ERegistryException.
void SetThumbnailCacheBlocked(bool Block, bool IsAdmin);

// The state the button shows: the user's "DisableThumbnailCache" below Explorer\Advanced is not 0
// (a missing key or value, or one of another type, counts as 0).
bool ThumbnailCacheBlocked();

}  // namespace vx::cleaning
