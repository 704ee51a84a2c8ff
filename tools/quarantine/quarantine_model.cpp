#include "tools/quarantine/quarantine_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include "base/directories.h"
#include "base/file_deletion.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/quarantine_store.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"

namespace vx::tools {

using vx::platform::UniqueFd;

namespace {

const QString kDuplicateFinder = QStringLiteral("DuplicateFinder");

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// An index another program could have written: only a clean absolute path is a place to write to.
bool isCleanAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && path.size() > 1 && !path.endsWith(QLatin1Char('/')) &&
           !path.contains(QChar(0)) && QDir::cleanPath(path) == path;
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QStringLiteral(".") &&
           name != QStringLiteral("..") && !name.contains(QChar(0));
}

bool readIndex(const QString& file, QDomDocument& document) {
    UniqueFd fd(vx::platform::openNoFollow(native(file), O_RDONLY | O_NONBLOCK));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    QFile in;
    if (!in.open(fd.get(), QIODevice::ReadOnly)) return false;
    document = QDomDocument();
    return bool(document.setContent(in.readAll())) && !document.documentElement().isNull();
}

// Copies everything of `from` into `to`, synced; errno on failure.
int copyAll(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
    }
    return ::fsync(to) == 0 ? 0 : errno;
}

enum class Outcome { Restored, Kept, Failed };

}  // namespace

bool LoadSettings(const QString& ProgramFile, TQuarantineSettings& Settings) {
    const QString exeFolder = vx::base::GetExeFolder(ProgramFile);
    Settings.FbIsMobile = !exeFolder.isEmpty() && QFileInfo(exeFolder + QStringLiteral("Rirozere.ini")).isFile();
    Settings.FUserDataPath = Settings.FbIsMobile
                                 ? exeFolder
                                 : vx::base::GetAppDataSubFolder(ProgramFile, QStringLiteral("VXQuillmark"));
    Settings.FQuarantinePath = Settings.FUserDataPath + QStringLiteral("DFQuarantine/");
    const QString ini = Settings.FUserDataPath + QStringLiteral("Rirozere.ini");
    if (!QFileInfo(ini).isFile()) return false;
    vx::base::TProfileIniFile file(ini);
    if (file.ValueExists(kDuplicateFinder, QStringLiteral("QuarantinePath")))
        Settings.FQuarantinePath =
            withSlash(file.ReadString(kDuplicateFinder, QStringLiteral("QuarantinePath"), {}));
    if (file.ValueExists(kDuplicateFinder, QStringLiteral("SecureDelete")))
        Settings.FbSecureDeleteQuarantine = file.ReadBool(kDuplicateFinder, QStringLiteral("SecureDelete"), true);
    if (file.ValueExists(kDuplicateFinder, QStringLiteral("CleanQuarantine")))
        Settings.FCleanQuarantineOlderThan = file.ReadInteger(kDuplicateFinder, QStringLiteral("CleanQuarantine"), 0);
    if (file.ValueExists(QStringLiteral("Quarantine"), QStringLiteral("Splitter")))
        Settings.Splitter = file.ReadInteger(QStringLiteral("Quarantine"), QStringLiteral("Splitter"), 150);
    return true;
}

void SaveLayout(const TQuarantineSettings& Settings, int ItemListWidth) {
    const QString ini = Settings.FUserDataPath + QStringLiteral("Rirozere.ini");
    if (Settings.FUserDataPath.isEmpty() || !QFileInfo(ini).isFile()) return;
    try {
        vx::base::TProfileIniFile file(ini);
        file.WriteInteger(QStringLiteral("Quarantine"), QStringLiteral("Splitter"), ItemListWidth);
    } catch (const vx::base::EIniFileException&) {
        // The layout is a convenience; a settings file that cannot be written keeps the old one.
    }
}

QString TQuarantineModel::ShownName(const QString& Session) {
    QString shown = Session;
    return shown.replace(QLatin1Char('_'), QLatin1Char(':'));
}

void TQuarantineModel::RefreshSessions() {
    if (refreshing_) return;
    refreshing_ = true;
    ListSessions(Settings.FQuarantinePath);
    refreshing_ = false;
}

