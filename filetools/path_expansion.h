#pragma once
// Folder entries ("folder |masks|REC") into file lists, and the recycle bins that the collecting
// of the file-manager page leaves alone. Widget-free: the expansion runs in a worker thread too.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace vx::filetools {

// Every file the entries name, in the order the walks deliver them, without a duplicate test.
// An entry is split at "|" into trimmed parts: the folder, the masks (";"-separated), and the
// mark "REC" (also accepted as the second part, which then serves as the mask as well). "REC"
// and the masks of an entry apply to that entry alone; Recursive makes every entry recursive.
// Cancel is read after each entry (the remaining entries are skipped); Pump runs before each
// entry when given (never from a worker thread).
QStringList ExpandPathList(const QStringList& Entries, bool Recursive,
                           const std::atomic<bool>* Cancel = nullptr,
                           const std::function<void()>& Pump = {});

// The entry of a folder that "Zur Merkliste" hands to the expansion: folder, "|", filter, "|rec".
QString MakeCollectEntry(const QString& Folder, const QString& Filter);

// A recycle bin or something inside one: a "$Recycle.Bin" folder of a Windows volume, the home
// Trash ($XDG_DATA_HOME/Trash), or a volume's ".Trash" / ".Trash-<uid>" folder.
bool IsRecycleBinPath(const QString& Path);

// The shredder list's test: paths compare exactly, so "a.txt" and "A.txt" are two files.
bool ListHoldsPath(const QStringList& Items, const QString& Path);

}  // namespace vx::filetools
