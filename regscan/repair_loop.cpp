// The repair run over the result grid and the count-down of the summary.
#include <QDomElement>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/trash.h"
#include "regscan/linux_entries.h"
#include "regscan/repair_run.h"
#include "regscan/scan_config.h"

namespace vx::regscan {

namespace reg = vx::platform::registry;

namespace {
constexpr int kYes = 6;
// The first batch of backups before the document goes to disk; later batches grow with the
// document, so writing it costs a few times its final size however many findings there are.
constexpr qsizetype kFirstBatch = 64;

QString keyPathOf(const TScannedItemData& Item) {
    return Item.sSubPath.endsWith(QLatin1Char('\\')) ? Item.sSubPath : Item.sSubPath + QLatin1Char('\\');
}

bool findingPresent(const TScannedItemData& Item) {
    if (Item.sSubPath.isEmpty()) return false;
    reg::Key key;
    if (reg::openKey(Item.hHKEY, Item.sSubPath.toStdString(), reg::KEY_READ | ViewFlag(Item.b64BITRegistryAccess),
                     key) != reg::ERROR_SUCCESS)
        return false;
    return Item.DeleteWhat != dtValue || reg::valueExists(key, Item.sValueName.toStdString());
}
}  // namespace

TRepairRun::TRepairRun(TScanSession& Session, TRegBackup& Backup, TRepairHooks Hooks)
    : session_(Session), backup_(Backup), hooks_(std::move(Hooks)) {}

void TRepairRun::log(const QString& Msg, int Image, const QString& Detail, int Kind) {
    if (hooks_.Log) hooks_.Log(Msg, Image, Detail, Kind);
}

bool TRepairRun::RepairSelectedErrors(bool AutoRepair) {
    Repaired = Failed = 0;
    // One copy of each edited list in the Trash per run.
    editor_ = std::make_unique<TFileEntryEditor>();
    if (session_.Terminated()) return false;
    log(QStringLiteral("Start System-Fehlerbehebung"), 36, QString(), 0);
    struct EndLine {
        TRepairRun& run;
        ~EndLine() { run.log(QStringLiteral("Beende System-Fehlerbehebung"), 36, QString(), 0); }
    } endLine{*this};
    const TScanTexts& texts = session_.Texts();
    const auto ask = [&](const char* key, int id) {
        return hooks_.AskQuestionOnce ? hooks_.AskQuestionOnce(texts[key], id) : kYes;
    };
    if (!AutoRepair && ask("strRepairRegErrors", 5) != kYes) return false;
    // Without the backup's document nothing removed could come back.
    if (!backup_.IsLoaded()) {
        log(QStringLiteral("System-Fehlerbehebung: Die Sicherung RegBackup.xml ist nicht lesbar; es wurde nichts "
                           "entfernt"),
            -1, backup_.LoadError(), 2);
        return false;
    }
    if (FRestorePointMakeSense) {
        FRestoreStatus = hooks_.StartRestorePointMaker ? hooks_.StartRestorePointMaker() : 0;
        if (FRestoreStatus != 0 && ask("strNoRpmaker", 6) != kYes) {
            if (AutoRepair)
                log(QStringLiteral("System-Fehlerbehebung: Kein Wiederherstellungspunkt; die automatische Reparatur "
                                   "wurde nicht ausgeführt"),
                    -1, QString(), 2);
            return false;
        }
    }
    ++FRepairCounter;
    if (hooks_.LoopStarting) hooks_.LoopStarting();

    TMarkupGridModel& grid = session_.gridScanResult;
    bool completed = false;
    try {
        qsizetype onDisk = backup_.Elements().size();
        int next = grid.RowCount() - 1;
        // The bars count the ticked findings dealt with, whatever became of each.
        const int total = std::max(1, grid.CountCheckedRows());
        int done = 0;
        const auto stepDone = [&] {
            const double percent = 100.0 * ++done / total;
            session_.Display().SetProgressPositions(percent, percent);
        };
        while (next >= 1 && !session_.Terminated()) {
            // Back up a batch, put it on disk, then remove what it holds.
            QVector<Planned> batch;
            const qsizetype limit = std::max(kFirstBatch, onDisk);
            qsizetype added = 0;
            for (; next >= 1 && added < limit && !session_.Terminated(); --next) {
                TScannedItemData* item = grid.Item(next);
                if (!item || !grid.Checked(next) || grid.Cell(0, next).isEmpty()) continue;
                Planned p;
                p.Row = next;
                backupRow(p);
                if (!p.Element.isNull()) ++added;
                batch.append(p);
                session_.PumpEvents();
            }
            if (added > 0 && hooks_.SaveBackup && !hooks_.SaveBackup()) {
                for (Planned& p : batch) backup_.RemoveElement(p.Element);
                log(QStringLiteral("System-Fehlerbehebung: Die Sicherung RegBackup.xml konnte nicht geschrieben "
                                   "werden; es wurde nichts mehr entfernt"),
                    -1, QString(), 2);
                break;
            }
            onDisk += added;
            for (qsizetype b = 0; b < batch.size(); ++b) {
                // "Abbruch" acts before the next finding; what the batch backed up but did not
                // remove leaves the backup again.
                if (session_.Terminated()) {
                    for (; b < batch.size(); ++b) backup_.RemoveElement(batch[b].Element);
                    break;
                }
                Planned& p = batch[b];
                // A summary that counted fewer findings than the grid holds empties the grid when
                // its last count goes; what the batch still planned is then out of reach, and its
                // backup entries name nothing that was removed.
                if (!grid.Item(p.Row)) {
                    for (; b < batch.size(); ++b) backup_.RemoveElement(batch[b].Element);
                    next = std::min(next, grid.RowCount() - 1);
                    break;
                }
                TScannedItemData& item = *grid.Item(p.Row);
                session_.ShowScanInfo(texts["strRepairing"] + QLatin1Char(' ') + StripMarkup(grid.Cell(0, p.Row)),
                                      item.sCompletePath, item.sSubPath, QString(), QString(), false, true);
                session_.PumpEvents();
                const Outcome outcome = removeRow(p);
                stepDone();
                if (outcome == Outcome::Failed) {
                    ++Failed;
                    continue;
                }
                const int category = item.SymbolIndex;
                ++session_.FSessionRepairCounterArray[std::clamp(item.Priority, 0, 2)];
                ++Repaired;
                dropRow(p.Row);
                DecrementCategoryErrorCount(category);
                session_.PumpEvents();
            }
        }
        completed = true;
    } catch (const std::exception& error) {
        log(QStringLiteral("System-Fehlerbehebung: Fehler"), -1, QString::fromLocal8Bit(error.what()), 2);
    }
    if (hooks_.SaveBackup && !hooks_.SaveBackup())
        log(QStringLiteral("System-Fehlerbehebung: Die Sicherung RegBackup.xml konnte nicht geschrieben werden"), -1,
            QString(), 2);
    if (completed) FRestorePointMakeSense = false;
    return true;
}

void TRepairRun::backupRow(Planned& P) {
    TMarkupGridModel& grid = session_.gridScanResult;
    const TScannedItemData& item = *grid.Item(P.Row);
    if (item.DeleteWhat == dtFile || item.hHKEY == 0) return;
    if (item.DeleteWhat != dtKey && item.DeleteWhat != dtValue) return;
    if (!findingPresent(item)) {
        P.Vanished = true;
        return;
    }
    P.Element = backup_.AddElement(StripMarkup(grid.Cell(0, P.Row)), item.sCompletePath,
                                   StripMarkup(grid.Cell(1, P.Row)), BackupTimeText(), item.b64BITRegistryAccess);
    BackupRegistryKey(backup_, P.Element, item.hHKEY, keyPathOf(item),
                      item.DeleteWhat == dtValue ? item.sValueName : QString(), item.b64BITRegistryAccess);
    // Every value with its data, or nothing is removed.
    bool complete = !P.Element.firstChildElement(QStringLiteral("ITEM")).isNull();
    for (QDomElement i = P.Element.firstChildElement(QStringLiteral("ITEM")); complete && !i.isNull();
         i = i.nextSiblingElement(QStringLiteral("ITEM")))
        complete = !i.hasAttribute(QStringLiteral("NAME")) || i.hasAttribute(QStringLiteral("VALUELEN"));
    if (!complete) {
        backup_.RemoveElement(P.Element);
        P.Refused = true;
        log(QStringLiteral("Systemfehler:Nicht gelöscht, die Sicherung ist unvollständig: %1").arg(item.sCompletePath),
            -1, item.sValueName, 2);
    }
}

TRepairRun::Outcome TRepairRun::removeRow(Planned& P) {
    TScannedItemData& item = *session_.gridScanResult.Item(P.Row);
    if (P.Refused) return Outcome::Failed;
    if (P.Vanished) return Outcome::Vanished;
    if (item.DeleteWhat == dtFile || item.hHKEY == 0) {
        if (item.DeleteWhat != dtFile && item.DeleteWhat != dtValue) return Outcome::Failed;
        return repairFile(item);
    }
    // An earlier finding of the batch may have taken this one with it.
    if (!findingPresent(item)) {
        backup_.RemoveElement(P.Element);
        return Outcome::Vanished;
    }
    QString reason;
    bool deleted = false;
    if (item.DeleteWhat == dtKey) {
        log(QStringLiteral("Systemfehler:Lösche Registry-Schlüssel %1").arg(item.sCompletePath), -1, QString(), 0);
        deleted = DeleteRegistryKey(item.hHKEY, keyPathOf(item), QString(), item.b64BITRegistryAccess, &reason);
    } else {
        log(QStringLiteral("Systemfehler:Lösche Registry-Wert %1 --- %2").arg(item.sCompletePath, item.sValueName), -1,
            QString(), 0);
        deleted = DeleteRegistryValue(item.hHKEY, keyPathOf(item), item.sValueName, item.b64BITRegistryAccess, &reason);
    }
    if (deleted) return Outcome::Repaired;
    backup_.RemoveElement(P.Element);
    log(QStringLiteral("Systemfehler:Nicht gelöscht: %1").arg(item.sCompletePath), -1, reason, 2);
    return Outcome::Failed;
}

TRepairRun::Outcome TRepairRun::repairFile(TScannedItemData& Item) {
    if (!packages_) packages_ = std::make_unique<TPackageFiles>(PackageInfoFolder);
    // Removing a file a package installed would break that package.
    if (packages_->Contains(Item.sCompletePath)) {
        log(QStringLiteral("Systemfehler:Nicht gelöscht, die Datei gehört zu einem installierten Paket: %1")
                .arg(Item.sCompletePath),
            -1, QString(), 2);
        return Outcome::Failed;
    }
    if (Item.DeleteWhat == dtValue && Item.sSubPath == QLatin1String(kSectionDpkg)) return purgePackage(Item);
    if (Item.DeleteWhat == dtValue) {
        log(QStringLiteral("Systemfehler:Lösche Eintrag %1 aus %2").arg(Item.sValueName, Item.sCompletePath), -1,
            QString(), 0);
        QString reason;
        if (!editor_) editor_ = std::make_unique<TFileEntryEditor>();
        if (editor_->Remove(Item.sCompletePath, Item.sSubPath, Item.sValueName, reason)) return Outcome::Repaired;
        log(QStringLiteral("Systemfehler:Nicht gelöscht: %1 --- %2").arg(Item.sCompletePath, Item.sValueName), -1,
            reason, 2);
        return Outcome::Failed;
    }
    log(QStringLiteral("Systemfehler:Lösche Datei %1").arg(Item.sCompletePath), -1, QString(), 0);
    const vx::platform::TrashOutcome out = vx::platform::moveToTrash(Item.sCompletePath.toStdString());
    if (out.ok()) return Outcome::Repaired;
    // Only a file that is really not there has gone; one this run cannot reach is still there.
    if (out.error == vx::platform::TrashError::NotFound && (out.sysError == ENOENT || out.sysError == ENOTDIR))
        return Outcome::Vanished;
    log(QStringLiteral("Systemfehler:Nicht gelöscht: %1").arg(Item.sCompletePath), -1,
        out.error == vx::platform::TrashError::Failed || out.error == vx::platform::TrashError::NotFound
            ? QString::fromStdString(vx::platform::errorText(out.sysError))
                                                       : QStringLiteral("kein Papierkorb für diese Datei"),
        2);
    return Outcome::Failed;
}

TRepairRun::Outcome TRepairRun::purgePackage(const TScannedItemData& Item) {
    const QString package = Item.sValueName;
    log(QStringLiteral("Systemfehler:Entferne die Einstellungen des Pakets %1").arg(package), -1, QString(), 0);
    if (!SystemScope()) {
        log(QStringLiteral("Systemfehler:Nicht entfernt: %1").arg(package), -1,
            QStringLiteral("nur mit Administratorrechten"), 2);
        return Outcome::Failed;
    }
    // The settings the package left go to the Trash first: they are what the purge removes.
    for (const QString& file : PackageConffiles(Item.sCompletePath, package)) {
        const vx::platform::TrashOutcome out = vx::platform::moveToTrash(QFile::encodeName(file).toStdString());
        if (!out.ok() && out.error != vx::platform::TrashError::NotFound) {
            log(QStringLiteral("Systemfehler:Nicht entfernt: %1").arg(package), -1,
                QStringLiteral("%1 nicht in den Papierkorb verschoben").arg(file), 2);
            return Outcome::Failed;
        }
    }
    QString output;
    const QStringList arguments{QStringLiteral("--purge"), QStringLiteral("--"), package};
    int code = -1;
    if (RunDpkg) {
        code = RunDpkg(arguments, output);
    } else {
        std::vector<std::string> argv{"dpkg"};
        for (const QString& a : arguments) argv.push_back(a.toStdString());
        const vx::platform::RunResult run = vx::platform::runProgram(argv, 600000);
        code = run.exitCode;
        output = QString::fromLocal8Bit((run.errors.empty() ? run.output : run.errors).c_str()).trimmed();
    }
    if (code == 0) return Outcome::Repaired;
    log(QStringLiteral("Systemfehler:Nicht entfernt: %1").arg(package), -1,
        output.isEmpty() ? QStringLiteral("dpkg endete mit %1").arg(code) : output, 2);
    return Outcome::Failed;
}

void TRepairRun::dropRow(int Row) { session_.gridScanResult.RemoveRow(Row); }

int TRepairRun::FindSummaryRow(int CategoryIndex) const {
    const TMarkupGridModel& grid = session_.gridSummary;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const QVariant object = grid.Object(0, r);
        if (!object.isValid()) continue;
        const int category = object.toInt() == 99 ? 0 : object.toInt();
        if (category == CategoryIndex) return r;
    }
    return -1;
}

