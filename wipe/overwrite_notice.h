#pragma once
// Volumes on which an overwrite in place does not reach the old blocks: a copy-on-write file
// system writes every change to a new place, and a solid-state drive remaps what it is given.
// The jobs that rely on overwriting in place say so once, as a notice, and go on.
#include <string>

#include "platform/volumes.h"

namespace vx::wipe {

class CVXShredder;

// True on a copy-on-write file system or a drive without seek penalty (solid state).
bool OverwriteMayMissOldBlocks(const platform::Volume& volume);

// When OverwriteMayMissOldBlocks: one notice (kind 0, code 0) through the error callback, naming
// the drive and ending with `consequence` (what the job still does there).
void ReportOverwriteMayMissOldBlocks(CVXShredder& engine, const platform::Volume& volume,
                                     const std::string& consequence);

}  // namespace vx::wipe
