#pragma once
// The traces Internet Explorer and the first Edge leave: the shared web-cache database with its
// container folders, the typed-address lists, the system's own track clearing, and the switch
// that keeps Edge from running in the background.
//
// The web cache is "WebCacheV01.dat" in "Microsoft/Windows/WebCache/" below the local
// application-data folder. In the suite's own store (an SQLite database with the same tables) rows
// are deleted and the file is checked and compacted here; a real ESE file is only read and listed
// and never changed. Windows' tools (esentutl, net, rundll32, icacls) are looked up on PATH and
// started with an argument vector; where they are missing, their "could not start" branch runs
// and is reported. No process is ended unless the caller's question answered yes, and then only
// processes of this user.
#include <QString>

#include <cstdint>
#include <functional>

#include "base/file_deletion.h"

namespace vx::cleaning::ie {

// (Item, Step, Code) -> go on. Codes: 0 start and Edge, 1 folder steps, 2 to 4 unlock and repair,
// 3 a deleted (or, simulating, a listed) row, 4 to 6 defragmentation, 7 and 8 retry with repair,
// 9 and ±10 stopping Windows Search, ±12 starting it, -5 an error (Item = the operation, Step =
// the text), 99 end.
using TWebCacheStepCallback = std::function<bool(const QString& Item, const QString& Step, int Code)>;
// The per-file callback of DeleteFolderTree.
using TWebCacheFileCallback = vx::base::TDeleteFileCallback;
// Asked before processes of this program are ended; True ends them.
using TEndProcessQuestion = std::function<bool(const QString& Program)>;

// Selection bits of CleanWebCache (WebCacheFlags).
enum : int {
    wcContent = 1,
    wcHistory = 2,
    wcCookies = 4,
    wcDownloads = 8,
    wcFeeds = 16,
    wcDomStore = 32,
};

// The WebCache folder with a trailing "/"; True when it exists.
bool GetWebCachePath(QString& Path);
// The database file in that folder.
QString WebCacheDatabaseFile();

// True when nothing was selected, or when the container walk ran to its end and the database
// was detached afterwards. Simulate changes nothing: no process, service, file or row.
bool CleanWebCache(bool Simulate, int Flags, const TWebCacheStepCallback& StepCallback,
                   const TWebCacheFileCallback& FileCallback, const TEndProcessQuestion& MayEndProcess = {});

// The first container test of Flags that applies to a container (name and directory), as its bit;
// 0 when none does.
int WebCacheContainerBit(int Flags, const QString& Name, const QString& Directory);

// --- routines used inside, open for tests ---
// 0 missing, 1 in use, 2 free; task hosts holding the file are ended only when asked.
int ReleaseWebCacheLock(const QString& File, bool& WasLocked, const TEndProcessQuestion& MayEndProcess);
// Ends this user's processes of that program (".exe" optional, case ignored): asked to close
// first, then killed. False when one stayed.
bool EndProcessesByName(const QString& ExeName);
bool RepairWebCache(const QString& File, int Mode);
bool DefragWebCache(const QString& File);
bool SwapInDefraggedWebCache(const QString& File);
bool StopServiceByNet(const QString& Name);
bool StartServiceByNet(const QString& Name);

// --- the system's track clearing ---
// 256 plus the bits' additions; 256 means nothing was chosen.
int ClearMyTracksValue(int Flags);
// Runs "rundll32-low" (else "rundll32") "InetCpl.cpl,ClearMyTracksByProcess <value>" and waits
// up to 20 s. The outcome (not found, time-out, exit status) goes to ProgressCallback as one row
// (code 0 when it ended with status 0, -5 otherwise). Nothing runs for the value 256.
void ClearTracksByProcess(int Flags, const TWebCacheStepCallback& ProgressCallback);
inline void ClearMyTracks(int Flags) { ClearTracksByProcess(Flags, {}); }

// --- typed addresses ---
// Every value named "URL..." of the typed-address keys goes to Callback (data, key, 0) and is
// deleted when the answer is True and not bSimulate; (empty, empty, 0) first and (empty, empty,
// 99) last. Without a callback nothing is deleted.
void CleanTypedURLs(bool bSimulate, const TWebCacheStepCallback& Callback);
inline void ClearTypedUrls(bool ReportOnly, const TWebCacheStepCallback& Callback) {
    CleanTypedURLs(ReportOnly, Callback);
}

// --- Edge's background start ---
bool PrepareEdge();
bool UndoPrepareEdge();
// Raises the registry's exception when a key cannot be read.
bool IsEdgePrepared();

// Tests: the pauses between tries (500 ms) and the tools' time-out (20000 ms).
void SetWebCachePausesForTesting(int PauseMs, uint32_t ToolTimeoutMs);

}  // namespace vx::cleaning::ie

namespace vx::cleaning {
class IWindowSource;
}

namespace vx::cleaning::ie {

// The first process of this user whose program is "microsoftedge.exe" (".exe" optional, case
// ignored) has a published window with a title; a background process without one does not count.
bool IsEdgeRunning();
// The same, with the session's windows as a second source: a top-level window of class or
// instance "microsoftedge" with a title counts while that process runs.
bool IsEdgeRunning(vx::cleaning::IWindowSource& Windows);

}  // namespace vx::cleaning::ie
