#pragma once
// The statements the Firefox cleaner runs on places.sqlite and favicons.sqlite, and the runs that
// bracket them with the connection's notices. Every statement follows the database's real links (a
// bookmark's place, a keyword's place, a place's origin, an annotation's attribute, an icon's
// page), so nothing a bookmark uses goes; a statement whose tables this version of Firefox does
// not have is left out.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "cleaning/browsers/browser_cleaner_host.h"
#include "cleaning/browsers/sql_connection.h"

namespace vx::cleaning::browsers {

// History: visits, places no bookmark or keyword uses, their annotations, icons of the old
// schema, typed input, origins no place uses, orphaned attributes and item annotations.
QList<TSqlStatement> FirefoxHistoryStatements();
// Download history: the "downloads/..." annotations and their attributes.
QList<TSqlStatement> FirefoxDownloadStatements();
// The icons database: the pages of icons but those of KeptPages (and the icons only those pages
// showed), the root icons ("/favicon.ico") of sites no kept page is on.
QList<TSqlStatement> FirefoxFaviconStatements(const QStringList& KeptPages);

// Edits places.sqlite (EditDatabase): the statements in one write transaction, each in its own
// guard (a failing one is an error row, the rest still run), then the compaction; connection
// failures are error rows and the database is then unchanged. KeptPages, when given, gets the
// addresses of the pages bookmarks and keywords keep, read inside the write transaction; it stays
// empty (std::nullopt) when the database could not be read. Simulate: on a copy in memory, the
// rows each table would lose named in the logbook.
void RunPlacesStatements(IBrowserCleanerHost& Host, const QString& Database,
                         const QList<TSqlStatement>& Statements,
                         std::optional<QStringList>* KeptPages = nullptr, bool Simulate = false);

// The history item's icons: with the kept pages known, the icons of every other page leave
// favicons.sqlite (RunPlacesStatements' way, with its notices); without them the file goes whole.
void CleanFirefoxFavicons(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                          const std::optional<QStringList>& KeptPages, bool Simulate = false);

}  // namespace vx::cleaning::browsers
