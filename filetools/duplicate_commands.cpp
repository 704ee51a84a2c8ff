#include "filetools/duplicate_commands.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/descriptor_walk.h"

namespace vx::filetools {

std::vector<bool> DupFinderLevelChecks(int Level, const QString& LevelString, int LineCount,
                                       QString& UserSelection) {
    std::vector<bool> checks(size_t(qMax(LineCount, 0)), false);
    if (Level == 3) {
        if (UserSelection.size() < LineCount)
            UserSelection += QString(LineCount - UserSelection.size(), QLatin1Char('0'));
        for (int i = 0; i < LineCount; ++i) checks[size_t(i)] = UserSelection.at(i) == QLatin1Char('1');
        return checks;
    }
    for (int i = 0; i < LineCount; ++i) {
        const QChar c = i < LevelString.size() ? LevelString.at(i) : QLatin1Char('2');
        const int digit = c.isDigit() ? c.digitValue() : 2;
        checks[size_t(i)] = Level >= digit;
    }
    return checks;
}

QString UserSelectionOf(const std::vector<bool>& Checks) {
    QString out;
    out.reserve(qsizetype(Checks.size()));
    for (bool c : Checks) out += c ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

int ClampQuarantineDays(const QString& Text) {
    bool ok = false;
    const qlonglong value = Text.trimmed().toLongLong(&ok);
    if (!ok) return 100;
    if (value < 0) return 0;
    return value > 100 ? 100 : int(value);
}

QString IgnorePathEntry(const QString& Path) {
    QString entry = Path;
    while (entry.size() > 1 && entry.endsWith(QLatin1Char('/'))) entry.chop(1);
    return entry;
}

bool IsIgnoredFile(const QStringList& Entries, const QString& FileName) {
    return Entries.contains(FileName, Qt::CaseSensitive);
}

bool AddIgnorePath(QStringList& Entries, const QString& Path) {
    if (Path.isEmpty() || !QFileInfo(Path).isDir()) return false;
    const QString entry = IgnorePathEntry(Path);
    if (IsIgnoredPath(entry, Entries)) return false;
    for (qsizetype i = Entries.size() - 1; i >= 0; --i)
        if (IsIgnoredPath(Entries.at(i), {entry})) Entries.removeAt(i);
    Entries << entry;
    return true;
}

bool AddIgnoreFile(QStringList& Entries, const QString& FileName) {
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists() || info.isDir()) return false;
    return AddIgnoreName(Entries, FileName);
}

bool AddIgnoreName(QStringList& Entries, const QString& Name) {
    if (Name.isEmpty() || Entries.contains(Name, Qt::CaseSensitive)) return false;
    Entries << Name;
    return true;
}

int64_t IntelligentSelection(std::vector<DupSelGroup>& Groups,
                             const std::function<bool(const QString&)>& Ordinary,
                             const std::atomic<bool>* Cancel) {
    int64_t bytes = 0;
    for (DupSelGroup& group : Groups) {
        if (Cancel && *Cancel) break;
        size_t selected = 0;
        for (DupSelItem& item : group) {
            if (Cancel && *Cancel) break;
            item.Checked = Ordinary(item.Path);
            if (item.Checked) {
                bytes += item.Size;
                ++selected;
            }
        }
        if (!group.empty() && selected == group.size()) {
            group.front().Checked = false;
            bytes -= group.front().Size;
        }
    }
    return bytes;
}

DupRemovalPlan PlanDuplicateRemoval(std::vector<DupSelGroup>& Groups) {
    DupRemovalPlan plan;
    for (auto g = Groups.rbegin(); g != Groups.rend(); ++g) {
        bool all = !g->empty();
        for (const DupSelItem& item : *g) all = all && item.Checked;
        if (all) {
            g->front().Checked = false;
            plan.Kept << g->front().Path;
        }
        for (auto it = g->rbegin(); it != g->rend(); ++it) {
            if (!it->Checked) continue;
            plan.Files << it->Path;
            plan.Bytes += it->Size;
        }
    }
    return plan;
}

namespace {

bool entryGone(const QString& FileName) {
    struct stat st {};
    return ::lstat(QFile::encodeName(FileName).constData(), &st) != 0 && errno == ENOENT;
}

}  // namespace

DupRemovalOutcome RemoveDuplicateFiles(const QStringList& Files, const DupRemovalSteps& Steps) {
    DupRemovalOutcome out;
    QStringList work = Files;
    if (Steps.Quarantine) Steps.Quarantine(work);
    if (!work.isEmpty() && Steps.Remove) {
        QStringList consumed = work;
        Steps.Remove(consumed);
    }
    for (const QString& f : Files) {
        if (entryGone(f)) {
            out.Removed << f;
        } else {
            out.Failed << f;
            if (Steps.Log)
                Steps.Log(QStringLiteral("Duplikat Finder: Datei nicht entfernt: %1").arg(f));
        }
    }
    return out;
}

bool DeleteFilePlain(const QString& FileName) {
    vx::platform::HeldEntry held;
    if (!vx::platform::holdEntry(QFile::encodeName(FileName).toStdString(), held)) return false;
    struct stat st {};
    if (::fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) return false;
    return vx::platform::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino) == 0;
}

}  // namespace vx::filetools
