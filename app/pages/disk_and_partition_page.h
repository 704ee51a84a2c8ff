#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TDiskAndPartitionPage : public TMainPage {
    Q_OBJECT
public:
    explicit TDiskAndPartitionPage(IMainFrame& frame, QWidget* parent = nullptr);
    void RefreshDriveList(int /*Flag*/) {}
    void UpdateVolumePageOptions() {}
};

}  // namespace vx::app
