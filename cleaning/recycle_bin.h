#pragma once
// The cleaning of a ticked recycle-bin node of the plug-ins page: every item of the user's bins on
// one drive is overwritten through the window's file-list wipe before it leaves the bin. Bins are
// read through the recycle-bin reader's face; nothing here is a widget.
//
// An item is the data in the bin (a file, or a folder whose files all go into the wipe list; no
// link is followed and no other volume entered) and its own index entry (the "$I" file or the
// ".trashinfo" record). The entry is wiped only after the data is gone, so a bin never keeps data
// whose index was lost; an item whose data could not be wiped stays whole, with an error row.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "frame_api/recycle_bin_reader.h"

namespace vx::cleaning {

class IRecycleBinHost {
public:
    virtual ~IRecycleBinHost() = default;
    // One logbook row: image of the logbook's list (-1 none), kind as cleaning/log_row.h.
    virtual void AddLogRow(const QString& Text, int ImageIndex, int Kind) = 0;
    // The window's file-list wipe (special files on, index.dat fallback off): Files is consumed
    // from its last entry to its first. TotalBytes drives the progress display.
    virtual void ShredFileList(QStringList& Files, int64_t TotalBytes) = 0;
    // FbCancel, and FbShredderCanceled after a wipe that a cancel stopped.
    virtual bool CancelRequested() = 0;
    virtual bool ShredderCanceled() = 0;
};

// Images of the logbook's list the rows use.
constexpr int BinLogImage = 4;
constexpr int BinLogErrorImage = 12;

struct TRecycleBinCleanResult {
    int Bins = 0;       // bins of the user found on the drive
    int Items = 0;      // items listed in bins whose check passed
    int Removed = 0;    // items that left the bin, wiped (a real run)
    int Kept = 0;       // items that stay because something of them could not be wiped
    bool Cancelled = false;
};

// Cleans (or, with bSimulate, only reports) the bins of the user the program works for on the
// drive whose mount point is DriveRoot.
TRecycleBinCleanResult CleanRecycleBin(IRecycleBinHost& Host, vx::app::IRecycleBinReader& Reader,
                                       const QString& DriveRoot, bool bSimulate);

}  // namespace vx::cleaning
