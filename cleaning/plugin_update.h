#pragma once
// The plug-in set from our web server: a small list names the offered set's version and its
// archive; a newer set is installed into the plug-in folder only when the archive carries the
// suite's signature (a detached file at its address + ".sig") and every entry stays a plain file or
// folder inside that folder. The list is fetched afresh for every check and kept in memory only;
// the archive waits in a private folder and goes with it whatever the outcome.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "base/web_copy.h"

namespace vx::cleaning {

// The addresses on our web server (https only).
QUrl PluginListUrl();
QUrl DefaultPluginArchiveUrl();

// The list:
//   [Header]
//   VersionNr=42
//   [compact]
//   url=https://.../compact.zip
struct TPluginList {
    int VersionNr = 0;
    bool HasCompact = false;
    QUrl ArchiveUrl;  // [compact] url, or the default address when the key is missing
};
// None when the archive's address is not https with a host.
std::optional<TPluginList> ParsePluginList(const QByteArray& Text, const QUrl& DefaultArchive);

// Url without everything up to and including its last "/" and its last "\".
QString ExtractUrlFileName(const QString& Url);

struct TUnzipEvents {
    std::function<void(const QString& EntryName)> EntryStarted;
    std::function<void(int Percent)> Progress;
};
struct TUnzipResult {
    bool Ok = false;
    QString Error;  // German, for the logbook
    int FilesWritten = 0;
};
// Unpacks ZipFile into TargetDir when every entry passed the archive checks; otherwise nothing is
// written. The whole set is written into a private folder beside TargetDir first and moves in
// only once every entry is written; when a step fails, TargetDir keeps its old files byte for
// byte. Files replace existing ones; files the set does not name stay.
TUnzipResult UnzipArchive(const QString& ZipFile, const QString& TargetDir,
                          const TUnzipEvents& Events = {});

// Checks the signature with the suite's key, then unpacks into PluginPath from a private folder
// below TempFolder. Without a key, or with a signature that does not match, nothing is unpacked.
TUnzipResult InstallPluginArchive(const QByteArray& Archive, const QByteArray& Signature,
                                  const QString& ArchiveName, const QString& PluginPath,
                                  const QString& TempFolder, const TUnzipEvents& Events = {});

enum class TPluginCheck {
    ListFailed,      // the list could not be fetched or read
    UpToDate,        // the offered version is the installed one
    NoCompact,       // a newer version without an archive: nothing to do
    TransferFailed,  // the archive could not be fetched
    InstallFailed,   // unsigned, badly signed, refused or not written
    Installed,
    Canceled,        // the user stopped it: nothing installed
};
struct TPluginCheckResult {
    TPluginCheck Outcome = TPluginCheck::ListFailed;
    int Version = 0;     // the offered version, to keep after Installed
    QString Detail;      // reason for the logbook
    int DetailKind = 2;  // its kind there: 0 plain, 2 error
};
struct TPluginCheckOptions {
    QUrl ListUrl;
    QUrl DefaultArchive;
    int LastVersion = 1;
    QString PluginPath;
    QString TempFolder;
    int ConnectTimeoutMs = 15000;
    int TransferTimeoutMs = 30000;
    std::function<void()> ArchiveTransferStarts;  // before the archive is fetched
    std::function<void()> InstallStarts;          // before the archive is unpacked
    // Each transfer as it starts, then null once it ended: its progress, and its Cancel() for
    // the user's cancel.
    std::function<void(vx::base::TWebCopy*)> TransferRuns;
    // The user's cancel, asked before each step; a transfer it ends counts as canceled too.
    std::function<bool()> CancelRequested;
    TUnzipEvents Events;
};
// The whole check; the transfers keep the event loop running.
TPluginCheckResult CheckForNewPlugins(const TPluginCheckOptions& Options);

// The logbook line of a failed transfer of Url, in the download object's words: an address
// that is not https or not found "Fehler: URL ungültig ..." (Kind 0, plain), no answer at all
// "Fehler: Kann Verbindung zum Internet nicht herstellen", an answer other than 200 "Fehler: -
// Fehlercode ...", anything else "Fehler: <reason> - Fehlercode ..." (Kind 2, error).
QString DownloadErrorText(const vx::base::TWebCopy::Result& Result, const QUrl& Url, int& Kind);

// The user's message for an outcome; empty when none is shown.
QString PluginCheckMessage(TPluginCheck Outcome);

}  // namespace vx::cleaning
