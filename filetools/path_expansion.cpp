#include "filetools/path_expansion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/folder_walks.h"
#include "base/string_list.h"
#include "base/text_utils.h"
#include "platform/trash.h"

namespace vx::filetools {

using vx::base::TStringList;

namespace {

bool isRecMark(const QString& part) { return part.compare(QLatin1String("REC"), Qt::CaseInsensitive) == 0; }

}  // namespace

QStringList ExpandPathList(const QStringList& Entries, bool Recursive, const std::atomic<bool>* Cancel,
                           const std::function<void()>& Pump) {
    QStringList result;
    for (const QString& entry : Entries) {
        if (Pump) Pump();
        TStringList parts;
        vx::base::SplitToList(entry, parts, QStringLiteral("|"));
        const int count = parts.Count();
        if (count > 0) {
            const bool recursive = Recursive || (count == 2 && isRecMark(parts[1])) ||
                                   (count >= 3 && isRecMark(parts[2]));
            const QString folder = parts[0];
            // A folder part that names no folder adds nothing (the walks would take "" as the
            // working folder).
            if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
                // Each entry is walked into its own list, so its masks filter its own files only.
                TStringList found;
                int found_count = 0;
                if (count == 1)
                    vx::base::CollectFiles(folder, found_count, found, recursive);
                else
                    vx::base::CollectFilesByMasks(folder, parts[1], found_count, found, recursive);
                for (int i = 0; i < found.Count(); ++i) result << found[i];
            }
        }
        if (Cancel && Cancel->load()) break;
    }
    return result;
}

QString MakeCollectEntry(const QString& Folder, const QString& Filter) {
    return Folder + QLatin1Char('|') + Filter + QStringLiteral("|rec");
}

bool IsRecycleBinPath(const QString& Path) {
    const QString lower = Path.toLower();
    if (lower.contains(QLatin1String("/$recycle.bin")) || lower.startsWith(QLatin1String("$recycle.bin")))
        return true;
    const QStringList parts = QDir::cleanPath(Path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String(".Trash") || part.startsWith(QLatin1String(".Trash-"))) return true;
    const QString home = QDir::cleanPath(QFile::decodeName(vx::platform::homeTrashPath().c_str()));
    const QString clean = QDir::cleanPath(Path);
    return !home.isEmpty() && (clean == home || clean.startsWith(home + QLatin1Char('/')));
}

bool ListHoldsPath(const QStringList& Items, const QString& Path) {
    return Items.contains(Path, Qt::CaseSensitive);
}

}  // namespace vx::filetools
