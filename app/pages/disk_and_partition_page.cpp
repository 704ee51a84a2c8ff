#include "app/pages/disk_and_partition_page.h"

namespace vx::app {

TDiskAndPartitionPage::TDiskAndPartitionPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgDiskAndPartition, parent) {}

}  // namespace vx::app
