#include "cleaning/browsers/firefox_places.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "cleaning/browsers/browser_files.h"
#include "cleaning/browsers/firefox_cleaner.h"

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
TSqlStatement OrphanAttributes() {
    return {QStringLiteral("DELETE FROM moz_anno_attributes WHERE id NOT IN (SELECT "
                           "anno_attribute_id FROM moz_annos WHERE anno_attribute_id IS NOT NULL)"),
            {QStringLiteral("moz_anno_attributes"), QStringLiteral("moz_annos")}};
}

}  // namespace

QList<TSqlStatement> FirefoxHistoryStatements() {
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

QList<TSqlStatement> FirefoxDownloadStatements() {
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

QList<TSqlStatement> FirefoxFaviconStatements(const QStringList& KeptPages) {
    // A page's icons are stored for its address without the part after "#" too.
    QStringList pages;
    QStringList sites;
    for (const QString& page : KeptPages) {
        for (const QString& form : {page, page.section(QLatin1Char('#'), 0, 0)})
            if (!pages.contains(form)) pages << form;
        const QUrl url(page);
        if (url.isValid() && !url.host().isEmpty()) {
            const QString site = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                              QUrl::RemoveUserInfo)
                                     .toString(QUrl::FullyEncoded);
            if (!sites.contains(site)) sites << site;
        }
    }
    const QString keptPages = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
    const QString keptSites = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sites)).toJson(QJsonDocument::Compact));
    return {
        {QStringLiteral("DELETE FROM moz_pages_w_icons WHERE page_url NOT IN (SELECT value FROM json_each(?))"),
         {QStringLiteral("moz_pages_w_icons")},
         {keptPages}},
        {QStringLiteral("DELETE FROM moz_icons_to_pages WHERE page_id NOT IN (SELECT id FROM moz_pages_w_icons)"),
         {QStringLiteral("moz_icons_to_pages"), QStringLiteral("moz_pages_w_icons")},
         {}},
        // A site's own icon ("/favicon.ico") belongs to no page: it stays while a kept page is on
        // that site.
        {QStringLiteral("DELETE FROM moz_icons WHERE id NOT IN (SELECT icon_id FROM moz_icons_to_pages) AND "
                        "(root = 0 OR icon_url NOT IN (SELECT value || '/favicon.ico' FROM json_each(?)))"),
         {QStringLiteral("moz_icons"), QStringLiteral("moz_icons_to_pages")},
         {keptSites}},
    };
}

namespace {

// The edit of a Firefox database with the cleaner's notices and error rows around it.
void RunFirefoxEdit(IBrowserCleanerHost& Host, const QString& Database,
                    const std::function<QList<TSqlStatement>(SqlConnection&)>& Statements, bool Simulate) {
    Info(Host, QStringLiteral("Stelle Verbindung zu Firefox Datenbank her"));
    Info(Host, QStringLiteral("INFO: verbinde..."));
    TDatabaseEdit edit;
    edit.Simulate = Simulate;
    edit.Statements = Statements;
    edit.Connected = [&Host] { Info(Host, QStringLiteral("INFO: verbunden mit Datenbank")); };
    edit.Disconnecting = [&Host] { Info(Host, QStringLiteral("INFO: trenne Verbindung...")); };
    edit.Failed = [&Host](TEditStep Step, const QString&, const QString& Text) {
        switch (Step) {
            case TEditStep::Connect:
                Error(Host, QStringLiteral("Fehler: Keine Verbindung zu Firefox Datenbank möglich (1): ") + Text);
                break;
            case TEditStep::Begin:
            case TEditStep::Commit:
                Error(Host, QStringLiteral("Fehler: Keine Verbindung zu Firefox Datenbank möglich (2): ") + Text);
                break;
            case TEditStep::CompactCancelled:
                Error(Host, QStringLiteral("Fehler: Firefox Datenbank: vacuum abgebrochen"));
                break;
            default:
                Error(Host, QStringLiteral("Fehler: Firefox Datenbank: ") + Text);
        }
    };
    EditDatabase(Host, Database, edit);
    Info(Host, QStringLiteral("INFO: Verbindung getrennt"));
}

// The addresses of the pages bookmarks and keywords keep.
QStringList KeptPagesOf(SqlConnection& Db) {
    if (!Db.TableExists(QStringLiteral("moz_places")) || !Db.TableExists(QStringLiteral("moz_bookmarks")))
        return {};
    QString sql = QStringLiteral("SELECT json_group_array(url) FROM moz_places WHERE url IS NOT NULL AND (id IN (") +
                  BookmarkedPlaces + QStringLiteral(")");
    if (Db.TableExists(QStringLiteral("moz_keywords"))) sql += QStringLiteral(" OR id IN (") + KeywordPlaces + QStringLiteral(")");
    sql += QStringLiteral(")");
    QStringList out;
    for (const QJsonValue& url : QJsonDocument::fromJson(Db.QueryValue(sql).toString().toUtf8()).array())
        out << url.toString();
    return out;
}

}  // namespace

void RunPlacesStatements(IBrowserCleanerHost& Host, const QString& Database,
                         const QList<TSqlStatement>& Statements, std::optional<QStringList>* KeptPages,
                         bool Simulate) {
    if (KeptPages) KeptPages->reset();
    RunFirefoxEdit(Host, Database, [&](SqlConnection& Db) {
        if (KeptPages) *KeptPages = KeptPagesOf(Db);
        QList<TSqlStatement> out = Statements;
        // Attributes that item annotations still use stay where that table exists.
        if (Db.TableExists(QStringLiteral("moz_items_annos")))
            for (TSqlStatement& statement : out)
                if (statement.Sql.startsWith(QLatin1String("DELETE FROM moz_anno_attributes")))
                    statement.Sql += QStringLiteral(" AND id NOT IN (SELECT anno_attribute_id FROM moz_items_annos "
                                                    "WHERE anno_attribute_id IS NOT NULL)");
        return out;
    }, Simulate);
}

void CleanFirefoxFavicons(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                          const std::optional<QStringList>& KeptPages, bool Simulate) {
    if (!KeptPages) {
        TWipeList list;
        list.AddDatabase(ProfileFolder, QStringLiteral("favicons.sqlite"));
        WipeList(Host, list, Simulate);
        return;
    }
    const QString favicons = ResolveNoCase(ProfileFolder, QStringLiteral("favicons.sqlite"));
    if (favicons.isEmpty()) return;
    RunFirefoxEdit(
        Host, favicons, [&](SqlConnection&) { return FirefoxFaviconStatements(*KeptPages); }, Simulate);
}

}  // namespace vx::cleaning::browsers
