#pragma once
// The recycle-bin reader behind the face trace cleaning uses (frame_api/recycle_bin_reader.h).
#include "frame_api/recycle_bin_reader.h"

namespace vx::filetools {

class TRbReader : public vx::app::IRecycleBinReader {
public:
    QString GetCurrentUserSid() override;
    QStringList ListRecycleBinDrives() override;
    QList<vx::app::TRecycleBinInfo> ListRecycleBins(const QString& DriveRoot, const QString& UserSID) override;
    QList<vx::app::TRecycleBinItemInfo> ListItems(const vx::app::TRecycleBinInfo& Bin) override;
    bool CheckIndexes(const vx::app::TRecycleBinInfo& Bin, QStringList& Errors) override;
};

}  // namespace vx::filetools
