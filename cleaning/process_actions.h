#pragma once
// The "proc", "serv" and "lsp" lines of the cleaning engine: end the user's running programs by
// name, path or fingerprint of the program file, start command lines (also waiting for them),
// switch and remove services, and take layered providers out of the store's catalog.
//
// On Linux: only the invoking user's processes are listed and ended (elevated too); a command line
// is cut into arguments the Windows way and started with no shell; services are systemd units
// (automatic = enabled, disabled = masked, manual = disabled or static), and a unit the suite did
// not install is removed by stopping, disabling and masking it; the catalog lives in the registry
// store, which nothing on Linux fills, so lsp lines usually find nothing.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "cleaning/magic_cleaner.h"

namespace vx::cleaning {

bool ProcAction(TMagicCleaner& Engine, const QString& Line);
bool ServAction(TMagicCleaner& Engine, const QString& Line);
bool LSPAction(TMagicCleaner& Engine, const QString& Line);

// SHA-1 of the first 4096 bytes and SHA-1 of the last 4096 bytes (each the whole file when it is
// not longer), 80 lower-case hex digits. An empty digest for a part that could not be read; then
// ErrorText names why.
void GetFileFingerprint(const QString& FileName, QString& Fingerprint, QString& ErrorText);

// Longest command line a plug-in may start; a longer one is refused whole.
inline constexpr int MaxCommandLineLength = 512;
// Starts the command line; with Wait, waits with the events running until it ends (True for exit
// code 0) or the run is cancelled (False, "Abbruch durch Nutzer"; the program runs on).
bool StartProcess(TMagicCleaner& Engine, const QString& CommandLine, bool Wait);
// SIGKILL to one of the invoking user's processes and a wait of up to 10 s for its end.
bool KillProcess(uint32_t ProcessId, QString& Reason);

bool IsServiceInstalled(TMagicCleaner& Engine, const QString& Name);
bool SetServiceEnabled(TMagicCleaner& Engine, const QString& Name, bool Enable);
bool RemoveService(const QString& Name);

// One catalog entry: the name of its sub-key and its provider's path ("uns" for an entry without
// a provider value). Entries are removed by their sub-key's own name, never by a position.
struct TLSPEntry {
    QString KeyName;
    QString Path;
};
bool GetLSPDLLList(TMagicCleaner& Engine, QList<TLSPEntry>& List);
// Removes the named entries, renumbers the rest from 1 without gaps and stores their count.
bool RemoveLSPs(TMagicCleaner& Engine, const QStringList& Entries);
QString CatalogEntryName(int Number);

// The catalog keys below HKEY_LOCAL_MACHINE.
inline constexpr const char* LSPParentKey =
    "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9";
inline constexpr const char* LSPCatalogKey =
    "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries";

// Whether the run was cancelled: asked of the owner through OnBeforeAction, which answers it for
// every line, so a long wait inside a line can end on the same flags.
bool RunCanceled(TMagicCleaner& Engine, TActionTyp Kind);
// Waits up to Milliseconds (forever when negative) with the events running, until Done answers
// True (True) or the run is cancelled (False). Checks Done and the cancel flags every 50 ms.
bool WaitResponsive(TMagicCleaner& Engine, TActionTyp Kind, int64_t Milliseconds,
                    const std::function<bool()>& Done);

}  // namespace vx::cleaning
