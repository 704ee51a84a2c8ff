#pragma once
// The "reg" and "regex" lines of the cleaning engine: delete a key tree, delete values by masks in
// the sub-keys a mask selects, write one value, export a key to registry-editor text and import
// such a text. Protected keys stay; before a delete the key can be saved to the backup folder,
// and a delete whose backup could not be written does not happen. All keys are opened in the one
// view of the store; every change goes through the engine's write seam.
#include <QString>
#include <QStringList>

#include <functional>

#include "base/date_time.h"
#include "base/registry.h"

namespace vx::cleaning {

class TMagicCleaner;

bool RegAction(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList);
bool RegExportAction(TMagicCleaner& Engine, const QString& Line);

bool DeleteRegKeyTree(TMagicCleaner& Engine, vx::base::HKEY Root, const QString& Key,
                      const QStringList* ProtectionList);
bool DeleteRegValues(TMagicCleaner& Engine, vx::base::HKEY Root, const QString& KeyPath,
                     const QString& ValueMask, const QStringList* ProtectionList);
bool RegSetValue(TMagicCleaner& Engine, vx::base::HKEY Root, const QString& Key,
                 const QString& ValueName, const QString& Value, const QString& Kind);

// The backup file of a delete: BackupPath, the name of the running item (a "/" or "|" in it
// becomes "_", so the file stays in that folder and the line stays whole) and the local time as
// "_dd_mm_yy_hh_nn_ss_zzz.reg".
QString BackupFileName(const TMagicCleaner& Engine);
// Tests: the clock of the backup names (null: the real one).
void SetBackupClockForTesting(std::function<vx::base::TDateTime()> Clock);

}  // namespace vx::cleaning
