#pragma once
// What the file line and the path line share: the fields of a line, the state of an entry read
// with no link followed, the shred of one entry and the cancel between files.
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include "platform/user_rights.h"

#include <cstdint>
#include <string>

namespace vx::cleaning {

class TMagicCleaner;

namespace file_actions {

// The fields after the kind, trimmed; an empty last field does not count.
QStringList LineFields(const QString& Line);
// A path text of a line: %NAME% from the environment, "\" as "/".
QString ExpandPathText(const QString& Text);
std::string Native(const QString& Path);

// The entry itself (a final link not followed), reached with no link followed on the way.
bool StatEntry(const QString& Path, struct stat& Out);
// The age test on a state already read (null: unreadable): the calendar day of the newest of its
// three times before the engine's reference day.
bool QualifiesByAgeOf(const TMagicCleaner& Engine, const struct stat* State);

// The user whose files the lines may take where others share a folder: the one the program
// works for (root's own run: root).
uid_t RunUser();

// Removes the entry (a link, a pipe, an empty folder), shreds a regular file: 0 when it is gone,
// else the library's result (-1 in use, 600 stopped). Through the write seam. The owner rule is
// asked again on the entry as it is now (InSharedFolder: a folder above it, up to the line's, is
// shared); an entry it keeps is not touched, and Kept says why (Take otherwise).
int32_t ShredEntry(TMagicCleaner& Engine, const QString& Path, bool InSharedFolder,
                   vx::platform::EntryVerdict& Kept);

// The row of an entry that stays by the owner rule, counted as left.
void ReportKept(TMagicCleaner& Engine, const QString& Path, vx::platform::EntryVerdict Why);

// Whether the user asked to stop: the engine's before-action question, asked between files.
bool CancelAsked(TMagicCleaner& Engine);
// Ends a line that was stopped.
void ReportStopped(TMagicCleaner& Engine);

}  // namespace file_actions
}  // namespace vx::cleaning