void TQuarantineModel::ListSessions(const QString& Root) {
    const QString keep = selected_ >= 0 && selected_ < sessions_.size() ? sessions_.at(selected_) : QString();
    sessions_.clear();
    selected_ = -1;
    root_ = withSlash(Root);
    UniqueFd fd(vx::platform::openNoFollow(native(root_), O_RDONLY | O_DIRECTORY));
    if (fd.ok()) {
        if (DIR* dir = ::fdopendir(::dup(fd.get()))) {
            while (dirent* entry = ::readdir(dir)) {
                if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
                struct stat st {};
                // A link is no session, wherever it points.
                if (::fstatat(fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    sessions_.append(QFile::decodeName(entry->d_name));
            }
            ::closedir(dir);
        }
    }
    // The session shown stays shown after a refresh; otherwise the first one.
    if (!sessions_.isEmpty()) selected_ = std::max(0, int(sessions_.indexOf(keep)));
    ListSessionItems();
}

void TQuarantineModel::SelectSession(int Row) {
    selected_ = Row >= 0 && Row < sessions_.size() ? Row : -1;
    ListSessionItems();
}

void TQuarantineModel::ListSessionItems() {
    items_.clear();
    index_ = QDomDocument();
    indexLoaded_ = false;
    session_.clear();
    xmlName_.clear();
    if (selected_ >= 0) {
        session_ = sessions_.at(selected_);
        const QString folder = root_ + session_ + QLatin1Char('/');
        xmlName_ = folder + QStringLiteral("Overview.xml");
        indexLoaded_ = readIndex(xmlName_, index_);
        if (!indexLoaded_) index_ = QDomDocument();
        for (QDomElement e = index_.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            TQuarantineItem item;
            item.FormerPath = vx::base::DecodeQuarantineName(e.attribute(QStringLiteral("ORIGINAL_NAME")));
            const qsizetype slash = item.FormerPath.lastIndexOf(QLatin1Char('/'));
            item.FileName = slash >= 0 ? item.FormerPath.mid(slash + 1) : item.FormerPath;
            item.Folder = slash > 0 ? item.FormerPath.left(slash) : slash == 0 ? QStringLiteral("/") : QString();
            const QString newName = e.attribute(QStringLiteral("NEW_NAME"));
            item.CopyPath = folder + newName + QStringLiteral(".bin");
            item.Restorable = isCleanAbsolute(item.FormerPath) && isPlainName(newName + QStringLiteral(".bin"));
            item.Element = e;
            items_.push_back(std::move(item));
        }
    }
    if (Changed) Changed();
}

int TQuarantineModel::CountCheckedItems() const {
    int count = 0;
    for (const TQuarantineItem& item : items_) count += item.Checked;
    return count;
}

bool TQuarantineModel::DeleteSessionFolder(const QString& Session) {
    if (!isPlainName(Session)) return false;
    return vx::base::DeleteFolderTree(root_ + Session, false, {}, Settings.FbSecureDeleteQuarantine, {},
                                      true, false);
}

bool TQuarantineModel::SaveIndex() {
    const QByteArray data = index_.toByteArray(1);
    vx::platform::SaveOptions options;
    options.newFileMode = 0600;
    return vx::platform::saveFile(native(xmlName_), data.constData(), size_t(data.size()), options) == 0;
}

void TQuarantineModel::saveChangedIndex(bool Changed) {
    if (index_.documentElement().firstChildElement().isNull()) {
        DropEmptySession();
    } else if (Changed) {
        if (!SaveIndex() && ShowError)
            ShowError(QStringLiteral("Das Verzeichnis der Quarantäne %1 konnte nicht gespeichert werden!")
                          .arg(xmlName_));
        RefreshSessions();
    }
}

void TQuarantineModel::DropEmptySession() {
    const QString session = session_;
    index_ = QDomDocument();
    indexLoaded_ = false;
    DeleteSessionFolder(session);
    xmlName_.clear();
    RefreshSessions();
}

namespace {

// Puts the copy back at the item's former path: a temporary file in the target folder, synced and
// renamed onto the name; an existing file is replaced only when the user says so.
Outcome restoreItem(const TQuarantineItem& item, bool& replaceAll,
                    const std::function<TReplaceAnswer(const QString&)>& askReplace) {
    if (!item.Restorable) return Outcome::Failed;
    if (vx::platform::makeFolders(native(item.Folder)) != 0) return Outcome::Failed;
    vx::platform::HeldEntry target;
    if (!vx::platform::holdEntry(native(item.FormerPath), target)) return Outcome::Failed;
    const int folder = target.folder.get();
    struct stat existing {};
    const bool exists = ::fstatat(folder, target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return Outcome::Failed;
    if (exists && !replaceAll) {
        const TReplaceAnswer answer = askReplace ? askReplace(item.FormerPath) : TReplaceAnswer::No;
        if (answer == TReplaceAnswer::No) return Outcome::Kept;
        if (answer == TReplaceAnswer::ReplaceAll) replaceAll = true;
    }
    UniqueFd in(vx::platform::openNoFollow(native(item.CopyPath), O_RDONLY | O_NONBLOCK));
    struct stat copy {};
    if (!in.ok() || ::fstat(in.get(), &copy) != 0 || !S_ISREG(copy.st_mode)) return Outcome::Failed;
    const std::string temp = "." + target.name.substr(0, 200) + ".vxrestore" +
                             std::to_string(QRandomGenerator::global()->generate());
    UniqueFd out(vx::platform::openEntry(folder, temp, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (!out.ok()) return Outcome::Failed;
    int error = copyAll(in.get(), out.get());
    if (!error) {
        const struct timespec times[2] = {copy.st_atim, copy.st_mtim};
        ::futimens(out.get(), times);
    }
    out.reset();
    if (!error) {
        error = exists ? (::renameat(folder, temp.c_str(), folder, target.name.c_str()) == 0 ? 0 : errno)
                       : vx::platform::renameEntryNoReplace(folder, temp, folder, target.name);
    }
    if (error) {
        ::unlinkat(folder, temp.c_str(), 0);
        return Outcome::Failed;
    }
    vx::platform::syncFolder(folder);
    return Outcome::Restored;
}

}  // namespace

int TQuarantineModel::Restore() {
    if (FbBusy) return 0;
    FbBusy = true;
    FbCancel = false;
    const int total = CountCheckedItems();
    if (total == 0 || !indexLoaded_) {
        FbBusy = false;
        return 0;
    }
    if (SetProgress) SetProgress(0, total);
    if (SetAction) SetAction({});
    bool replaceAll = false, ignoreAll = false, changed = false;
    int position = 0, restored = 0;
    for (TQuarantineItem& item : items_) {
        if (FbCancel) break;
        if (!item.Checked) continue;
        if (SetProgress) SetProgress(++position, total);
        if (SetAction) SetAction(QStringLiteral("Wiederherstellung: ") + item.FileName);
        const Outcome outcome = restoreItem(item, replaceAll, AskReplace);
        if (outcome == Outcome::Restored) {
            ++restored;
            if (SetAction) SetAction(QStringLiteral("Lösche aus Quarantäne: ") + item.FileName);
            // The index lists the copy for as long as it is there.
            if (vx::base::WipeFile(item.CopyPath, 2, Settings.FbSecureDeleteQuarantine, {}, true)) {
                item.Element.parentNode().removeChild(item.Element);
                changed = true;
            } else if (ShowError) {
                ShowError(QStringLiteral("Die Datei %1 konnte nicht entfernt werden!").arg(item.CopyPath));
            }
        } else if (outcome == Outcome::Failed && !ignoreAll) {
            const QString text =
                QStringLiteral("Die Datei %1 konnte nicht wieder hergestellt werden!\r\n\r\nWeitermachen?")
                    .arg(item.FormerPath);
            const TErrorAnswer answer = AskContinue ? AskContinue(text) : TErrorAnswer::No;
            if (answer == TErrorAnswer::No) break;
            if (answer == TErrorAnswer::IgnoreAll) ignoreAll = true;
        }
        if (ProcessMessages) ProcessMessages();
    }
    if (SetProgress) SetProgress(-1, 0);
    saveChangedIndex(changed);
    FbBusy = false;
    return restored;
}

void TQuarantineModel::RemoveItem(int Row) {
    if (Row < 0 || Row >= int(items_.size()) || !indexLoaded_) return;
    TQuarantineItem& item = items_[size_t(Row)];
    bool changed = false;
    // A copy is removed the way every other removal here removes it: wiped when so set.
    if (isPlainName(QFileInfo(item.CopyPath).fileName()) &&
        vx::base::WipeFile(item.CopyPath, 2, Settings.FbSecureDeleteQuarantine, {}, true)) {
        item.Element.parentNode().removeChild(item.Element);
        changed = true;
    } else if (ShowError) {
        ShowError(QStringLiteral("Die Datei %1 konnte nicht entfernt werden!").arg(item.CopyPath));
    }
    saveChangedIndex(changed);
}

void TQuarantineModel::RemoveSession(int Row) {
    if (Row < 0 || Row >= sessions_.size()) return;
    DeleteSessionFolder(sessions_.at(Row));
    RefreshSessions();
}

int TQuarantineModel::Search(const QString& Text) {
    if (Text.isEmpty()) return -1;
    int found = -1;
    for (int row = 0; row < sessions_.size(); ++row) {
        QDomDocument document;
        if (!readIndex(root_ + sessions_.at(row) + QStringLiteral("/Overview.xml"), document)) continue;
        for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            if (vx::base::DecodeQuarantineName(e.attribute(QStringLiteral("ORIGINAL_NAME")))
                    .contains(Text, Qt::CaseInsensitive)) {
                found = row;
                break;
            }
        }
    }
    if (found < 0) return -1;
    SelectSession(found);
    return found;
}

int TQuarantineModel::FindItem(const QString& Text) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].FileName.contains(Text, Qt::CaseInsensitive) ||
            items_[i].Folder.contains(Text, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

int TQuarantineModel::CleanOldSessions() {
    if (Settings.FCleanQuarantineOlderThan == 0) return 0;
    const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
    int deleted = 0;
    for (const QString& session : QStringList(sessions_)) {
        const QDateTime then = QDateTime::fromString(session, QStringLiteral("dd-MM-yyyy  HH_mm_ss"));
        if (!then.isValid()) continue;
        const qint64 days = then.secsTo(now) / 86400;
        if (days > Settings.FCleanQuarantineOlderThan && DeleteSessionFolder(session)) ++deleted;
    }
    if (deleted) RefreshSessions();
    return deleted;
}

}  // namespace vx::tools
