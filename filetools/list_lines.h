#pragma once
// The lines of a plain list box (the scanner pages' ignore lists) as a string list and back.
#include <QListWidget>
#include <QStringList>

namespace vx::filetools {

inline QStringList ListLines(const QListWidget* List) {
    QStringList out;
    for (int i = 0; i < List->count(); ++i) out << List->item(i)->text();
    return out;
}

inline void SetListLines(QListWidget* List, const QStringList& Lines) {
    List->clear();
    List->addItems(Lines);
}

// Edits the list through a copy with one of the shared ignore-list rules; the list changes only
// when the rule took the entry.
template <typename Rule>
bool EditListLines(QListWidget* List, Rule rule) {
    QStringList lines = ListLines(List);
    if (!rule(lines)) return false;
    SetListLines(List, lines);
    return true;
}

}  // namespace vx::filetools
