#pragma once
// The folder entries of the directories page and their profile files ("*.fld"). An entry is one
// line: the folder with a trailing "/", " |", the masks as typed, and "|REC" when subfolders
// count. A profile holds pairs of CR LF lines, the entry and its tick ("1" or "0"), in list order.
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace vx::filetools {

struct TFolderEntry {
    QString Text;
    bool Checked = true;
};
using TFolderEntries = std::vector<TFolderEntry>;

// A profile that cannot be read whole: an odd line count, or a tick that is no number.
class EFolderListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const QString DefaultFolderMasks = QStringLiteral("*.*;");

QString MakeFolderEntry(const QString& Folder, const QString& Masks, bool Recursive);
// The trimmed "|"-parts of an entry.
QStringList SplitFolderEntry(const QString& Entry);
// The masks an edit starts with: the second part, or "*.*;" for an entry without one.
QString EntryMasksForEdit(const QString& Entry);
// The whole text compared without regard to case (the list's own test before it adds).
bool FolderListHolds(const TFolderEntries& List, const QString& Entry);

// False when the file does not exist. A file with lines replaces List; an empty one leaves it.
// Raises EFolderListError (or vx::base::EFOpenError) with the entries read so far kept in List.
// The text may carry a byte-order mark; without one valid UTF-8 is UTF-8, else Windows-1252.
bool LoadFolderListFile(const QString& FileName, TFolderEntries& List);
// Written in UTF-8 without a byte-order mark, replacing the file only once written whole (never
// through a link). Raises vx::base::EFCreateError when it cannot be written.
void SaveFolderListFile(const QString& FileName, const TFolderEntries& List);

// The ticked entries whose folder (the first part) exists, each as its whole text.
QStringList CheckedDirectoryList(const TFolderEntries& List);

}  // namespace vx::filetools
