#pragma once
// A file list of one Chrome or Opera item with the rows it writes: a file the item names is shown
// as the item names it (whatever case the browser wrote it in), a collected one by its own name.
#include <QString>
#include <QStringList>

#include "cleaning/browsers/browser_cleaner_host.h"
#include "cleaning/browsers/browser_files.h"

namespace vx::cleaning::browsers {

// ResolveNoCase, refusing a path in which any component below Folder is a link: a link planted
// in a profile must not lead a wipe out of it.
QString ResolveInside(const QString& Folder, const QString& Relative);

struct TChromeList {
    TWipeList List;
    QStringList Rows;

    // Folder/Relative when it is a file; the row is Relative's last part (with NamedFullRow
    // Folder + "/" + Relative). False when it is not there.
    bool Named(const QString& Folder, const QString& Relative);
    bool NamedFullRow(const QString& Folder, const QString& Relative);
    // A database and its side files.
    bool Database(const QString& Folder, const QString& Relative);
    // Every file below Path, with the host's folder notice; false when Path is no folder.
    bool Folder(IBrowserCleanerHost& Host, const QString& Path);
    // The files below Path (recursively) whose lower-case names match Masks.
    bool Masked(const QString& Path, const QString& Masks);

    void LogRows(IBrowserCleanerHost& Host, const QString& Prefix = QStringLiteral("Lösche ")) const;
    // WipeList: whether every file went.
    bool Wipe(IBrowserCleanerHost& Host, bool bSimulate);
    bool LogAndWipe(IBrowserCleanerHost& Host, bool bSimulate);

private:
    void add(const QString& Path, const QString& Row);
};

}  // namespace vx::cleaning::browsers
