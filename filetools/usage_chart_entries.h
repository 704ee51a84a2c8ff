#pragma once
// What the drive-usage chart shows for a node: one entry per child (a sub-folder "%s [%s]", the
// files node "[Dateien] [%s]"), or for a files node one entry per listed file, largest first. An
// entry keeps the node (and file name) it stands for, so commands never read them from captions.
#include <QString>

#include <cstdint>
#include <vector>

#include "filetools/folder_info.h"

namespace vx::filetools {

struct TChartEntry {
    TFolderInfo* Node = nullptr;  // the child, or the files node that lists FileName
    QString FileName;             // set for an entry that stands for one file
    QString Label;
    int64_t Size = 0;
    bool IsFile() const { return !FileName.isEmpty(); }
};

std::vector<TChartEntry> ChartEntriesOf(TFolderInfo* Node);

}  // namespace vx::filetools
