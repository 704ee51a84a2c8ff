#pragma once
// The cleaning engine: runs the items of cleaning plug-ins. It keeps the table of global folder
// variables ("%APPDATA%", "%TEMP%", ...), reads plug-in entries, tests an item's conditions
// (indicators), turns its protection rules into patterns and hands each action line to the handler
// of its kind. Messages go out through the events; in collection mode the engine is silent (only
// OnIsProtectedItem still fires), runs only file and path lines and adds up what they would free.
//
// Every change a handler makes goes through Writes() (cleaning/write_seam.h). An exception out of
// a handler or an indicator ends the item with False and an error row; it never leaves the engine.
// One thread uses an engine at a time.
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/date_time.h"
#include "base/enc_ini_file.h"
#include "base/string_list.h"
#include "cleaning/action_info.h"
#include "cleaning/write_seam.h"
#include "wipe/include/Rirozere.h"

namespace vx::base {
class TSrvCtrl;
}

namespace vx::cleaning {

class TStringHashTrie;
class TMagicCleaner;

enum TActionTyp : uint8_t {
    atInternal, atReg, atRegExport, atFile, atPath, atProc, atServ, atIni, atRas, atCom, atLSP,
    atWait, atUnknown
};
// The kind named by the first field of a line: "intern..." is a prefix test, every other name
// must match the whole (lower-cased, trimmed) field.
TActionTyp ActionTypeFromName(const QString& Field);

using TLogFunction = std::function<void(const QString& msgToLog)>;
using TErrorFunction = std::function<bool(const QString& msgToLog)>;  // result ignored
using TTraceLogFunction = std::function<void(const QString& msgToLog)>;
using TActionBeforeFunction = std::function<bool(const QString& ActionName, TActionTyp acType)>;
using TActionAfterFunction = std::function<void(const QString& ActionName, TActionTyp acType)>;
using TActionIndicatorChecked = std::function<void(const QString& ActionName, bool Fullfiled)>;
using TActionIsProtectedItem = std::function<void(const QString& ProtectedItemsName)>;
// The window's special functions: True when the function was done (or only reported).
using TActionDoInternFunction = std::function<bool(const QString& ActionName, bool JustReport)>;
using TEnDecryptFunction = vx::base::TEnDecryptFunction;
using TProgressCallback = TShredProgressCallback;
using TErrorCallback = TShredErrorCallback;

// A handler of one line kind: the whole line (file and path lines with native paths), the item's
// protection list for reg, file and path lines. True when the line succeeded.
using TActionHandler =
    std::function<bool(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList)>;
// The handlers built so far, by kind (cleaning/action_table.cpp); an empty one fails its line.
std::array<TActionHandler, atUnknown> DefaultActionHandlers();

// What the user is asked by the ASKPATH and ASKFile variables: a folder (Caption, Root) or a file
// to open (Caption, start folder). Empty when the user cancels.
enum class TPromptKind { Folder, File };
using TPathPrompt =
    std::function<QString(TPromptKind Kind, const QString& Caption, const QString& Start)>;

// What ResolveGlobalVar answers for a name that is missing or empty.
inline constexpr const char* UnresolvedGlobalVar = "(((888";

class TMagicCleaner : public QObject {
public:
    explicit TMagicCleaner(QObject* AOwner = nullptr);
    ~TMagicCleaner() override;
    TMagicCleaner(const TMagicCleaner&) = delete;
    TMagicCleaner& operator=(const TMagicCleaner&) = delete;

    // ---- running items ----
    bool ParseActionItem(TPActionInfo action, bool bDoAntiAction);
    bool IsIndicatorFullfiled(TPActionInfo action, bool bDoAntiAction);

