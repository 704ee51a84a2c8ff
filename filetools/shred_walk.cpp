#include "filetools/shred_walk.h"

#include <algorithm>
#include <cmath>

#include "filetools/shredder_list.h"

namespace vx::filetools {

const QString DeletedWithoutOverwriteText =
    QStringLiteral("Datei gelöscht, aber nicht überschrieben: %1");
const QString FolderKeptText =
    QStringLiteral("Ordner nicht entfernt, er enthält noch Einträge: %1");

namespace {

// The drives a walk touched, in the order of their first file.
void noteDrive(IShredHost& host, QStringList& drives, const QString& path) {
    try {
        const QString root = host.DriveRootOf(path);
        if (!root.isEmpty() && !drives.contains(root)) drives.append(root);
    } catch (...) {
        // The drive is needed only for the retrim.
    }
}

void logResult(IShredHost& host, int32_t code, const QString& failure) {
    // A locked file and one the library could not overwrite both come back as -1: the library's
    // own text tells the user which.
    if (code == -1 && !failure.isEmpty())
        host.Log(ShredResultText(code), true, 0, failure);
    else
        host.Log(ShredResultText(code), true);
}

// A plain delete did what the overwrite could not: the data stays on the medium.
void logDeletedWithoutOverwrite(IShredHost& host, const QString& path) {
    host.Log(DeletedWithoutOverwriteText.arg(path), true, 1, QString(), true);
}

void retrimTouchedSSDs(IShredHost& host, const QStringList& drives) {
    if (host.CancelRequested() || drives.isEmpty() || !host.DeletionOptions().cbSSDTrimAfterDelete)
        return;
    QStringList ssds;
    for (const QString& root : drives) {
        try {
            if (host.IsDriveSSD(root)) ssds.append(root);
        } catch (...) {
        }
    }
    if (!ssds.isEmpty()) host.RetrimDrives(ssds, false);
}

TWipeChoice choiceFor(IShredHost& host, TWipePurpose purpose, const QString& path) {
    QString root;
    try {
        root = host.DriveRootOf(path);
    } catch (...) {
    }
    return host.SelectWipeMethod(purpose, root);
}

}  // namespace

void ShredFileList(IShredHost& host, QStringList& files, bool treatSystemFiles, int64_t totalBytes) {
    ITaskbarProgress& taskbar = host.Taskbar();
    taskbar.SetMax(100);
    taskbar.SetState(ITaskbarProgress::tbsNormal);
    if (files.isEmpty()) {
        taskbar.SetState(ITaskbarProgress::tbsNone);
        taskbar.SetValue(0);
        host.ClearCancel();
        return;
    }
    uint32_t percent = 0;
    struct End {
        IShredHost& host;
        ITaskbarProgress& taskbar;
        const uint32_t& percent;
        ~End() {
            taskbar.SetState(ITaskbarProgress::tbsNone);
            taskbar.SetValue(int(percent));
            host.ClearCancel();
        }
    } end{host, taskbar, percent};

    const QString stars(39, QLatin1Char('*'));
    host.Log(stars, false);
    host.Log(QStringLiteral("Es sind %1 Dateien zu löschen").arg(files.size()), true);
    host.Log(QStringLiteral(">>> Löschverfahren: ") + host.EraseMethodName(false), false);
    host.Log(stars, false);

    int64_t remaining = totalBytes;
    host.ShowProgressPercent(0);
    QStringList drives;
    int smallFiles = 0;

    for (int i = int(files.size()) - 1; i >= 0; --i) {
        const QString name = files.at(i);
        // A negative total switches the bookkeeping off for the whole walk; a total below the
        // real sum (files grew meanwhile) must not switch it off halfway.
        if (totalBytes >= 0) {
            const int64_t size = std::max<int64_t>(host.FileSize(name), 0);
            remaining -= size;
            percent = totalBytes > 0
                          ? uint32_t(std::clamp(std::trunc(double(totalBytes - remaining) /
                                                           double(totalBytes) * 100.0),
                                                0.0, 100.0))
                          : 100;
            if (size <= SmallFileBytes) ++smallFiles;
        }
        const QString lower = name.toLower();
        if (treatSystemFiles && lower.contains(QLatin1String("index.dat"))) {
            host.Log(QStringLiteral("Diese Dateien werden beim nächsten Systemstart gelöscht!"), false);
            host.Log(QStringLiteral("Lösche bei Bootvorgang: ") + name, false, 0, QString(), true);
            if (!host.DeleteAtReboot(name))
                host.Log(QStringLiteral("Fehler: Lösche bei Bootvorgang ") + name, true, 2, QString(),
                         true);
            files.removeAt(i);
        } else if (treatSystemFiles && lower.contains(QLatin1String("desktop.ini"))) {
            files.removeAt(i);
        } else {
            const QString action = QStringLiteral("Multirename: ") + name;
            host.Log(action, false, 0, QString(), true);
            host.ShowCurrentAction(action);
            if (!host.CanOpenExclusive(name)) {
                host.Log(ShredResultText(700), true);
                files.removeAt(i);
            } else {
                noteDrive(host, drives, name);
                const TWipeChoice choice = choiceFor(host, TWipePurpose::File, name);
                QString failure;
                int32_t result = host.ShredFile(name, choice.Rounds, choice.Method, failure);
                if (totalBytes > 0) {
                    host.ShowProgressPercent(percent);
                    taskbar.SetValue(int(percent));
                }
                bool plainDeleted = false;
                if (result == -1 && host.IsInPrefetchFolder(name)) {
                    bool overwritten = false;
                    try {
                        overwritten = host.OverwriteAndDeleteFile(name);
                    } catch (...) {
                        overwritten = false;
                    }
                    if (overwritten)
                        result = 0;
                    else
                        plainDeleted = host.DeleteFile(name);
                }
                if (plainDeleted)
                    logDeletedWithoutOverwrite(host, name);
                else
                    logResult(host, result, failure);
                files.removeAt(i);
            }
        }
        if (host.CancelRequested()) {
            host.StopShredder();
            host.SetShredderCanceled();
            break;
        }
    }

    retrimTouchedSSDs(host, drives);
    if (totalBytes >= 0 && smallFiles >= SmallFileWarningCount)
        host.Log(QStringLiteral("Es wurden sehr viele kleine Dateien gelöscht"), true, 1,
                 QStringLiteral("Sie sollten den Freispeicher bereinigen"));
}

void ShredAutoShredderList(IShredHost& host, TShredderListModel& list) {
    ITaskbarProgress& taskbar = host.Taskbar();
    QStringList drives;
    struct End {
        IShredHost& host;
        ITaskbarProgress& taskbar;
        TShredderListModel& list;
        ~End() {
            list.SetButtonsEnabled(false);
            if (host.CancelRequested()) list.Clear();
            host.SetOverallPosition(100);
            taskbar.SetValue(0);
            taskbar.SetState(ITaskbarProgress::tbsNone);
            host.ClearCancel();
        }
    } end{host, taskbar, list};

    int64_t total = 0;
    for (const QString& path : list.Items()) total += std::max<int64_t>(host.FileSize(path), 0);
    int64_t done = 0;
    taskbar.SetState(ITaskbarProgress::tbsNormal);
    taskbar.SetValue(0);

    if (list.Count() > 0) {
        list.BeginUpdate();
        struct Resume {
            TShredderListModel& list;
            ~Resume() { list.EndUpdate(); }
        } resume{list};
        host.ShowProgressPercent(0);
        for (int i = list.Count() - 1; i >= 0 && !host.CancelRequested(); --i) {
            const QString path = list.Items().at(i);
            host.Log(QStringLiteral("Lösche: ") + path, false, 0, QString(), true);
            if (!host.CanOpenExclusive(path)) {
                host.Log(ShredResultText(700), true);
                continue;
            }
            const int64_t size = std::max<int64_t>(host.FileSize(path), 0);
            noteDrive(host, drives, path);
            const TWipeChoice choice = choiceFor(host, TWipePurpose::ShredderListFile, path);
            QString failure;
            int32_t result = host.ShredFile(path, choice.Rounds, choice.Method, failure);
            bool plainDeleted = false;
            if (result == -1 && host.IsInPrefetchFolder(path)) {
                try {
                    if (host.OverwriteAndDeleteFile(path)) result = 0;
                } catch (...) {
                    plainDeleted = host.DeleteFile(path);
                }
            }
            if (plainDeleted)
                logDeletedWithoutOverwrite(host, path);
            else
                logResult(host, result, failure);
            done += size;
            if (done < total && total > 0) {
                const auto percent = uint32_t(std::trunc(double(done) / double(total) * 100.0));
                host.ShowProgressPercent(percent);
                taskbar.SetValue(int(percent));
            }
            list.RemoveAt(i);
        }
    }
    host.ShowProgressPercent(100);

    if (!host.CancelRequested() && !list.DroppedFolders().isEmpty()) {
        // Only what the run emptied goes: a folder that still holds a file (one that could not
        // be shredded, or one that was never on the list) is no one's to delete unshredded.
        for (const QString& kept : host.RemoveEmptiedFolders(list.DroppedFolders()))
            host.Log(FolderKeptText.arg(kept), true, 1, QString(), true);
        list.ClearDroppedFolders();
    }
    retrimTouchedSSDs(host, drives);
}

}  // namespace vx::filetools
