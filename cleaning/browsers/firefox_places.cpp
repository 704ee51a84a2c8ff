#include "cleaning/browsers/firefox_places.h"

#include "cleaning/browsers/firefox_cleaner.h"
#include "cleaning/browsers/sql_connection.h"

namespace vx::cleaning::browsers {

namespace {

const QString BookmarkedPlaces = QStringLiteral("SELECT fk FROM moz_bookmarks WHERE fk IS NOT NULL");
const QString KeywordPlaces = QStringLiteral("SELECT place_id FROM moz_keywords WHERE place_id IS NOT NULL");

void Info(IBrowserCleanerHost& Host, const QString& Text) {
    Host.AddLogRow(Text, FirefoxInfoImage, LogKindPlain);
}

void Error(IBrowserCleanerHost& Host, const QString& Text) {
    Host.AddLogRow(Text, FirefoxInfoImage, LogKindError);
}

// Attributes no annotation of a page or an item refers to.
TPlacesStatement OrphanAttributes() {
    return {QStringLiteral("DELETE FROM moz_anno_attributes WHERE id NOT IN (SELECT "
                           "anno_attribute_id FROM moz_annos WHERE anno_attribute_id IS NOT NULL)"),
            {QStringLiteral("moz_anno_attributes"), QStringLiteral("moz_annos")}};
}

}  // namespace

QList<TPlacesStatement> FirefoxHistoryStatements() {
    const QString keptPlace = QStringLiteral(" NOT IN (") + BookmarkedPlaces + QStringLiteral(")");
    const QStringList placesAndBookmarks{QStringLiteral("moz_places"), QStringLiteral("moz_bookmarks"),
                                         QStringLiteral("moz_keywords")};
    return {
        // Annotations of visited pages, unless a bookmark or keyword uses the page.
        {QStringLiteral("DELETE FROM moz_annos WHERE place_id IN (SELECT place_id FROM "
                        "moz_historyvisits) AND place_id NOT IN (") +
             BookmarkedPlaces + QStringLiteral(") AND place_id NOT IN (") + KeywordPlaces +
             QStringLiteral(")"),
         {QStringLiteral("moz_annos"), QStringLiteral("moz_historyvisits"),
          QStringLiteral("moz_bookmarks"), QStringLiteral("moz_keywords")}},
        // Icons of visited pages in the old schema, unless a kept page shows them.
        {QStringLiteral("DELETE FROM moz_favicons WHERE id IN (SELECT favicon_id FROM moz_places "
                        "WHERE favicon_id IS NOT NULL AND id IN (SELECT place_id FROM "
                        "moz_historyvisits)) AND id NOT IN (SELECT favicon_id FROM moz_places "
                        "WHERE favicon_id IS NOT NULL AND (id IN (") +
             BookmarkedPlaces + QStringLiteral(") OR id IN (") + KeywordPlaces + QStringLiteral(")))"),
         {QStringLiteral("moz_favicons"), QStringLiteral("moz_places"),
          QStringLiteral("moz_historyvisits"), QStringLiteral("moz_bookmarks"),
          QStringLiteral("moz_keywords")}},
        // Every page no bookmark or keyword keeps: visited ones and those history left behind.
        {QStringLiteral("DELETE FROM moz_places WHERE id") + keptPlace +
             QStringLiteral(" AND id NOT IN (") + KeywordPlaces + QStringLiteral(")"),
         placesAndBookmarks},
        {QStringLiteral("DELETE FROM moz_historyvisits"), {QStringLiteral("moz_historyvisits")}},
        {QStringLiteral("DELETE FROM moz_historyvisits_extra"),
         {QStringLiteral("moz_historyvisits_extra")}},
        {QStringLiteral("DELETE FROM moz_inputhistory"), {QStringLiteral("moz_inputhistory")}},
        {QStringLiteral("DELETE FROM moz_places_metadata"), {QStringLiteral("moz_places_metadata")}},
        {QStringLiteral("DELETE FROM moz_places_metadata_search_queries"),
         {QStringLiteral("moz_places_metadata_search_queries")}},
        {QStringLiteral("DELETE FROM moz_places_extra WHERE place_id NOT IN (SELECT id FROM "
                        "moz_places)"),
         {QStringLiteral("moz_places_extra"), QStringLiteral("moz_places")}},
        {QStringLiteral("DELETE FROM moz_annos WHERE place_id NOT IN (SELECT id FROM moz_places)"),
         {QStringLiteral("moz_annos"), QStringLiteral("moz_places")}},
        OrphanAttributes(),
        {QStringLiteral("DELETE FROM moz_items_annos WHERE item_id NOT IN (SELECT id FROM "
                        "moz_bookmarks)"),
         {QStringLiteral("moz_items_annos"), QStringLiteral("moz_bookmarks")}},
        {QStringLiteral("DELETE FROM moz_keywords WHERE place_id IS NOT NULL AND place_id NOT IN "
                        "(SELECT id FROM moz_places)"),
         {QStringLiteral("moz_keywords"), QStringLiteral("moz_places")}},
        // Origins only pages hold: keep the origins of every page left.
        {QStringLiteral("DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places "
                        "WHERE origin_id IS NOT NULL)"),
         {QStringLiteral("moz_origins"), QStringLiteral("moz_places")}},
    };
}

QList<TPlacesStatement> FirefoxDownloadStatements() {
    return {
        {QStringLiteral("DELETE FROM moz_annos WHERE anno_attribute_id IN (SELECT id FROM "
                        "moz_anno_attributes WHERE name LIKE 'downloads/%')"),
         {QStringLiteral("moz_annos"), QStringLiteral("moz_anno_attributes")}},
        {QStringLiteral("DELETE FROM moz_anno_attributes WHERE name LIKE 'downloads/%' AND id NOT "
                        "IN (SELECT anno_attribute_id FROM moz_annos WHERE anno_attribute_id IS "
                        "NOT NULL)"),
         {QStringLiteral("moz_anno_attributes"), QStringLiteral("moz_annos")}},
    };
}

void RunPlacesStatements(IBrowserCleanerHost& Host, const QString& Database,
                         const QList<TPlacesStatement>& Statements) {
    Info(Host, QStringLiteral("Stelle Verbindung zu Firefox Datenbank her"));
    SqlConnection connection(Host);
    connection.Database = Database;
    Info(Host, QStringLiteral("INFO: verbinde..."));
    QString error;
    if (!connection.Connect(error)) {
        Error(Host, QStringLiteral("Fehler: Keine Verbindung zu Firefox Datenbank möglich (1): ") + error);
        Info(Host, QStringLiteral("INFO: trenne Verbindung..."));
        Info(Host, QStringLiteral("INFO: Verbindung getrennt"));
        return;
    }
    Info(Host, QStringLiteral("INFO: verbunden mit Datenbank"));
    if (!connection.Begin(error)) {
        Error(Host, QStringLiteral("Fehler: Keine Verbindung zu Firefox Datenbank möglich (2): ") + error);
        Info(Host, QStringLiteral("INFO: trenne Verbindung..."));
        // Nothing was written: the side files belong to whoever holds the database.
        connection.Disconnect();
        Info(Host, QStringLiteral("INFO: Verbindung getrennt"));
        return;
    }
    for (const TPlacesStatement& statement : Statements) {
        bool present = true;
        for (const QString& table : statement.Tables) present = present && connection.TableExists(table);
        if (!present) continue;
        // Attributes that item annotations still use stay where that table exists.
        QString sql = statement.Sql;
        if (sql.startsWith(QLatin1String("DELETE FROM moz_anno_attributes")) &&
            connection.TableExists(QStringLiteral("moz_items_annos")))
            sql += QStringLiteral(" AND id NOT IN (SELECT anno_attribute_id FROM moz_items_annos "
                                  "WHERE anno_attribute_id IS NOT NULL)");
        if (!connection.Execute(sql, error))
            Error(Host, QStringLiteral("Fehler: Firefox Datenbank: ") + error);
    }
    bool written = true;
    if (!connection.Commit(error)) {
        written = false;
        Error(Host, QStringLiteral("Fehler: Keine Verbindung zu Firefox Datenbank möglich (2): ") + error);
        connection.Rollback();
    }
    if (written && !connection.Checkpoint(error))
        Error(Host, QStringLiteral("Fehler: Firefox Datenbank: ") + error);
    if (written) {
        bool cancelled = false;
        if (!connection.Vacuum(error, cancelled))
            Error(Host, cancelled ? QStringLiteral("Fehler: Firefox Datenbank: vacuum abgebrochen")
                                  : QStringLiteral("Fehler: Firefox Datenbank: ") + error);
    }
    Info(Host, QStringLiteral("INFO: trenne Verbindung..."));
    connection.Disconnect();
    Info(Host, QStringLiteral("INFO: Verbindung getrennt"));
}

}  // namespace vx::cleaning::browsers
