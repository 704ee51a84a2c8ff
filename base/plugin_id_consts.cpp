#include "base/plugin_id_consts.h"

#include "resources/quillmark_resource_strings.h"

namespace vx::base {

const std::array<TPluginIdEntry, PluginIdCount> PluginIdTable = {{
    {3745, "Active Setup Temp Folders", res::sCleanupActiveSetupTemp},
    {3746, "Content Indexer Cleaner", res::sCleanupContentIndexer},
    {3747, "Downloaded Program Files", res::sCleanupDownloadedProgramFiles},
    {3748, "Old ChkDsk Files", res::sCleanupOldChkDsk},
    {3749, "Previous Installations", res::sCleanupPreviousInstallations},
    {3750, "Service Pack Cleanup", res::sCleanupServicePack},
    {3751, "Setup Log Files", res::sCleanupSetupLogs},
    {3752, "System error memory dump files", res::sCleanupMemoryDump},
    {3753, "System error minidump files", res::sCleanupMinidump},
    {3754, "System Restore Point", res::sCleanupRestorePoints},
    {3755, "Temporary Setup Files", res::sCleanupTemporarySetup},
    {3756, "Thumbnail Cache", res::sCleanupThumbnails},
    {3757, "Update Cleanup", res::sCleanupUpdate},
    {3758, "Upgrade Discarded Files", res::sCleanupUpgradeDiscarded},
    {3759, "Windows Error Reporting Files", res::sCleanupErrorReporting},
    {3760, "Windows Upgrade Log Files", res::sCleanupUpgradeLogs},
    {3761, "All", res::sCleanupAll},
}};

}  // namespace vx::base
