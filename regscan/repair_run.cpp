#include "regscan/repair_run.h"
#include "regscan/linux_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/mimeapps_list.h"
#include "base/registry_root_names.h"
#include "platform/file_save.h"
#include "platform/ipc.h"
#include "platform/trash.h"
#include "platform/files.h"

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
    default: return QString::fromStdString(vx::platform::errorText(out.sysError));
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

namespace {

// The span of an element with its indentation and line break, when it stands on lines of its own.
void widenToLines(const std::string& Text, size_t& Begin, size_t& End) {
    size_t b = Begin;
    while (b > 0 && (Text[b - 1] == ' ' || Text[b - 1] == '\t')) --b;
    size_t e = End;
    while (e < Text.size() && (Text[e] == ' ' || Text[e] == '\t' || Text[e] == '\r')) ++e;
    if ((b == 0 || Text[b - 1] == '\n') && (e == Text.size() || Text[e] == '\n')) {
        Begin = b;
        End = e < Text.size() ? e + 1 : e;
    }
}

std::string xmlUnescape(std::string Text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (size_t at = Text.find(entity); at != std::string::npos; at = Text.find(entity, at + 1))
            Text.replace(at, std::strlen(entity), plain);
    return Text;
}

// The value of an attribute in an element's start tag; false when it has none.
bool attributeOf(const std::string& Tag, const std::string& Name, std::string& Value) {
    for (size_t at = Tag.find(Name); at != std::string::npos; at = Tag.find(Name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(Tag[at - 1]))) continue;
        size_t p = at + Name.size();
        while (p < Tag.size() && std::isspace(static_cast<unsigned char>(Tag[p]))) ++p;
        if (p >= Tag.size() || Tag[p] != '=') continue;
        ++p;
        while (p < Tag.size() && std::isspace(static_cast<unsigned char>(Tag[p]))) ++p;
        if (p >= Tag.size() || (Tag[p] != '"' && Tag[p] != '\'')) continue;
        const size_t close = Tag.find(Tag[p], p + 1);
        if (close == std::string::npos) return false;
        Value = xmlUnescape(Tag.substr(p + 1, close - p - 1));
        return true;
    }
    return false;
}

// Every bookmark whose href is Key taken out, each with its own lines; every other byte stays.
bool removeBookmarks(std::string& Text, const std::string& Key) {
    bool removed = false;
    size_t at = 0;
    while ((at = Text.find("<bookmark", at)) != std::string::npos) {
        const size_t tagEnd = Text.find('>', at);
        if (tagEnd == std::string::npos) break;
        const char next = Text[at + 9];
        if (!std::isspace(static_cast<unsigned char>(next)) && next != '>' && next != '/') {
            at += 9;
            continue;
        }
        const std::string tag = Text.substr(at, tagEnd - at);
        size_t end = tagEnd + 1;
        if (tag.empty() || tag.back() != '/') {
            const size_t close = Text.find("</bookmark>", tagEnd);
            if (close == std::string::npos) break;
            end = close + 11;
        }
        std::string href;
        if (attributeOf(tag, "href", href) && href == Key) {
            size_t b = at, e = end;
            widenToLines(Text, b, e);
            Text.erase(b, e - b);
            removed = true;
            at = b;
            continue;
        }
        at = end;
    }
    return removed;
}

// The first <dir> of a fontconfig file whose text is Key, with its own line.
bool removeFontDir(std::string& Text, const std::string& Key) {
    for (size_t at = Text.find("<dir"); at != std::string::npos; at = Text.find("<dir", at + 4)) {
        const char next = at + 4 < Text.size() ? Text[at + 4] : '\0';
        if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;
        const size_t open = Text.find('>', at);
        if (open == std::string::npos) return false;
        const size_t close = Text.find("</dir", open);
        if (close == std::string::npos) return false;
        const size_t end = Text.find('>', close);
        if (end == std::string::npos) return false;
        if (Text.compare(open + 1, close - open - 1, Key) != 0) continue;
        size_t b = at, e = end + 1;
        widenToLines(Text, b, e);
        Text.erase(b, e - b);
        return true;
    }
    return false;
}

