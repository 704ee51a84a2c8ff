#pragma once
// The registry quarantine: the entries of the registry backup listed, given back to the store and
// taken out of the backup. An entry leaves the backup only when every one of its items came back.
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "base/registry.h"
#include "regscan/reg_backup.h"

namespace vx::regscan {

// The root (by its long or short name) and the path below it, without one trailing "\". False
// for a path without "\", an empty path, an unknown root and HKEY_DYN_DATA, which the store has
// not: such an entry cannot go back.
bool SplitRegistryPath(const QString& FullKey, vx::base::HKEY& RootKey, QString& SubPath);

// Creates the key (and, for a value, writes the first DataLen bytes of the decoded data with its
// type; DataLen 0 is the empty value). False with the reason.
bool RestoreRegistryKey(const QString& FullKey, bool Use64BitView, QString& Reason);
bool RestoreRegistryValue(const QString& FullKey, const QString& ValueName, const QString& Data, int DataLen,
                          uint32_t RegType, bool Use64BitView, QString& Reason);

// One row of the quarantine list.
struct TQuarantineEntry {
    QDomElement Element;
    QString Name, Reason, Type, Time;
};
QVector<TQuarantineEntry> ListQuarantine(const TRegBackup& Backup);

// Gives every ITEM of Element back. All came back: the element leaves the backup (true).
// Otherwise it stays and Errors says what failed. Progress gets each key on the way.
bool RestoreQuarantineElement(TRegBackup& Backup, QDomElement& Element, QStringList& Errors,
                              const std::function<void(const QString&)>& Progress = {});

}  // namespace vx::regscan
