#pragma once
// The duplicate finder's commands without widgets: which file types a mode checks, the ignore
// lists (one rule shared with the hidden-data page), the intelligent selection, and which files a
// removal takes. The page applies the answers to its controls.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "filetools/duplicate_collect.h"

namespace vx::filetools {

// ---- modes ----
// Check marks of the file-type lines for Level (0 to 3). Levels 0 to 2 check a line when Level is
// at least its digit of LevelString (a missing or non-digit character counts as 2). Level 3 takes
// UserSelection, which is first padded with "0" to the line count.
std::vector<bool> DupFinderLevelChecks(int Level, const QString& LevelString, int LineCount,
                                       QString& UserSelection);
// One "1" or "0" per line.
QString UserSelectionOf(const std::vector<bool>& Checks);
// The "days" number of the quarantine: below 0 gives 0, above 100 or no number gives 100.
int ClampQuarantineDays(const QString& Text);

// ---- ignore lists ----
// The entry an ignore folder is kept as: without trailing "/" (the root stays "/").
QString IgnorePathEntry(const QString& Path);
// Folders are hidden by IsIgnoredPath (duplicate_collect.h): at a separator, case-sensitive.
// Files compare exactly.
bool IsIgnoredFile(const QStringList& Entries, const QString& FileName);
// Adds the existing folder Path unless an entry covers it; entries it covers are dropped.
// True when the list changed.
bool AddIgnorePath(QStringList& Entries, const QString& Path);
// Adds the existing file FileName unless it is listed. True when the list changed.
bool AddIgnoreFile(QStringList& Entries, const QString& FileName);
// Adds a name unless listed (stream names: no existence test). True when the list changed.
bool AddIgnoreName(QStringList& Entries, const QString& Name);

// ---- selection and removal ----
struct DupSelItem {
    QString Path;
    int64_t Size = 0;
    bool Checked = false;
};
using DupSelGroup = std::vector<DupSelItem>;

// Checks the items Ordinary accepts, unchecks the others, and unchecks the first item of a group
// that would be checked whole. Stops between items when Cancel is set. Returns the checked bytes.
int64_t IntelligentSelection(std::vector<DupSelGroup>& Groups,
                             const std::function<bool(const QString& Path)>& Ordinary,
                             const std::atomic<bool>* Cancel = nullptr);

struct DupRemovalPlan {
    QStringList Files;  // checked items, last group and last item first
    int64_t Bytes = 0;
    // Groups that were checked whole: their first file stays and is unchecked in Groups.
    QStringList Kept;
};
// What a removal takes; never every copy of a group.
DupRemovalPlan PlanDuplicateRemoval(std::vector<DupSelGroup>& Groups);

// What a removal did, per file: gone, or still there (its item stays in the list).
struct DupRemovalOutcome {
    QStringList Removed;
    QStringList Failed;
};
struct DupRemovalSteps {
    // Copies into the quarantine; drops from Files what was not copied. Empty: no quarantine.
    std::function<void(QStringList& Files)> Quarantine;
    // Removes the files (shredding or plain delete); the outcome is read from the disk after it.
    std::function<void(QStringList& Files)> Remove;
    std::function<void(const QString& Text)> Log;
};
// Runs the steps and sorts the planned files by whether they are gone afterwards.
DupRemovalOutcome RemoveDuplicateFiles(const QStringList& Files, const DupRemovalSteps& Steps);

// Deletes one file without following a link, through the descriptor walk. False when it stays.
bool DeleteFilePlain(const QString& FileName);

}  // namespace vx::filetools
