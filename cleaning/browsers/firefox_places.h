#pragma once
// The statements the Firefox cleaner runs on places.sqlite, and the run that brackets them with
// the connection's notices. Every statement follows the database's real links (a bookmark's
// place, a keyword's place, a place's origin, an annotation's attribute), so nothing a bookmark
// uses goes; a statement whose tables this version of Firefox does not have is left out.
#include <QList>
#include <QString>
#include <QStringList>

#include "cleaning/browsers/browser_cleaner_host.h"

namespace vx::cleaning::browsers {

struct TPlacesStatement {
    QString Sql;
    QStringList Tables;  // all must exist for the statement to run
};

// History: visits, places no bookmark or keyword uses, their annotations, icons of the old
// schema, typed input, origins no place uses, orphaned attributes and item annotations.
QList<TPlacesStatement> FirefoxHistoryStatements();
// Download history: the "downloads/..." annotations and their attributes.
QList<TPlacesStatement> FirefoxDownloadStatements();

// Connects to the database, runs the statements in one write transaction, each in its own guard
// (a failing one is an error row, the rest still run), checkpoints, compacts it ("vacuum"),
// disconnects and wipes its side files. Connection failures are error rows; the database is then
// unchanged.
void RunPlacesStatements(IBrowserCleanerHost& Host, const QString& Database,
                         const QList<TPlacesStatement>& Statements);

}  // namespace vx::cleaning::browsers
