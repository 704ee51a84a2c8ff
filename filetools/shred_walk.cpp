#include "filetools/shred_walk.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>

#include "filetools/shredder_list.h"

namespace vx::filetools {

const QString DeletedWithoutOverwriteText =
    QStringLiteral("Datei gelöscht, aber nicht überschrieben: %1");
const QString FolderKeptText =
    QStringLiteral("Ordner nicht entfernt, er enthält noch Einträge: %1");

namespace {

// The drives a walk touched, in the order of their first file.
void noteDrive(QStringList& drives, const QString& root) {
    if (!root.isEmpty() && !drives.contains(root)) drives.append(root);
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

// The drive and the method of the files a walk queues, asked once per folder and drive: asking
// reads the mount table and the device, which costs more than wiping a small file. Both are
// asked anew every ShredQueueAhead files, so changed options or mounts soon apply.
class TChoices {
public:
    TChoices(IShredHost& host, TWipePurpose purpose) : host_(host), purpose_(purpose) {}
    // The drive root (empty when unknown) and the method for the file.
    TWipeChoice For(const QString& path, QString& root) {
        if (++asked_ > ShredQueueAhead) {
            asked_ = 1;
            roots_.clear();
            choices_.clear();
        }
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
        auto known = roots_.constFind(folder);
        if (known == roots_.constEnd()) {
            QString found;
            try {
                found = host_.DriveRootOf(path);
            } catch (...) {
                // Without it the method is the one for an unknown drive and no retrim follows.
            }
            known = roots_.insert(folder, found);
        }
        root = *known;
        auto choice = choices_.constFind(root);
        if (choice == choices_.constEnd()) choice = choices_.insert(root, host_.SelectWipeMethod(purpose_, root));
        return *choice;
    }

private:
    IShredHost& host_;
    TWipePurpose purpose_;
    int asked_ = 0;
    QHash<QString, QString> roots_;
    QHash<QString, TWipeChoice> choices_;
};

// The queue of a host that brings none of its own: each file runs when the walk asks for its
// end, so nothing happens ahead of the walk.
class TQueueOnDemand : public IShredQueue {
public:
    explicit TQueueOnDemand(IShredHost& host) : host_(host) {}
    void Queue(const TShredJob& job) override { jobs_.push_back(job); }
    TShredOutcome Next(const std::function<void()>& started) override {
        TShredOutcome outcome;
        if (jobs_.empty()) return outcome;
        const TShredJob job = jobs_.front();
        jobs_.pop_front();
        if (stopped_) return outcome;
        outcome.Started = true;
        if (started) started();
        if (job.CheckExclusive && !host_.CanOpenExclusive(job.Path)) {
            outcome.Refused = true;
            return outcome;
        }
        outcome.Result = host_.ShredFile(job.Path, job.Rounds, job.Method, outcome.Failure);
        return outcome;
    }
    void Stop() override { stopped_ = true; }

private:
    IShredHost& host_;
    std::deque<TShredJob> jobs_;
    bool stopped_ = false;
};

// An entry a walk has taken from its list but not handled yet.
struct TPending {
    enum TKind { Library, AtReboot, Skipped };
    int Index;
    QString Name;
    int64_t Size;
    TKind Kind;
    QString Root = {};
};

// The locked-file fallback for the prefetch folder, as each walk words it: whether the file went
// without being overwritten (the result then stays as it was).
bool prefetchFallback(IShredHost& host, const QString& name, int32_t& result, bool plainDeleteOnFailure) {
    if (result != -1 || !host.IsInPrefetchFolder(name)) return false;
    bool overwritten = false;
    try {
        overwritten = host.OverwriteAndDeleteFile(name);
    } catch (...) {
        return host.DeleteFile(name);
    }
    if (overwritten) {
        result = 0;
        return false;
    }
    return plainDeleteOnFailure && host.DeleteFile(name);
}

}  // namespace

std::unique_ptr<IShredQueue> IShredHost::OpenShredQueue() { return std::make_unique<TQueueOnDemand>(*this); }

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

    // The library works down the queue while the entries before are logged; the list and the
    // logbook still follow the entries one by one, from the last to the first.
    const std::unique_ptr<IShredQueue> queue = host.OpenShredQueue();
    std::deque<TPending> pending;
    int next = int(files.size()) - 1;
    bool cancelled = false;
    TChoices choices(host, TWipePurpose::File);
    const auto feed = [&] {
        while (!cancelled && next >= 0 && int(pending.size()) < ShredQueueAhead && !host.CancelRequested()) {
            TPending entry{next, files.at(next), 0, TPending::Library};
            --next;
            // A negative total switches the bookkeeping off for the whole walk.
            if (totalBytes >= 0) entry.Size = std::max<int64_t>(host.FileSize(entry.Name), 0);
            const QString lower = entry.Name.toLower();
            if (treatSystemFiles && lower.contains(QLatin1String("index.dat"))) {
                entry.Kind = TPending::AtReboot;
            } else if (treatSystemFiles && lower.contains(QLatin1String("desktop.ini"))) {
                entry.Kind = TPending::Skipped;
            } else {
                const TWipeChoice choice = choices.For(entry.Name, entry.Root);
                queue->Queue({entry.Name, choice.Rounds, choice.Method});
            }
            pending.push_back(entry);
        }
    };