    // ---- plug-in files ----
    // One numbered section as a new record (the caller owns it), or null. nErrorCode is 1 only
    // when a variable came out empty; an unreadable section (null, 0) sends its reason to the
    // error channel.
    TPActionInfo ReadActionInfo(int& nErrorCode, const QString& SignatureFile, const QString& section);
    bool LoadSignaturesFromFile(TStringHashTrie*& ioTree, const QString& filename);
    bool SaveSignaturesToFile(TStringHashTrie*& ioTree, const QString& filename);
    // The file as the readers see it: the four load filters on, lines through OnEnDecrypt.
    // Raises what the INI reader raises for a file it cannot read, and refuses a file larger than
    // MaxPluginFileBytes unread (the reason in the exception's German text).
    std::unique_ptr<vx::base::TEncBigIniFile> OpenPluginFile(const QString& FileName);
    // One section's lines (as OpenPluginFile holds them) as a new record, or null with nErrorCode
    // 1 when a variable came out empty. Raises for a section that cannot be read as written.
    TPActionInfo ReadSection(const vx::base::TStringList& Lines, const QString& SignatureFile,
                             const QString& Section, int& nErrorCode);

    // ---- global variables ----
    QString ResolveGlobalVar(const QString& Identifier) const;
    bool SetUserDefinedPath(const QString& inUserPath);
    void AddGlobalVar(const QString& inGlobalVar);
    // Read only as a property; the space maker copies another engine's table into it.
    vx::base::TStringList& GlobalVars() { return *FGlobalVars; }
    const vx::base::TStringList& GlobalVars() const { return *FGlobalVars; }

    // ---- properties ----
    bool Report() const { return FReport; }
    void SetReport(bool Value) { FReport = Value; }
    bool CollectionMode() const { return FCollectionMode; }
    void SetCollectionMode(bool Value) { FCollectionMode = Value; }
    int64_t CollectedSize() const { return FCollectedSize; }
    int DaysUntilDelete() const { return FDaysUntilDelete; }
    void SetDaysUntilDelete(int Value);
    // The same counted back from another clock's now (the space maker's passes).
    void SetDaysUntilDelete(int Value, vx::base::TDateTime Now) {
        FDaysUntilDelete = Value;
        FReferenceDay = vx::base::IncHour(Now, -24 * qint64(Value));
    }
    vx::base::TDateTime ReferenceDay() const { return FReferenceDay; }
    bool BackupRegistryKeys() const { return FBackupRegistryKeys; }
    void SetBackupRegistryKeys(bool Value) { FBackupRegistryKeys = Value; }
    const QString& BackupPath() const { return FBackupPath; }
    void SetBackupPath(const QString& Value) { FBackupPath = Value; }
    const QString& OwnPath() const { return FOwnPath; }
    void SetOwnPath(const QString& Value);
    TErrorCallback ErrorCallBack() const { return FErrorCallBack; }
    void SetErrorCallBack(TErrorCallback Value) { FErrorCallBack = Value; }
    TProgressCallback ProgressCallBack() const { return FProgressCallBack; }
    void SetProgressCallBack(TProgressCallback Value) { FProgressCallBack = Value; }
    const TTraceLogFunction& TraceLogCallback() const { return FTraceLogCallback; }
    void SetTraceLogCallback(TTraceLogFunction Value) { FTraceLogCallback = std::move(Value); }

    // ---- events ----
    TLogFunction OnLog;
    TErrorFunction OnError;
    TTraceLogFunction OnTrace;
    TActionBeforeFunction OnBeforeAction;
    TActionAfterFunction OnAfterAction;
    TActionIndicatorChecked OnIndicatorChecked;
    TActionIsProtectedItem OnIsProtectedItem;
    TEnDecryptFunction OnEnDecrypt;
    TActionDoInternFunction OnDoInternAction;
    // ASKPATH and ASKFile; without one every question counts as cancelled.
    TPathPrompt PathPrompt;
    // After each action line of an item: lines done and the item's lines (the run's bars).
    std::function<void(int Done, int Total)> OnLineDone;
    // The library call of a file line (one file, rounds, method): the window hands it to its
    // wiping thread. Without one the line calls fnShredder itself on the calling thread.
    std::function<int32_t(const QString& Path, int32_t Rounds, int32_t Method)> ShredFile;
    // Collection mode only: a file this names (by device and inode) was measured by the caller
    // already and adds nothing here, so one file is never announced twice.
    std::function<bool(dev_t, ino_t)> CountedElsewhere;
    bool IsCountedElsewhere(dev_t Dev, ino_t Ino) const {
        return FCollectionMode && CountedElsewhere && CountedElsewhere(Dev, Ino);
    }

