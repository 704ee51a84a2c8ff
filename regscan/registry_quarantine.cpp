#include "regscan/registry_quarantine.h"

#include <QDomNamedNodeMap>

#include "base/registry_root_names.h"
#include "regscan/repair_run.h"

namespace vx::regscan {

namespace reg = vx::platform::registry;
using vx::base::HKEY;

bool SplitRegistryPath(const QString& FullKey, HKEY& RootKey, QString& SubPath) {
    RootKey = 0;
    SubPath.clear();
    const int slash = FullKey.indexOf(QLatin1Char('\\'));
    if (slash < 0) return false;
    const HKEY root = vx::base::NameToRootKey(FullKey.left(slash).trimmed());
    // A root the store does not keep would put the entry somewhere it never was.
    if (root == vx::base::InvalidRootKey || root == reg::HKEY_DYN_DATA || root == reg::HKEY_PERFORMANCE_DATA)
        return false;
    SubPath = FullKey.mid(slash + 1);
    if (SubPath.endsWith(QLatin1Char('\\'))) SubPath.chop(1);
    if (SubPath.isEmpty()) return false;
    RootKey = root;
    return true;
}

namespace {
bool openForRestore(const QString& FullKey, bool Use64BitView, reg::Key& Key, QString& Reason) {
    HKEY root = 0;
    QString sub;
    if (!SplitRegistryPath(FullKey, root, sub)) {
        Reason = QStringLiteral("Unbekannter Schlüssel %1").arg(FullKey);
        return false;
    }
    const reg::Status status = reg::createKey(root, sub.toStdString(), reg::KEY_ALL_ACCESS | ViewFlag(Use64BitView), Key);
    if (status != reg::ERROR_SUCCESS) Reason = QString::fromStdString(reg::errorText(status)).trimmed();
    return status == reg::ERROR_SUCCESS;
}
}  // namespace

bool RestoreRegistryKey(const QString& FullKey, bool Use64BitView, QString& Reason) {
    reg::Key key;
    return openForRestore(FullKey, Use64BitView, key, Reason);
}

bool RestoreRegistryValue(const QString& FullKey, const QString& ValueName, const QString& Data, int DataLen,
                          uint32_t RegType, bool Use64BitView, QString& Reason) {
    QByteArray bytes;
    if (!DecodeValueData(Data, DataLen, bytes)) {
        Reason = QStringLiteral("Die gesicherten Daten von %1 sind kürzer als angegeben").arg(ValueName);
        return false;
    }
    reg::Key key;
    if (!openForRestore(FullKey, Use64BitView, key, Reason)) return false;
    const reg::Status status = reg::setValue(key, ValueName.toStdString(), RegType, bytes.constData(), size_t(bytes.size()));
    if (status != reg::ERROR_SUCCESS) Reason = QString::fromStdString(reg::errorText(status)).trimmed();
    return status == reg::ERROR_SUCCESS;
}

QVector<TQuarantineEntry> ListQuarantine(const TRegBackup& Backup) {
    QVector<TQuarantineEntry> out;
    for (const QDomElement& e : Backup.Elements())
        out.append({e, BackupAttribute(e, QStringLiteral("NAME")), BackupAttribute(e, QStringLiteral("REASON")),
                    BackupAttribute(e, QStringLiteral("TYPE")), BackupAttribute(e, QStringLiteral("TIME"))});
    return out;
}

bool RestoreQuarantineElement(TRegBackup& Backup, QDomElement& Element, QStringList& Errors,
                              const std::function<void(const QString&)>& Progress) {
    const bool view64 = BackupAttribute(Element, QStringLiteral("b64BIT")) == QLatin1String("1");
    bool all = true;
    for (QDomElement item = Element.firstChildElement(QStringLiteral("ITEM")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("ITEM"))) {
        const QString key = BackupAttribute(item, QStringLiteral("REGKEY"));
        if (Progress) Progress(key);
        QString reason;
        bool ok = false;
        if (item.attributes().count() > 2) {
            const QString name = BackupAttribute(item, QStringLiteral("NAME"));
            bool typeOk = false, lenOk = false;
            const uint32_t type = BackupAttribute(item, QStringLiteral("TYPE")).toUInt(&typeOk);
            const int len = BackupAttribute(item, QStringLiteral("VALUELEN")).toInt(&lenOk);
            // A value whose data was never read cannot come back; its entry stays.
            if (!item.hasAttribute(QStringLiteral("TYPE")) || !typeOk || !lenOk || len < 0)
                reason = QStringLiteral("Für den Wert \"%1\" sind keine Daten gesichert").arg(name);
            else
                ok = RestoreRegistryValue(key, name, item.attribute(QStringLiteral("VALUE")), len, type, view64, reason);
            if (!ok) Errors << QStringLiteral("%1 --- %2: %3").arg(key, name, reason);
        } else {
            ok = RestoreRegistryKey(key, view64, reason);
            if (!ok) Errors << QStringLiteral("%1: %2").arg(key, reason);
        }
        all = all && ok;
    }
    if (all) Backup.RemoveElement(Element);
    return all;
}

}  // namespace vx::regscan
