#include "filetools/folder_list.h"

#include <QFileInfo>

#include "base/string_list.h"
#include "base/text_utils.h"

namespace vx::filetools {

using vx::base::TStringList;

QString MakeFolderEntry(const QString& Folder, const QString& Masks, bool Recursive) {
    QString folder = Folder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    QString entry = folder + QStringLiteral(" |") + Masks;
    if (Recursive) entry += QStringLiteral("|REC");
    return entry;
}

QStringList SplitFolderEntry(const QString& Entry) {
    TStringList parts;
    vx::base::SplitToList(Entry, parts, QStringLiteral("|"));
    QStringList out;
    for (int i = 0; i < parts.Count(); ++i) out << parts[i];
    return out;
}

QString EntryMasksForEdit(const QString& Entry) {
    const QStringList parts = SplitFolderEntry(Entry);
    return parts.size() >= 2 ? parts[1] : DefaultFolderMasks;
}

bool FolderListHolds(const TFolderEntries& List, const QString& Entry) {
    for (const TFolderEntry& e : List)
        if (e.Text.compare(Entry, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool LoadFolderListFile(const QString& FileName, TFolderEntries& List) {
    if (!QFileInfo(FileName).isFile()) return false;
    TStringList lines;
    lines.LoadFromFile(FileName, vx::base::TextEncoding::Auto);
    if (lines.Count() == 0) return true;
    List.clear();
    for (int n = 0; n < lines.Count(); n += 2) {
        List.push_back({lines[n], false});
        if (n + 1 >= lines.Count())
            throw EFolderListError("Die Verzeichnisliste hat für ihren letzten Eintrag keine Zeile mit dem Häkchen");
        int32_t tick = 0;
        if (!vx::base::TryTextToInt(lines[n + 1].trimmed(), tick))
            throw EFolderListError("'" + lines[n + 1].toStdString() + "' is not a tick of the folder list");
        List.back().Checked = tick != 0;
    }
    return true;
}

void SaveFolderListFile(const QString& FileName, const TFolderEntries& List) {
    TStringList lines;
    for (const TFolderEntry& e : List) {
        lines.Add(e.Text);
        lines.Add(e.Checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    lines.SetLineBreak(QStringLiteral("\r\n"));
    lines.SetWriteBOM(false);
    lines.SaveToFile(FileName, vx::base::TextEncoding::Utf8);
}

QStringList CheckedDirectoryList(const TFolderEntries& List) {
    QStringList out;
    for (const TFolderEntry& e : List) {
        if (!e.Checked) continue;
        const QStringList parts = SplitFolderEntry(e.Text);
        if (!parts.isEmpty() && !parts[0].isEmpty() && QFileInfo(parts[0]).isDir()) out << e.Text;
    }
    return out;
}

}  // namespace vx::filetools
