// The Chrome items that edit databases in place: the history and the download record.
#include <QStringList>

#include <functional>

#include "cleaning/browsers/chrome_cleaner.h"
#include "cleaning/browsers/chrome_list.h"
#include "cleaning/browsers/sql_connection.h"

namespace vx::cleaning::browsers {

namespace {

const QString ChromeText = QStringLiteral("Lösche Google Chrome ");

void Row(IBrowserCleanerHost& Host, const QString& Text, int Image) {
    Host.AddLogRow(Text, Image, LogKindPlain);
}

void Error(IBrowserCleanerHost& Host, const QString& Text) {
    Host.AddLogRow(Text, ChromeErrorImage, LogKindError);
}

QString QuotedName(QString Name) {
    return QLatin1Char('"') + Name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The History statements, then those of the tables today's History file keeps the same visited
// addresses and searches in.
QList<TSqlStatement> HistoryStatements(SqlConnection& Db) {
    QList<TSqlStatement> list = {
        {QStringLiteral("Delete from visits where visits.url in (select id from urls)"), {QStringLiteral("visits")}},
        {QStringLiteral("Delete from urls"), {QStringLiteral("urls")}},
        {QStringLiteral("Delete from segments"), {QStringLiteral("segments")}},
        {QStringLiteral("Delete from keyword_search_terms"), {QStringLiteral("keyword_search_terms")}},
        {QStringLiteral("Delete from segment_usage"), {QStringLiteral("segment_usage")}},
    };
    for (const char* table : {"visit_source", "visited_links", "content_annotations", "context_annotations"})
        list.append(TSqlStatement(QStringLiteral("Delete from ") + QLatin1String(table), {QLatin1String(table)}));
    // The clusters of visits come in a family of tables that grows with the browser's versions.
    const QString clusters =
        Db.QueryValue(QStringLiteral("SELECT group_concat(name, char(10)) FROM sqlite_master "
                                     "WHERE type = 'table' AND name LIKE 'cluster%'"))
            .toString();
    for (const QString& table : clusters.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list.append(TSqlStatement(QStringLiteral("Delete from ") + QuotedName(table), {table}));
    return list;
}

// The edit of a Chrome database (EditDatabase); a database that cannot be opened or written is
// the ConnectError row.
void RunStatements(IBrowserCleanerHost& Host, const QString& Database, const QString& ConnectError,
                   const std::function<QList<TSqlStatement>(SqlConnection&)>& Statements,
                   bool StopAtFirstFailure, bool Simulate) {
    TDatabaseEdit edit;
    edit.Simulate = Simulate;
    edit.Statements = Statements;
    edit.StopAtFirstFailure = StopAtFirstFailure;
    edit.Failed = [&](TEditStep Step, const QString& Sql, const QString& Text) {
        switch (Step) {
            case TEditStep::Connect:
            case TEditStep::Begin:
            case TEditStep::Commit: Error(Host, ConnectError + QStringLiteral(": ") + Text); break;
            case TEditStep::Statement: Error(Host, QStringLiteral("Fehler: ") + Sql + QStringLiteral(": ") + Text); break;
            case TEditStep::CompactCancelled: Error(Host, QStringLiteral("Fehler: vacuum abgebrochen")); break;
            case TEditStep::Compact: Error(Host, QStringLiteral("Fehler: vacuum: ") + Text); break;
            case TEditStep::Checkpoint: Error(Host, QStringLiteral("Fehler: ") + Text); break;
        }
    };
    EditDatabase(Host, Database, edit);
}

}  // namespace

void CleanChromeHistory(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("Verlauf: START"), ChromeImage);
    const QString d = Profile.ProfilePath;
    if (IsRealFolder(d)) {
        TChromeList list;
        if (Profile.NewHandling) {
            list.Masked(d, QStringLiteral("history ind*"));
            for (const char* name : {"History Provider Cache", "Archived History", "Visited Links",
                                     "Current Tabs", "Network Action Predictor"})
                list.Named(d, QString::fromUtf8(name));
            for (const char* folder : {"JumpListIcons", "JumpListIconsOld"}) {
                const QString path = ResolveInside(d, QString::fromUtf8(folder));
                if (!path.isEmpty()) list.Folder(Host, path);
            }
        } else {
            list.Masked(d, QStringLiteral("history*"));
            list.Named(d, QStringLiteral("Archived History"));
            list.Named(d, QStringLiteral("Visited Links"));
        }
        // The browser's own record of visited addresses for its segmentation lies beside the
        // profiles, in the user-data folder.
        list.Database(Profile.BasePath, QStringLiteral("segmentation_platform/ukm_db"));
        list.LogAndWipe(Host, bSimulate);

        const QString history = ResolveInside(d, QStringLiteral("History"));
        if (!history.isEmpty())
            RunStatements(Host, history,
                          QStringLiteral("Fehler: Keine Verbindung zu Chrome History Datenbank möglich (1)"),
                          HistoryStatements, false, bSimulate);
        const QString thumbnails = ResolveInside(d, QStringLiteral("Thumbnails"));
        if (!thumbnails.isEmpty())
            RunStatements(
                Host, thumbnails,
                QStringLiteral("Fehler: Keine Verbindung zu Chrome Thumbnail Datenbank möglich (2)"),
                [](SqlConnection&) {
                    return QList<TSqlStatement>{{QStringLiteral("delete from favicons"), {}},
                                                {QStringLiteral("delete from thumbnails"), {}}};
                },
                true, bSimulate);
    }
    Row(Host, ChromeText + QStringLiteral("Verlauf: ENDE"), ChromeImage);
}

bool CleanChromeDownloads(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("Downloadaufzeichnung: START"), ChromeDownloadImage);
    const QString d = Profile.ProfilePath;
    const QString history = IsRealFolder(d) ? ResolveInside(d, QStringLiteral("History")) : QString();
    if (!history.isEmpty())
        RunStatements(
            Host, history,
            QStringLiteral("Fehler: Keine Verbindung zu Chrome Download Datenbank möglich (3)"),
            [](SqlConnection&) {
                return QList<TSqlStatement>{
                    {QStringLiteral("Delete from downloads"), {QStringLiteral("downloads")}},
                    {QStringLiteral("Delete from downloads_slices"), {QStringLiteral("downloads_slices")}},
                    {QStringLiteral("Delete from downloads_url_chains"), {QStringLiteral("downloads_url_chains")}}};
            },
            false, bSimulate);
    Row(Host, ChromeText + QStringLiteral("Download Meta: START"), ChromeImage);
    TChromeList list;
    list.Named(d, QStringLiteral("DownloadMetadata"));
    // Today's browser also keeps each download's record (addresses, referrer, target path) in the
    // LevelDB of its feature data. Such a store keeps old entries in its log and tables until it
    // compacts them, so it goes whole; the browser makes it anew.
    const QString protoDb = IsRealFolder(d) ? ResolveInside(d, QStringLiteral("shared_proto_db")) : QString();
    if (!protoDb.isEmpty()) list.Folder(Host, protoDb);
    list.LogAndWipe(Host, bSimulate);
    Row(Host, ChromeText + QStringLiteral("Download Meta: ENDE"), ChromeImage);
    Row(Host, ChromeText + QStringLiteral("Downloadaufzeichnung: ENDE"), ChromeDownloadImage);
    return true;
}

}  // namespace vx::cleaning::browsers
