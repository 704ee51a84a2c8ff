#pragma once
// The command items of a task, as the wizard builds them and the main program runs them:
// "Keyword | first argument|further|arguments", joined into the record's comma text.
#include <QString>
#include <QStringList>

namespace vx::tasks {

enum class TDriveCommand { Freispeicher = 0, Clustertips = 1, Dateinamen = 2 };  // button tags
enum class TProfileCommand { Online, Plugins, Systemfehler };

// "Freispeicher | /media/stick/" and its kin; DriveRoot is a mount point with its "/".
QString DriveItem(TDriveCommand Command, const QString& DriveRoot);
// The keyword alone, or "Online | /home/anna/p.opr" with a profile.
QString ProfileItem(TProfileCommand Command, const QString& Profile = QString());
// "Verzeichnis | /tmp/alt|*.tmp;" and "|REC" for sub-folders too; an empty mask is "*.*".
QString DirectoryItem(const QString& Folder, const QString& Mask, bool Recursive);
QString KeywordOf(TProfileCommand Command);

// An argument that the item's "|" separators would split into other arguments (the main program
// would then wipe another folder or with another mask than the user chose). Line breaks are
// refused too: they cannot be shown as the one argument they are.
bool ArgumentRefused(const QString& Argument);

// Two items are equal when their keywords are equal without regard to case and the rest is equal
// exactly (paths and masks are case-sensitive here).
bool SameItem(const QString& A, const QString& B);

// The record's command field holds at most this many characters.
inline constexpr int kMaxCommandText = 2600;

enum class TAddResult { Added, AlreadyThere, TooLong };
// Appends Item unless an equal one is in Items, or the comma text would no longer fit the record
// (a cut text could end inside a path and name another folder).
TAddResult AddCommandItem(QStringList& Items, const QString& Item);

// The record's comma text of a list of items, and back.
QString CommandText(const QStringList& Items);
QStringList CommandItems(const QString& Text);

}  // namespace vx::tasks