void TRepairRun::DecrementCategoryErrorCount(int CategoryIndex) {
    TMarkupGridModel& grid = session_.gridSummary;
    const int row = FindSummaryRow(CategoryIndex);
    const TScanTexts& texts = session_.Texts();
    if (row >= 1 && grid.Object(1, row).isValid()) {
        const int count = grid.Object(1, row).toInt();
        if (count <= 1) {
            grid.RemoveRow(row);
            if (grid.RowCount() == 2 && StripMarkup(grid.Cell(1, 1)).isEmpty()) {
                session_.gridScanResult.ClearToOneRow();
                session_.ShowScanInfo(QStringLiteral("Reparatur"), QStringLiteral("Aktion ausgeführt"),
                                      FormatText(texts["strTotalErrors"], {QStringLiteral("0")}), QString(),
                                      QStringLiteral("Reparatur"), true, true);
                session_.SetOverallErrors(0);
                grid.ClearToOneRow();
                if (hooks_.AllFindingsGone) hooks_.AllFindingsGone();
                return;
            }
        } else {
            // Only the count's own text: the same digits may stand in the colour ("#af312e").
            static const QRegularExpression shown(QStringLiteral("(>)\\s*\\d+\\s*(</Font>)"),
                                                  QRegularExpression::CaseInsensitiveOption);
            QString cell = grid.Cell(1, row);
            cell.replace(shown, QStringLiteral("\\1%1\\2").arg(count - 1));
            grid.SetCell(1, row, cell);
            grid.SetObject(1, row, count - 1);
        }
    }
    session_.SetOverallErrors(std::max(0, session_.OverallErrors() - 1));
    const QString found = QStringLiteral("Vellumtrex Rirozere hat %1 Probleme entdeckt").arg(session_.OverallErrors());
    session_.ShowScanInfo(QStringLiteral("Analyse beendet"), QStringLiteral("Aktion ausgeführt"), found, QString(),
                          QStringLiteral("Analyse beendet"), true, true);
}

}  // namespace vx::regscan