    // ---- what the handlers use ----
    bool ExecuteActionLine(const QString& Line, const QStringList* ProtectionList);
    bool IsProtectedItem(const QString& Item, const QStringList* ProtectionList);
    void LogMessage(const QString& Text);
    bool ReportError(const QString& Text);
    void TraceMessage(const QString& Text);
    TPActionInfo CurrentAction() const { return FCurrentAction; }
    QString CurrentActionName() const { return FCurrentAction ? FCurrentAction->ActionName : QString(); }
    void AddCollectedSize(int64_t Bytes) { FCollectedSize += Bytes; }
    // The files of file and path lines outside collection mode since the last reset: removed (in
    // a simulation: would be), left (protected, or kept by the owner rule, each with a row that
    // says why) and failed (an error row). The run's end line reads it.
    struct TFileTally {
        int Removed = 0;
        int Left = 0;
        int Failed = 0;
    };
    const TFileTally& FileTally() const { return FFileTally; }
    TFileTally& FileTally() { return FFileTally; }
    void ResetFileTally() { FFileTally = {}; }
    vx::base::TSrvCtrl& SrvCtrl() { return *FSrvCtrl; }
    TWriteSeam& Writes() { return FWrites; }
    bool Canceled() const { return FbCanceled; }

    // Tests and later kinds: the handler of one kind (an empty one fails its lines).
    void SetActionHandler(TActionTyp Kind, TActionHandler Handler);

    // ---- conversions (public for their tests) ----
    // A wildcard text as a pattern; "/" separates folders ("\" in registry rules).
    static QString WildcardToPattern(const QString& Text);
    // Converts the rules in place into patterns; false when one fails (the patterns made so far
    // replace the list).
    bool BuildProtectionPatterns(QStringList& List);

private:
    void BuildGlobalVariables();
    bool CheckIndicators(const QStringList& List);
    bool CheckIndicator(const QString& Alternative);
    bool CheckRegistryIndicator(const QStringList& Fields);
    bool CheckPathIndicator(const QString& Alternative);
    // A compiled pattern of the protection list (kept for the engine's life).
    const QRegularExpression& Pattern(const QString& Text);
    // Whether every protection pattern compiles; the first one that does not in Bad.
    bool PatternsCompile(const QStringList& List, QString& Bad);

    QString FUserDef;
    bool FbCanceled = false;
    TPActionInfo FCurrentAction = nullptr;
    std::unique_ptr<vx::base::TStringList> FGlobalVars;
    std::unique_ptr<vx::base::TSrvCtrl> FSrvCtrl;
    TErrorCallback FErrorCallBack = nullptr;
    TProgressCallback FProgressCallBack = nullptr;
    TTraceLogFunction FTraceLogCallback;
    bool FReport = false;
    bool FBackupRegistryKeys = false;
    QString FBackupPath;
    QString FOwnPath;
    int64_t FCollectedSize = 0;
    TFileTally FFileTally;
    bool FCollectionMode = false;
    int FDaysUntilDelete = 0;
    vx::base::TDateTime FReferenceDay = 0;

    TWriteSeam FWrites{*this};
    std::array<TActionHandler, atUnknown> FHandlers;
    QHash<QString, QRegularExpression> FPatterns;
};

// The largest plug-in or catalog file that is read. Plug-in files are a few kilobytes; a catalog
// of thousands of sections stays far below this.
inline constexpr qint64 MaxPluginFileBytes = 4 * 1024 * 1024;

// What reading one plug-in file found.
struct TPluginFileReading {
    int Taken = 0;    // records handed to Take
    int NotHere = 0;  // sections whose variables came out empty on this computer
    QString Error;    // why the file was not read at all (too large, unreadable); empty when it was
};

// Reads sections "1", "2", ... of a plug-in file in turn and hands each record to Take, which
// owns it from then on. The file is read once, whatever the number of its sections. Stops at the
// first section the file does not hold or when Take answers false; a section whose variables come
// out empty (code 1) or that cannot be read (its reason went to the error channel) is skipped
// alone. A file that cannot be read at all sends its reason to the error channel and to
// Reading->Error. Answers how many records were taken.
int ReadPluginSections(TMagicCleaner& Engine, const QString& SignatureFile,
                       const std::function<bool(TPActionInfo)>& Take, TPluginFileReading* Reading = nullptr);

}  // namespace vx::cleaning
