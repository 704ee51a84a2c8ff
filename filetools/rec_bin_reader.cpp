#include "filetools/rec_bin_reader.h"

#include "base/string_list.h"
#include "filetools/rec_bin.h"

namespace vx::filetools {

using vx::app::TRecycleBinInfo;
using vx::app::TRecycleBinItemInfo;

QString TRbReader::GetCurrentUserSid() { return vx::filetools::GetCurrentUserSid(); }

QStringList TRbReader::ListRecycleBinDrives() {
    TRbDriveList drives;
    vx::filetools::ListRecycleBinDrives(drives);
    QStringList roots;
    for (const auto& drive : drives) roots << drive->DriveRoot;
    return roots;
}

QList<TRecycleBinInfo> TRbReader::ListRecycleBins(const QString& DriveRoot, const QString& UserSID) {
    TRbDrive drive(DriveRoot);
    TRbBinList bins;
    drive.ListRecycleBins(bins, UserSID);
    QList<TRecycleBinInfo> out;
    for (const auto& bin : bins) out.append({bin->FileOrDirectory(), bin->SID()});
    return out;
}

QList<TRecycleBinItemInfo> TRbReader::ListItems(const TRecycleBinInfo& Bin) {
    TRbRecycleBin bin(Bin.FileOrDirectory, Bin.SID);
    TRbItemList items;
    bin.ListItems(items);
    QList<TRecycleBinItemInfo> out;
    for (const auto& item : items)
        out.append({item->PhysicalFile(), item->Source(), item->IndexFile, item->RemovedEntry});
    return out;
}

bool TRbReader::CheckIndexes(const TRecycleBinInfo& Bin, QStringList& Errors) {
    TRbRecycleBin bin(Bin.FileOrDirectory, Bin.SID);
    vx::base::TStringList errors;
    const bool ok = bin.CheckIndexes(errors);
    for (int i = 0; i < errors.Count(); ++i) Errors << errors[i];
    return ok;
}

}  // namespace vx::filetools
