#pragma once
// The repair of the ticked findings, apart from any widget: every registry finding is copied into
// the registry backup (the whole key tree, or the one value) and only then deleted from the store;
// a file finding goes to the Trash; an entry of a user's file (mimeapps.list line, bookmark) is
// taken out of that file, the old file going to the Trash. What could not be removed keeps its row
// and its data and is never counted as repaired.
#include <QDomElement>
#include <QString>

#include <functional>
#include <set>
#include <string>

#include "base/registry.h"
#include "regscan/linux_places.h"
#include "regscan/reg_backup.h"
#include "regscan/scan_session.h"

namespace vx::regscan {

// ---- registry pieces ----
QString RegRootKeyName(vx::base::HKEY RootKey);
// The view flag of a finding's view.
uint32_t ViewFlag(bool Use64BitView);
// ValueName empty: the whole tree below KeyPath; else the one value of KeyPath.
void BackupRegistryKey(TRegBackup& Backup, QDomElement& Element, vx::base::HKEY RootKey, const QString& KeyPath,
                       const QString& ValueName, bool Use64BitView);
// SubKey empty: KeyPath itself with everything below it. False when it could not be deleted.
bool DeleteRegistryKey(vx::base::HKEY RootKey, const QString& KeyPath, const QString& SubKey, bool Use64BitView,
                       QString* Reason = nullptr);
bool DeleteRegistryValue(vx::base::HKEY RootKey, const QString& KeyPath, const QString& ValueName,
                         bool Use64BitView, QString* Reason = nullptr);

// ---- files ----
// Takes one entry out of a user's or the machine's file: the entry Key of Section of a key file
// (mimeapps.list); for an XBEL file ("*.xbel") every bookmark whose href is Key; for a fontconfig
// file (Section "fontconfig") the <dir> whose text is Key; for a library list ("ld.so.conf") the
// line Key. Every other byte of the file stays. The file as it was goes to the Trash the first
// time a run edits it; the edited one takes its place with the old one's mode and owner. False
// with the reason when the entry is not there or a step failed; the file is then as it was.
class TFileEntryEditor {
public:
    bool Remove(const QString& Path, const QString& Section, const QString& Key, QString& Reason);

private:
    std::set<QString> trashed_;
};
// One entry of one file, as an editor of its own.
bool RemoveFileEntry(const QString& Path, const QString& Section, const QString& Key, QString& Reason);

// ---- the run ----
struct TRepairHooks {
    // A question with its message number; the answer (6 Yes). A question the user switched off
    // answers Yes.
    std::function<int(const QString& Text, int MessageID)> AskQuestionOnce;
    std::function<int()> StartRestorePointMaker;
    std::function<void(const QString& Msg, int ImageIndex, const QString& Detail, int Kind)> Log;
    std::function<void()> PumpEvents;
    // The last finding left: the page shows its category selection again.
    std::function<void()> AllFindingsGone;
    // The loop begins (the page counts the repair run and disables its buttons).
    std::function<void()> LoopStarting;
    // Writes the backup to disk; the entries of a batch are on disk before any of them is removed.
    // Without it, the document only lives in memory (tests of the pieces).
    std::function<bool()> SaveBackup;
};

class TRepairRun {
public:
    TRepairRun(TScanSession& Session, TRegBackup& Backup, TRepairHooks Hooks);

    // Where the package lists lie (tests put their own).
    QString PackageInfoFolder = MachinePackageInfoFolder();
    // Runs the package manager with these arguments ("--purge", "--", package); its exit code, and
    // what it said in Output. Tests put a stand-in.
    std::function<int(const QStringList& Arguments, QString& Output)> RunDpkg;
    // True at program start; falls after the first run that went through its loop.
    bool FRestorePointMakeSense = true;
    int FRestoreStatus = 0;
    int FRepairCounter = 0;

    // The repair of the ticked rows of Session.gridScanResult, from the last row up. False when it
    // ended before the loop (cancel, a No, no readable backup).
    bool RepairSelectedErrors(bool AutoRepair);
    // Repaired and failed findings of the last run.
    int Repaired = 0;
    int Failed = 0;

    // The summary row of a category, or -1.
    int FindSummaryRow(int CategoryIndex) const;
    void DecrementCategoryErrorCount(int CategoryIndex);

private:
    enum class Outcome { Repaired, Vanished, Failed };
    struct Planned {
        int Row = 0;
        QDomElement Element;  // the backup of a registry finding
        bool Vanished = false;
        bool Refused = false;
    };
    void backupRow(Planned& P);
    Outcome removeRow(Planned& P);
    Outcome repairFile(TScannedItemData& Item);
    Outcome purgePackage(const TScannedItemData& Item);
    void dropRow(int Row);
    void log(const QString& Msg, int Image, const QString& Detail, int Kind);

    TScanSession& session_;
    TRegBackup& backup_;
    TRepairHooks hooks_;
    std::unique_ptr<TPackageFiles> packages_;
    std::unique_ptr<TFileEntryEditor> editor_;
};

}  // namespace vx::regscan
