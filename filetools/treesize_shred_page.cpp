// The drive-usage page's commands on files: shredding from the chart and from the Top-100 list, and
// showing entries in the file-manager page.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <exception>

#include "frame_api/file_checks.h"
#include "base/folder_walks.h"
#include "base/paths.h"
#include "filetools/treesize_chart_view.h"
#include "filetools/treesize_page.h"
#include "filetools/treesize_top100_view.h"

namespace vx::app {

using vx::filetools::fikFiles;
using vx::filetools::TFolderInfo;

namespace {

const QString Asterisks = QStringLiteral("****************************************************");

// Gone from the disk: nothing stands at Path any more (a link that replaced the file is not it).
bool goneFromDisk(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) == 0) return !S_ISREG(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR;
}

bool isPlainFile(const QString& Path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void TTreesizePage::logFrame(const QString& Text) {
    frame_.AddLogEntry(Asterisks);
    frame_.AddLogEntry(Text, QString(), false, true);
    frame_.AddLogEntry(Asterisks);
}

void TTreesizePage::runShredAction(const std::function<void()>& Body) {
    tools_.SetBusy(true);
    logFrame(QStringLiteral("Starte Aktion Lösche Dateiauswahl"));
    tools_.BeginEndAction(true, true, QStringLiteral("Dateiauswahl"));
    tools_.BeginActionProgress(false);
    try {
        Body();
    } catch (const std::exception& e) {
        frame_.AddLogEntry(QString::fromUtf8(e.what()), QString(), false, true, 2);
    }
    logFrame(QStringLiteral("Beende Aktion Lösche Dateiauswahl"));
    tools_.SetBusy(false);
    tools_.BeginEndAction(false, true, QStringLiteral("Dateiauswahl"));
    tools_.EndActionProgress(false);
}

void TTreesizePage::Lschen2Click() {
    if (frame_.IsBusy()) return;
    const vx::filetools::TChartEntry entry = ChartMenuEntry;
    // The entry must still stand for a node of the tree.
    if (!entry.Node || !ItemOf(entry.Node)) return;
    runShredAction([&] {
        TFolderInfo* node = entry.Node;
        const TFolderInfo* folder = node->Folder();
        QStringList files;
        if (entry.IsFile()) {
            files << folder->FullName() + entry.FileName;
        } else if (node->InfoKind() == fikFiles) {
            for (const auto& f : node->Files()) files << folder->FullName() + f.Name;
        } else if (QFileInfo(node->FullName()).isDir()) {
            int count = 0;
            vx::base::TStringList list;
            int64_t total = 0;
            vx::base::CollectFilesWithSize(node->FullName(), count, list, total, true, 1,
                                           [this](const QString& Folder, intptr_t Tag) {
                                               if (Tag) frame_.AddLogEntry(QStringLiteral("Suche in ") + Folder);
                                           });
            for (int i = 0; i < list.Count(); ++i) files << list[i];
        }
        if (!files.isEmpty()) {
            const vx::base::TStringList sized(files);
            const qint64 total = vx::base::GetFilesSizeOfList(&sized, false);
            QStringList run = files;
            tools_.ShredFileList(run, true, total);
        }
        // Only what left the disk leaves the tree; a file that stayed stays counted and listed.
        const auto drop = [this](TFolderInfo* n) { dropItem(n); };
        if (entry.IsFile()) {
            if (goneFromDisk(files.first())) node->RemoveListedFile(entry.FileName, drop);
        } else {
            vx::filetools::RemoveGoneEntries(node, drop);
        }
        ChartMenuEntry = {};
        showFigures(NodeOf(tvTSTree->currentItem()));
    });
    if (usage_.ShredderCanceled()) btnAnalyzeClick();  // the tree no longer matches the disk
}

void TTreesizePage::ZeigeimDateimanager1Click() {
    if (!ChartMenuEntry.Node || !ItemOf(ChartMenuEntry.Node)) return;
    try {
        const TFolderInfo* folder = ChartMenuEntry.Node->Folder();
        if (ChartMenuEntry.IsFile())
            tools_.ShowFolderInExplorer(folder->FullName(), ChartMenuEntry.FileName, true);
        else if (ChartMenuEntry.Node->InfoKind() == fikFiles)
            tools_.ShowFolderInExplorer(folder->FullName(), QString(), true);
        else
            tools_.ShowFolderInExplorer(folder->ParentFolderInfo() ? folder->ParentFolderInfo()->FullName()
                                                                   : folder->FullName(),
                                        folder->Name(), true);
    } catch (...) {
    }
}

void TTreesizePage::ZeigeinDateimanager1Click() {
    const TFolderInfo* node = NodeOf(tvTSTree->currentItem());
    if (!node) return;
    try {
        tools_.ShowFolderInExplorer(node->Folder()->FullName(), QString(), true);
    } catch (...) {
    }
}

void TTreesizePage::btnFSDeleteSelectedTop100Click() {
    if (frame_.IsBusy()) return;
    runShredAction([&] {
        bool yesAll = false, noAll = false;
        QStringList list;
        qint64 total = 0;
        const QStringList important = usage_.ImportantPathes();
        for (int row = 0; row < sgTop100->rowCount(); ++row) {
            if (!sgTop100->IsChecked(row)) continue;
            const QString path = sgTop100->PathOf(row);
            const qint64 size = sgTop100->BytesOf(row);
            if (!isPlainFile(path)) {
                frame_.AddLogEntryEx(QStringLiteral("Datei %1 nicht gefunden").arg(path), -1, QString(), false,
                                     false, 0);
                continue;
            }
            bool take = yesAll;
            if (!take) {
                uint8_t kind = 0;
                ClassifyProtectedFile(path, true, &important, kind);
                if (kind == 0) {
                    take = true;
                } else if (!noAll) {
                    const int answer = AskProtectedFile(
                        vx::filetools::ProtectedFileQuestion(kind, QFileInfo(path).fileName()));
                    take = answer == vx::filetools::tdrYes || answer == vx::filetools::tdrYesAll;
                    yesAll = answer == vx::filetools::tdrYesAll;
                    noAll = answer == vx::filetools::tdrNoAll;
                }
            }
            if (take) {
                list << path;
                total += size;
            } else {
                sgTop100->SetChecked(row, false);  // stays in the list
            }
        }
        if (!list.isEmpty()) tools_.ShredFileList(list, true, total);
        // Rows whose file is gone leave; every other row stays, checked off.
        QList<int> gone;
        for (int row = 0; row < sgTop100->rowCount(); ++row) {
            if (!sgTop100->IsChecked(row)) continue;
            if (goneFromDisk(sgTop100->PathOf(row)))
                gone << row;
            else
                sgTop100->SetChecked(row, false);
        }
        sgTop100->RemoveRows(gone);
    });
}

void TTreesizePage::AusListeentfernen1Click() {
    QList<int> rows;
    for (const QModelIndex& i : sgTop100->selectionModel()->selectedRows()) rows << i.row();
    if (!rows.isEmpty()) sgTop100->RemoveRows(rows);
}

void TTreesizePage::Listeleeren2Click() { sgTop100->ClearAll(); }

void TTreesizePage::ImDateimanagerzeigen1Click() {
    const int row = sgTop100->currentRow();
    if (row < 0 || !sgTop100->IsDataRow(row)) return;
    try {
        const QString path = sgTop100->PathOf(row);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        tools_.ShowFolderInExplorer(path.left(slash + 1), path.mid(slash + 1), true);
    } catch (...) {
    }
}

}  // namespace vx::app
