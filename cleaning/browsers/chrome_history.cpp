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

struct TStatement {
    QString Sql;
    QString Table;  // skipped when the database has no such table: it holds nothing to remove
};

// The History statements, then those of the tables today's History file keeps the same visited
// addresses and searches in.
QList<TStatement> HistoryStatements(SqlConnection& Db) {
    QList<TStatement> list = {
        {QStringLiteral("Delete from visits where visits.url in (select id from urls)"), QStringLiteral("visits")},
        {QStringLiteral("Delete from urls"), QStringLiteral("urls")},
        {QStringLiteral("Delete from segments"), QStringLiteral("segments")},
        {QStringLiteral("Delete from keyword_search_terms"), QStringLiteral("keyword_search_terms")},
        {QStringLiteral("Delete from segment_usage"), QStringLiteral("segment_usage")},
    };
    for (const char* table : {"visit_source", "visited_links", "content_annotations", "context_annotations"})
        list.append({QStringLiteral("Delete from ") + QLatin1String(table), QLatin1String(table)});
    // The clusters of visits come in a family of tables that grows with the browser's versions.
    const QString clusters =
        Db.QueryValue(QStringLiteral("SELECT group_concat(name, char(10)) FROM sqlite_master "
                                     "WHERE type = 'table' AND name LIKE 'cluster%'"))
            .toString();
    for (const QString& table : clusters.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list.append({QStringLiteral("Delete from ") + QuotedName(table), table});
    return list;
}

// Connects, runs the statements in one write transaction (each failing one an error row; the
// rest still run unless StopAtFirstFailure), compacts and disconnects, after which the side
// files go to the wipe. A database that cannot be opened or written is the ConnectError row.
void RunStatements(IBrowserCleanerHost& Host, const QString& Database, const QString& ConnectError,
                   const std::function<QList<TStatement>(SqlConnection&)>& Statements,
                   bool StopAtFirstFailure) {
    SqlConnection db(Host);
    db.Database = Database;
    QString error;
    if (!db.Connect(error)) {
        Error(Host, ConnectError + QStringLiteral(": ") + error);
        return;
    }
    if (!db.Begin(error)) {
        Error(Host, ConnectError + QStringLiteral(": ") + error);
        // Nothing was written: the side files belong to whoever holds the database.
        db.Disconnect();
        return;
    }
    for (const TStatement& statement : Statements(db)) {
        if (!statement.Table.isEmpty() && !db.TableExists(statement.Table)) continue;
        if (db.Execute(statement.Sql, error)) continue;
        Error(Host, QStringLiteral("Fehler: ") + statement.Sql + QStringLiteral(": ") + error);
        if (StopAtFirstFailure) break;
    }
    bool written = db.Commit(error);
    if (!written) {
        Error(Host, ConnectError + QStringLiteral(": ") + error);
        db.Rollback();
    }
    if (written && !db.Checkpoint(error)) Error(Host, QStringLiteral("Fehler: ") + error);
    if (written) {
        bool cancelled = false;
        if (!db.Vacuum(error, cancelled))
            Error(Host, cancelled ? QStringLiteral("Fehler: vacuum abgebrochen")
                                  : QStringLiteral("Fehler: vacuum: ") + error);
    }
    db.Disconnect();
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
        if (!bSimulate && !history.isEmpty())
            RunStatements(Host, history,
                          QStringLiteral("Fehler: Keine Verbindung zu Chrome History Datenbank möglich (1)"),
                          HistoryStatements, false);
        const QString thumbnails = ResolveInside(d, QStringLiteral("Thumbnails"));
        if (!bSimulate && !thumbnails.isEmpty())
            RunStatements(
                Host, thumbnails,
                QStringLiteral("Fehler: Keine Verbindung zu Chrome Thumbnail Datenbank möglich (2)"),
                [](SqlConnection&) {
                    return QList<TStatement>{{QStringLiteral("delete from favicons"), QString()},
                                             {QStringLiteral("delete from thumbnails"), QString()}};
                },
                true);
    }
    Row(Host, ChromeText + QStringLiteral("Verlauf: ENDE"), ChromeImage);
}

bool CleanChromeDownloads(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("Downloadaufzeichnung: START"), ChromeDownloadImage);
    const QString d = Profile.ProfilePath;
    const QString history = IsRealFolder(d) ? ResolveInside(d, QStringLiteral("History")) : QString();
    if (!bSimulate && !history.isEmpty())
        RunStatements(
            Host, history,
            QStringLiteral("Fehler: Keine Verbindung zu Chrome Download Datenbank möglich (3)"),
            [](SqlConnection&) {
                return QList<TStatement>{
                    {QStringLiteral("Delete from downloads"), QStringLiteral("downloads")},
                    {QStringLiteral("Delete from downloads_slices"), QStringLiteral("downloads_slices")},
                    {QStringLiteral("Delete from downloads_url_chains"),
                     QStringLiteral("downloads_url_chains")}};
            },
            false);
    Row(Host, ChromeText + QStringLiteral("Download Meta: START"), ChromeImage);
    TChromeList list;
    list.Named(d, QStringLiteral("DownloadMetadata"));
    list.LogAndWipe(Host, bSimulate);
    Row(Host, ChromeText + QStringLiteral("Download Meta: ENDE"), ChromeImage);
    Row(Host, ChromeText + QStringLiteral("Downloadaufzeichnung: ENDE"), ChromeDownloadImage);
    return true;
}

}  // namespace vx::cleaning::browsers
