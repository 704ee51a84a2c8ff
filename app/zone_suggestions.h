#pragma once
// The zones "Vorschlagen" offers: the temporary folder, the browsers' caches and the temporary
// files of a word processor, in a fixed order. Places without a counterpart here (the Safari and
// Explorer caches) offer nothing.
#include <QList>
#include <QString>

namespace vx::app {

struct TZoneSuggestion {
    QString Description;
    QString Folder;
    QString Mask = QStringLiteral("*");
    int ImageIndex = 0;
    bool NeedsFolder = true;  // offered only when the folder exists
};

// The candidates in their order; whether a folder exists is the caller's test.
QList<TZoneSuggestion> ZoneSuggestionCandidates();

}  // namespace vx::app
