#pragma once
// Which programs the system recorded as used: the value names of the User Assist keys (ROT13 of
// a path or of a folder identifier and a name) and, since nothing on Linux writes those keys, the
// applications the desktop's list of recently used files names. Widget-free; the plug-ins page
// shows and filters the result.
#include <QString>
#include <QStringList>

#include <functional>

#include "base/system_level.h"

namespace vx::cleaning {

// ROT13 on A-Z and a-z; every other character stays.
QString DecodeRot13(const QString& Text);

// The shown form of a decoded name: after the first ":" of an "UEME_" name (nothing without one),
// then after the first "}\"; empty means the entry is dropped.
QString UserAssistDisplayName(const QString& Decoded);

// The keys below HKEY_CURRENT_USER, in reading order; the last two only from osWin7 to osWin10.
QStringList UserAssistKeys(vx::base::TOsEnum Os);
// The raw value names of every key that exists, in reading order.
QStringList ReadUserAssistNames(vx::base::TOsEnum Os);

// Each application recorded in a recently-used.xbel file, once, as "Name (program)"; the program
// is the first word of its command. Empty when the file is missing or unreadable.
QStringList ReadRecentApplications(const QString& XbelFile);
// $XDG_DATA_HOME/recently-used.xbel
QString RecentlyUsedFile();

// Decodes Data in place from the last entry to the first. Step runs after each entry with the
// index reached and the percentage done (rising to 100); when it answers false the rest stays
// encoded. False when stopped so.
bool DecodeUserAssistData(QStringList& Data,
                          const std::function<bool(int Index, const QString& Entry, int Shown)>& Step);

// All entries (empty Filter) or those containing Filter, without regard to case.
QStringList FilterUserAssist(const QStringList& Data, const QString& Filter);

}  // namespace vx::cleaning
