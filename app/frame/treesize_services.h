#pragma once
// The window's side of ITreesizeFrame.
#include "filetools/treesize_frame.h"

namespace vx::app {

class TfmMain;

// One per window, a child of it.
vx::filetools::ITreesizeFrame& TreesizeFrame(TfmMain& Frame);

}  // namespace vx::app
