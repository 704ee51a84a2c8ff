#pragma once
// The switch that stops or allows the desktop keeping thumbnails. Every thumbnailer of the
// freedesktop desktops (file managers, picture viewers, the thumbnail services) keeps its pictures
// in $XDG_CACHE_HOME/thumbnails and its size folders; blocked, those folders cannot be written, so
// no new thumbnail is kept there. The thumbnails already kept stay readable. The folders' modes
// are the state: nothing else is stored.
#include <QString>

namespace vx::cleaning {

// $XDG_CACHE_HOME/thumbnails (default ~/.cache/thumbnails) of the user the program works for.
QString ThumbnailCacheFolder();

// Blocks (the folder, made when missing, and every folder below it lose their write permission)
// or allows (they get it back). Reached with no link followed and acting with the user's file
// rights; a folder of another owner or a link in the way is refused. Throws std::runtime_error
// with a German text when the change could not be made whole.
void SetThumbnailCacheBlocked(bool Block);

// The state the button shows: the folder is there and its owner may not write it.
bool ThumbnailCacheBlocked();

}  // namespace vx::cleaning
