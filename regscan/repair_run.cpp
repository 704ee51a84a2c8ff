#include "regscan/repair_run.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/mimeapps_list.h"
#include "base/registry_root_names.h"
#include "platform/file_save.h"
#include "platform/trash.h"

namespace vx::regscan {

namespace reg = vx::platform::registry;
using vx::base::HKEY;

namespace {

std::string u8(const QString& s) { return s.toStdString(); }
QString q(const std::string& s) { return QString::fromStdString(s); }

QString joinKey(const QString& Path, const QString& Name) {
    return Path.endsWith(QLatin1Char('\\')) ? Path + Name : Path + QLatin1Char('\\') + Name;
}

QString regError(reg::Status code) { return q(reg::errorText(code)).trimmed(); }

void backupValue(TRegBackup& Backup, QDomElement& Element, const reg::Key& Key, const QString& RegKey,
                 const QString& Name, bool Use64BitView) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    const bool read = reg::queryValue(Key, u8(Name), &type, &data) == reg::ERROR_SUCCESS;
    Backup.AddValueItem(Element, RegKey, Name, Use64BitView, read, type,
                        QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
}

// The name a backed-up key is given back under. HKEY_CLASSES_ROOT merges the user's and the
// machine's classes and writes a key that is in neither into the user's: a class key or value the
// machine alone held would come back for this user only. So it is named in the hive that held it.
QString storedKeyName(HKEY Root, const QString& Path, const QString* ValueName, bool Use64BitView) {
    if (Root != reg::HKEY_CLASSES_ROOT) return RegRootKeyName(Root) + Path;
    const QString classes =
        QStringLiteral("Software\\Classes") + (Path.startsWith(QLatin1Char('\\')) ? Path : joinKey(QString(), Path));
    // The user's copy first: where both hold it, the merged view showed the user's.
    for (HKEY hive : {reg::HKEY_CURRENT_USER, reg::HKEY_LOCAL_MACHINE}) {
        reg::Key key;
        if (reg::openKey(hive, u8(classes), reg::KEY_READ | ViewFlag(Use64BitView), key) != reg::ERROR_SUCCESS)
            continue;
        if (!ValueName || reg::valueExists(key, u8(*ValueName)))
            return RegRootKeyName(hive) + QLatin1Char('\\') + classes;
    }
    return RegRootKeyName(Root) + Path;
}

void backupTree(TRegBackup& Backup, QDomElement& Element, HKEY Root, const QString& Path, bool Use64BitView) {
    reg::Key key;
    if (reg::openKey(Root, u8(Path), reg::KEY_READ | ViewFlag(Use64BitView), key) != reg::ERROR_SUCCESS) return;
    std::vector<std::string> values, subKeys;
    reg::valueNames(key, values);
    reg::subKeyNames(key, subKeys);
    Backup.AddKeyItem(Element, storedKeyName(Root, Path, nullptr, Use64BitView), Use64BitView);
    for (const std::string& name : values) {
        const QString value = q(name);
        backupValue(Backup, Element, key, storedKeyName(Root, Path, &value, Use64BitView), value, Use64BitView);
    }
    key.close();
    for (const std::string& name : subKeys) backupTree(Backup, Element, Root, joinKey(Path, q(name)), Use64BitView);
}

QString trashError(const vx::platform::TrashOutcome& out) {
    switch (out.error) {
    case vx::platform::TrashError::NotFound: return QStringLiteral("nicht vorhanden");
    case vx::platform::TrashError::NoTrashOnVolume: return QStringLiteral("kein Papierkorb auf dem Laufwerk");
    case vx::platform::TrashError::Refused: return QStringLiteral("abgelehnt");
    default: return QString::fromLocal8Bit(strerror(out.sysError));
    }
}

}  // namespace

QString RegRootKeyName(HKEY RootKey) { return vx::base::RootKeyToName(RootKey); }

uint32_t ViewFlag(bool Use64BitView) { return Use64BitView ? reg::KEY_WOW64_64KEY : reg::KEY_WOW64_32KEY; }

void BackupRegistryKey(TRegBackup& Backup, QDomElement& Element, HKEY RootKey, const QString& KeyPath,
                       const QString& ValueName, bool Use64BitView) {
    if (ValueName.isEmpty()) {
        backupTree(Backup, Element, RootKey, KeyPath, Use64BitView);
        return;
    }
    reg::Key key;
    if (reg::openKey(RootKey, u8(KeyPath), reg::KEY_READ | ViewFlag(Use64BitView), key) != reg::ERROR_SUCCESS)
        return;
    backupValue(Backup, Element, key, storedKeyName(RootKey, KeyPath, &ValueName, Use64BitView), ValueName,
                Use64BitView);
}

bool DeleteRegistryKey(HKEY RootKey, const QString& KeyPath, const QString& SubKey, bool Use64BitView,
                       QString* Reason) {
    // The tree goes with its key in one transaction: all of it or nothing.
    const QString path = SubKey.isEmpty() ? KeyPath : joinKey(KeyPath, SubKey);
    reg::Key root;
    reg::Status status = reg::openKey(RootKey, "", reg::KEY_ALL_ACCESS | ViewFlag(Use64BitView), root);
    if (status == reg::ERROR_SUCCESS) status = reg::deleteTree(root, u8(path));
    if (status != reg::ERROR_SUCCESS && Reason) *Reason = regError(status);
    return status == reg::ERROR_SUCCESS;
}

bool DeleteRegistryValue(HKEY RootKey, const QString& KeyPath, const QString& ValueName, bool Use64BitView,
                         QString* Reason) {
    reg::Key key;
    reg::Status status = reg::openKey(RootKey, u8(KeyPath), reg::KEY_ALL_ACCESS | ViewFlag(Use64BitView), key);
    if (status == reg::ERROR_SUCCESS) status = reg::deleteValue(key, u8(ValueName));
    if (status != reg::ERROR_SUCCESS && Reason) *Reason = regError(status);
    return status == reg::ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------

TPackageFiles::TPackageFiles(QString InfoFolder) : folder_(std::move(InfoFolder)) {}

bool TPackageFiles::Contains(const QString& Path) {
    if (!read_) {
        read_ = true;
        const QStringList lists = QDir(folder_).entryList({QStringLiteral("*.list")}, QDir::Files);
        for (const QString& name : lists) {
            QFile file(folder_ + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            while (!file.atEnd()) {
                QByteArray line = file.readLine();
                while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
                if (!line.isEmpty()) files_.insert(line.toStdString());
            }
        }
    }
    const auto known = [&](const QString& p) {
        if (p.isEmpty()) return false;
        if (files_.count(u8(p))) return true;
        // A merged /usr: the package may name the file by its old place.
        for (const char* moved : {"/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib64/"})
            if (p.startsWith(QLatin1String(moved)) && files_.count(u8(p.mid(4)))) return true;
        return false;
    };
    return known(Path) || known(QFileInfo(Path).canonicalFilePath());
}

bool RemoveFileEntry(const QString& Path, const QString& Section, const QString& Key, QString& Reason) {
    const std::string path = u8(Path);
    std::string content;
    if (const int err = vx::base::ReadTextFileNoFollow(path, content); err != 0) {
        Reason = QString::fromLocal8Bit(strerror(err));
        return false;
    }
    std::string edited;
    bool removed = false;
    if (Path.endsWith(QLatin1String(".xbel"), Qt::CaseInsensitive)) {
        QDomDocument doc;
        if (!doc.setContent(QByteArray::fromStdString(content))) {
            Reason = QStringLiteral("kein XBEL-Dokument");
            return false;
        }
        QDomElement mark = doc.documentElement().firstChildElement(QStringLiteral("bookmark"));
        while (!mark.isNull()) {
            QDomElement next = mark.nextSiblingElement(QStringLiteral("bookmark"));
            if (mark.attribute(QStringLiteral("href")) == Key) {
                doc.documentElement().removeChild(mark);
                removed = true;
            }
            mark = next;
        }
        edited = doc.toByteArray(2).toStdString();
    } else {
        const std::vector<std::string> lines = vx::base::SplitLines(content);
        std::string section;
        for (const std::string& line : lines) {
            const std::string t = vx::base::TrimmedLine(line);
            if (vx::base::IsSectionLine(line)) {
                const size_t close = t.find(']');
                section = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            } else if (!removed && !t.empty() && t.front() != '#' && section == u8(Section) &&
                       vx::base::LineKey(line) == u8(Key)) {
                removed = true;
                continue;
            }
            edited += line;
            edited += '\n';
        }
        if (!content.empty() && content.back() != '\n' && !edited.empty()) edited.pop_back();
    }
    if (!removed) {
        Reason = QStringLiteral("Eintrag nicht vorhanden");
        return false;
    }
    struct stat st {};
    const mode_t mode = ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    const vx::platform::TrashOutcome trashed = vx::platform::moveToTrash(path);
    if (!trashed.ok()) {
        Reason = QStringLiteral("nicht in den Papierkorb verschoben: ") + trashError(trashed);
        return false;
    }
    vx::platform::SaveOptions options;
    options.newFileMode = mode;
    options.newFileToInvokingUser = true;
    if (const int err = vx::platform::saveFile(path, edited.data(), edited.size(), options); err != 0) {
        Reason = QStringLiteral("geänderte Datei nicht geschrieben (die alte liegt im Papierkorb): ") +
                 QString::fromLocal8Bit(strerror(err));
        return false;
    }
    return true;
}

}  // namespace vx::regscan