// The first line of a library list that names Key.
bool removeListLine(std::string& Text, const std::string& Key) {
    size_t begin = 0;
    while (begin < Text.size()) {
        size_t end = Text.find('\n', begin);
        end = end == std::string::npos ? Text.size() : end + 1;
        const size_t length = end - begin - (end > begin && Text[end - 1] == '\n' ? 1 : 0);
        if (vx::base::TrimmedLine(Text.substr(begin, length)) == Key) {
            Text.erase(begin, end - begin);
            return true;
        }
        begin = end;
    }
    return false;
}

// The entry Key of Section in a key file (mimeapps.list); the file's other lines stay as they are.
bool removeKeyFileEntry(std::string& Text, const std::string& Section, const std::string& Key) {
    const std::vector<std::string> lines = vx::base::SplitLines(Text);
    std::string edited, section;
    bool removed = false;
    for (const std::string& line : lines) {
        const std::string t = vx::base::TrimmedLine(line);
        if (vx::base::IsSectionLine(line)) {
            const size_t close = t.find(']');
            section = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else if (!removed && !t.empty() && t.front() != '#' && section == Section && vx::base::LineKey(line) == Key) {
            removed = true;
            continue;
        }
        edited += line;
        edited += '\n';
    }
    if (!Text.empty() && Text.back() != '\n' && !edited.empty()) edited.pop_back();
    Text = edited;
    return removed;
}

}  // namespace

bool TFileEntryEditor::Remove(const QString& Path, const QString& Section, const QString& Key, QString& Reason) {
    const std::string path = u8(Path);
    std::string content;
    if (const int err = vx::base::ReadTextFileNoFollow(path, content); err != 0) {
        Reason = QString::fromStdString(vx::platform::errorText(err));
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        Reason = QString::fromStdString(vx::platform::errorText(errno));
        return false;
    }
    // The edited file takes the old one's owner: the user's own list, or the machine's (root's).
    if (st.st_uid != ::geteuid() && st.st_uid != vx::platform::invokingUserId()) {
        Reason = QStringLiteral("die Datei gehört einem anderen Benutzer");
        return false;
    }
    std::string edited = content;
    bool removed = false;
    if (Path.endsWith(QLatin1String(".xbel"), Qt::CaseInsensitive))
        removed = removeBookmarks(edited, u8(Key));
    else if (Section == QLatin1String(kSectionFontconfig))
        removed = removeFontDir(edited, u8(Key));
    else if (Section == QLatin1String(kSectionLdConf))
        removed = removeListLine(edited, u8(Key));
    else
        removed = removeKeyFileEntry(edited, u8(Section), u8(Key));
    if (!removed) {
        Reason = QStringLiteral("Eintrag nicht vorhanden");
        return false;
    }
    // The file as it was goes to the Trash once a run; later entries of it edit the new one.
    const bool first = trashed_.insert(Path).second;
    if (first) {
        const vx::platform::TrashOutcome trashed = vx::platform::moveToTrash(path);
        if (!trashed.ok()) {
            trashed_.erase(Path);
            Reason = QStringLiteral("nicht in den Papierkorb verschoben: ") + trashError(trashed);
            return false;
        }
    }
    vx::platform::SaveOptions options;
    options.newFileMode = st.st_mode & 07777;
    options.newFileToInvokingUser = st.st_uid != ::geteuid();
    if (const int err = vx::platform::saveFile(path, edited.data(), edited.size(), options); err != 0) {
        Reason = (first ? QStringLiteral("geänderte Datei nicht geschrieben (die alte liegt im Papierkorb): ")
                        : QStringLiteral("geänderte Datei nicht geschrieben: ")) +
                 QString::fromStdString(vx::platform::errorText(err));
        return false;
    }
    return true;
}

bool RemoveFileEntry(const QString& Path, const QString& Section, const QString& Key, QString& Reason) {
    TFileEntryEditor editor;
    return editor.Remove(Path, Section, Key, Reason);
}

}  // namespace vx::regscan