    // A cancel is taken after each entry: the library stops in the file it is in and begins no
    // further one.
    const auto takeCancel = [&] {
        if (cancelled || !host.CancelRequested()) return;
        cancelled = true;
        queue->Stop();
        host.StopShredder();
        host.SetShredderCanceled();
    };
    for (feed(); !pending.empty(); feed()) {
        takeCancel();
        const TPending entry = pending.front();
        pending.pop_front();
        const QString& name = entry.Name;
        // After a stop only what the library had already begun is handled; the rest stays.
        if (cancelled && entry.Kind != TPending::Library) continue;
        TShredOutcome outcome;
        if (entry.Kind == TPending::Library) {
            const QString action = QStringLiteral("Umbenennen: ") + name;
            outcome = queue->Next([&] {
                host.Log(action, false, 0, QString(), true);
                host.ShowCurrentAction(action);
            });
            if (!outcome.Started) continue;
        }
        if (totalBytes >= 0) {
            // A total below the real sum (files grew meanwhile) must not switch it off halfway.
            remaining -= entry.Size;
            percent = totalBytes > 0
                          ? uint32_t(std::clamp(std::trunc(double(totalBytes - remaining) /
                                                           double(totalBytes) * 100.0),
                                                0.0, 100.0))
                          : 100;
            if (entry.Size <= SmallFileBytes) ++smallFiles;
        }
        if (entry.Kind == TPending::AtReboot) {
            host.Log(QStringLiteral("Diese Dateien werden beim nächsten Systemstart gelöscht!"), false);
            host.Log(QStringLiteral("Lösche bei Bootvorgang: ") + name, false, 0, QString(), true);
            const bool marked = host.DeleteAtReboot(name);
            if (!marked)
                host.Log(QStringLiteral("Fehler: Lösche bei Bootvorgang ") + name, true, 2, QString(),
                         true);
            host.EntryEnded(false, !marked);
            files.removeAt(entry.Index);
        } else if (entry.Kind == TPending::Skipped) {
            files.removeAt(entry.Index);
        } else {
            if (outcome.Refused) {
                host.Log(ShredResultText(700), true);
                host.EntryEnded(false, true);
            } else {
                noteDrive(drives, entry.Root);
                int32_t result = outcome.Result;
                if (totalBytes > 0) {
                    host.ShowProgressPercent(percent);
                    taskbar.SetValue(int(percent));
                }
                const bool plainDeleted = prefetchFallback(host, name, result, true);
                if (plainDeleted)
                    logDeletedWithoutOverwrite(host, name);
                else
                    logResult(host, result, outcome.Failure);
                host.EntryEnded(result == 0 || plainDeleted, result != 0 && result != 600 && !plainDeleted);
            }
            files.removeAt(entry.Index);
        }
    }
    takeCancel();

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
        const std::unique_ptr<IShredQueue> queue = host.OpenShredQueue();
        std::deque<TPending> pending;
        int next = list.Count() - 1;
        bool stopped = false;
        TChoices choices(host, TWipePurpose::ShredderListFile);
        const auto feed = [&] {
            while (!stopped && next >= 0 && int(pending.size()) < ShredQueueAhead && !host.CancelRequested()) {
                const QString path = list.Items().at(next);
                TPending entry{next, path, std::max<int64_t>(host.FileSize(path), 0), TPending::Library};
                --next;
                const TWipeChoice choice = choices.For(path, entry.Root);
                pending.push_back(entry);
                queue->Queue({path, choice.Rounds, choice.Method});
            }
        };
        for (feed(); !pending.empty(); feed()) {
            // A cancel is looked at before each file: what the library has not begun stays.
            if (!stopped && host.CancelRequested()) {
                stopped = true;
                queue->Stop();
            }
            const TPending entry = pending.front();
            pending.pop_front();
            const QString& path = entry.Name;
            const TShredOutcome outcome = queue->Next(
                [&] { host.Log(QStringLiteral("Lösche: ") + path, false, 0, QString(), true); });
            if (!outcome.Started) continue;
            if (outcome.Refused) {
                host.Log(ShredResultText(700), true);
                host.EntryEnded(false, true);
                continue;
            }
            noteDrive(drives, entry.Root);
            int32_t result = outcome.Result;
            const bool plainDeleted = prefetchFallback(host, path, result, false);
            if (plainDeleted)
                logDeletedWithoutOverwrite(host, path);
            else
                logResult(host, result, outcome.Failure);
            host.EntryEnded(result == 0 || plainDeleted, result != 0 && result != 600 && !plainDeleted);
            done += entry.Size;
            if (done < total && total > 0) {
                const auto percent = uint32_t(std::trunc(double(done) / double(total) * 100.0));
                host.ShowProgressPercent(percent);
                taskbar.SetValue(int(percent));
            }
            list.RemoveAt(entry.Index);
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
