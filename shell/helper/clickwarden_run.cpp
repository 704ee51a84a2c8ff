#include "shell/helper/clickwarden_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <set>
#include <utility>

#include "base/code_pages.h"
#include "base/delete_at_reboot.h"
#include "base/enc_ini_file.h"
#include "base/folder_walks.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/string_list.h"
#include "base/ui/yes_no_dlg.h"
#include "base/wipe_result_texts.h"
#include "platform/descriptor_walk.h"
#include "platform/ipc.h"
#include "platform/ipc_queue.h"
#include "shell/ext/shred_shl_ext.h"
#include "wipe/include/Rirozere.h"
#include "platform/files.h"

namespace vx::shell {
namespace {

const QColor kGreen(0x00, 0xff, 0x00);
const QColor kRed(0xff, 0x00, 0x00);
const QColor kLightRed(0xfc, 0x67, 0x67);

constexpr uint32_t kDelayedDeleteTimeoutMs = 5000;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool lstatPath(const QString& path, struct stat& st) {
    return ::lstat(native(path).constData(), &st) == 0;
}

// What an entry of the selection is, without following a link: a link (to anything) is handled
// as the link itself, never as what it points to.
enum class EntryKind { Missing, File, Folder, Other };
EntryKind kindOf(const QString& path) {
    struct stat st {};
    if (!lstatPath(path, st)) return EntryKind::Missing;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return EntryKind::File;
    return EntryKind::Other;
}

QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QStringList sortedUnique(QStringList list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

QString decodeListBytes(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return vx::base::fromAnsi(bytes);
}

// Two names of one place: the same folder (after resolving links) and the same name, or one
// existing file reached twice.
bool sameLocation(const QString& a, const QString& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    if (::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0 &&
        sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    const QFileInfo fa(a), fb(b);
    const QString pa = QFileInfo(fa.path()).canonicalFilePath();
    const QString pb = QFileInfo(fb.path()).canonicalFilePath();
    return !pa.isEmpty() && pa == pb && fa.fileName() == fb.fileName();
}

// Removes what the run emptied below the folder `name` of the held folder parentFd, deepest first,
// and the folder itself when nothing else is left. Every step is relative to a folder held open
// and every entry goes only while its name still leads to what was examined.
bool removeEmptiedAt(int parentFd, const char* name, dev_t volume, bool removeLinks) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat self {};
    if (::fstat(fd, &self) != 0 || self.st_dev != volume) {
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool empty = true;
    while (struct dirent* d = ::readdir(dir)) {
        if (!std::strcmp(d->d_name, ".") || !std::strcmp(d->d_name, "..")) continue;
        struct stat entry {};
        if (::fstatat(fd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = false;
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            if (!removeEmptiedAt(fd, d->d_name, volume, removeLinks)) empty = false;
        } else if (S_ISLNK(entry.st_mode) && removeLinks) {
            if (platform::removeEntryIf(fd, d->d_name, entry.st_dev, entry.st_ino) != 0)
                empty = false;
        } else {
            empty = false;
        }
    }
    ::closedir(dir);
    return empty &&
           platform::removeEntryIf(parentFd, name, self.st_dev, self.st_ino, true) == 0;
}

// An entry of the selection reached through the walk at the moment it is acted on: a link
// anywhere on its way is refused (ELOOP), never followed.
bool holdSelected(const QString& path, platform::HeldEntry& held, struct stat& st) {
    return platform::holdEntry(native(path).toStdString(), held) &&
           ::fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Creates `relative` below the held folder baseFd one component after the other, never through a
// link (one planted in the target while an elevated run works is refused).
bool makeFoldersBelow(int baseFd, const QString& relative) {
    platform::UniqueFd current(::fcntl(baseFd, F_DUPFD_CLOEXEC, 0));
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!current.ok()) return false;
        const QByteArray name = native(part);
        if (part == QLatin1String(".") || part == QLatin1String("..")) return false;
        if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST) return false;
        current.reset(platform::openEntry(current.get(), name.toStdString(), O_PATH | O_DIRECTORY));
    }
    return current.ok();
}

}  // namespace

// ---- settings and texts ------------------------------------------------------------------------

ShredderSettings ReadShredderSettings(const QString& iniFile) {
    ShredderSettings s;
    vx::base::TProfileIniFile::SetAsideIfDamaged(iniFile);
    try {
        vx::base::TEncIniFile ini(QFileInfo::exists(iniFile) ? iniFile : QString());
        const QString general = QStringLiteral("General");
        auto flag = [&](const char* key, bool def) {
            return ini.ReadInteger(general, QString::fromUtf8(key), def ? 1 : 0) != 0;
        };
        s.ShowListWithCopyErrorFiles = flag("ShowListWithCopyErrorFiles", true);
        s.Signal = flag("PlaySound", true);
        const std::pair<const char*, int> methods[] = {
            {"CryptoRandomMode", 205}, {"CryptoRandomPlusMode", 206}, {"Gutman", 2},
            {"DOD (ECE)", 100},        {"VSITR", 101},                {"BSI2011VS", 103},
            {"BSI2011VSVerify", 104}};
        for (const auto& [key, code] : methods)
            if (flag(key, false)) s.EraseMethod = code;
        // No round count below one: zero passes would delete without overwriting.
        s.RoundsFiles = s.EraseMethod == 2
                            ? 1
                            : std::max(1, ini.ReadInteger(general, QStringLiteral("RoundsFile"), 1));
    } catch (const std::exception&) {
        return ShredderSettings{};
    }
    return s;
}

QString GetParentFolder(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = path;
    if (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QStringLiteral("/");
    return p.left(slash + 1);
}

bool GetCommonRootFolder(QStringList& list, QString& root, bool fileFolderIsRoot, bool keepFiles,
                         bool keepFolders) {
    root.clear();
    if (list.isEmpty()) return false;
    auto folderOf = [](const QString& file) { return vx::base::GetFileFolder(file); };
    const QString first = list.first();
    QString common;
    if (kindOf(first) == EntryKind::Folder) common = GetParentFolder(first);
    else common = fileFolderIsRoot ? folderOf(first) : GetParentFolder(folderOf(first));
    common = vx::base::IncludeTrailingBackslash(common);
    for (int i = 1; i < list.size(); ++i) {
        const QString start = kindOf(list[i]) == EntryKind::Folder
                                  ? GetParentFolder(list[i])
                                  : vx::base::IncludeTrailingBackslash(folderOf(list[i]));
        while (!start.startsWith(common) && common != QLatin1String("/"))
            common = GetParentFolder(common);
    }
    for (int i = list.size() - 1; i >= 0; --i) {
        const EntryKind kind = kindOf(list[i]);
        if ((kind == EntryKind::File && !keepFiles) || (kind == EntryKind::Folder && !keepFolders)) {
            list.removeAt(i);
            continue;
        }
        if (list[i].startsWith(common)) list[i] = list[i].mid(common.size());
    }
    root = common;
    return true;
}

QString ResultText(int code) {
    // The helper words the general failure in its own way and knows no codes beyond its table.
    if (code == -1) return QStringLiteral("Allgemeiner Fehler beim Löschen");
    static const int known[] = {0, 10, 20, 100, 200, 210, 211, 220, 230, 240, 300, 400, 500, 600};
    QString text;
    if (std::find(std::begin(known), std::end(known), code) != std::end(known))
        vx::base::WipeResultToText(code, text);
    return text.isEmpty() ? QStringLiteral("Unbekannter Fehlercode") : text;
}

QString ColorToHtml(const QColor& color) {
    return QString::asprintf("color=\"#%.2x%.2x%.2x\"", color.red(), color.green(), color.blue());
}

// ---- list file and folders ---------------------------------------------------------------------

bool ReadContextListFile(const QString& path, TShredderMode& mode, QStringList& paths,
                         QString& error) {
    mode = TShredderMode::smDelete;
    paths.clear();
    const QByteArray name = native(path);
    platform::HeldEntry held;
    const int fd = platform::holdEntry(name.toStdString(), held)
                       ? platform::openEntry(held.folder.get(), held.name, O_RDONLY)
                       : -1;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("Die Liste der ausgewählten Dateien kann nicht gelesen werden: %1\n%2")
                    .arg(path, QString::fromStdString(vx::platform::errorText(fd < 0 ? errno : EINVAL)));
        if (fd >= 0) ::close(fd);
        return false;
    }
    // Elevated, the list decides what gets wiped as administrator: only the invoking user (or
    // root) may have written it.
    if (::geteuid() == 0 &&
        ((st.st_uid != 0 && st.st_uid != platform::invokingUserId()) || (st.st_mode & 022))) {
        ::close(fd);
        error = QStringLiteral("Die Liste der ausgewählten Dateien gehört einem anderen Benutzer "
                               "und wird nicht ausgeführt: %1")
                    .arg(path);
        return false;
    }
    QFile file;
    QByteArray bytes;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) bytes = file.readAll();
    const bool readOk = file.isOpen() && file.error() == QFileDevice::NoError;
    file.close();
    if (!readOk) {
        error = QStringLiteral("Die Liste der ausgewählten Dateien kann nicht gelesen werden: %1")
                    .arg(path);
        return false;
    }
    static const QRegularExpression ours(QStringLiteral("^VXS[0-9A-F]{1,4}\\.tmp$"));
    if (ours.match(QFileInfo(path).fileName()).hasMatch())
        platform::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino);

    QString text = decodeListBytes(bytes);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return true;
    if (lines.first().compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0)
        mode = TShredderMode::smMove;
    lines.removeFirst();
    paths = lines;
    return true;
}

bool RemoveEmptiedFolder(const QString& folder, bool removeLinks) {
    platform::HeldEntry held;
    struct stat st {};
    if (!holdSelected(withoutTrailingSlash(folder), held, st) || !S_ISDIR(st.st_mode))
        return false;
    return removeEmptiedAt(held.folder.get(), held.name.c_str(), st.st_dev, removeLinks);
}

// ---- the run -----------------------------------------------------------------------------------

ClickwardenRun::ClickwardenRun(ClickwardenUi& ui, QString userDataPath, bool admin)
    : FbAdmin(admin), FUserDataPath(std::move(userDataPath)), ui_(ui) {}

void ClickwardenRun::AddMiniLog(const QString& caption, const QString& text, const QColor& color) {
    if (MiniLog.size() > 200) {
        MiniLog.removeLast();
        MiniLog.removeLast();
    }
    const QString line = QStringLiteral("<B>%1</B> <FONT %2>%3</FONT><br>%4<br>")
                             .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                                      QLatin1Char(' '),
                                  ColorToHtml(color), vx::ui::EscapeHtmlText(caption),
                                  vx::ui::EscapeHtmlText(text));
    MiniLog.prepend(line);
    ui_.LogChanged();
}

void ClickwardenRun::Cancel() {
    FbCancel = true;
    fnShredderStop(-1);
}

bool ClickwardenRun::ExpandFileList() {
    QStringList files;
    for (const QString& line : FExternStringList) {
        switch (kindOf(line)) {
            case EntryKind::File: files << line; break;
            case EntryKind::Folder: {
                FEmptyDirectories << line;
                int count = 0;
                vx::base::TStringList found;
                vx::base::CollectFiles(line, count, found, true);
                for (int i = 0; i < found.Count(); ++i) files << found[i];
                break;
            }
            default: break;
        }
    }
    files = sortedUnique(files);
    if (files.isEmpty()) return false;
    FExternStringList = files;
    return true;
}

bool ClickwardenRun::ExpandFolderList() {
    FDirectoryList.clear();
    QStringList files;
    for (const QString& line : FExternStringList) {
        switch (kindOf(line)) {
            case EntryKind::File: files << line; break;
            case EntryKind::Folder: {
                FDirectoryList << withoutTrailingSlash(line);
                int fileCount = 0, folderCount = 0;
                int64_t size = 0;
                vx::base::TStringList found, folders;
                vx::base::CollectFilesAndFolders(line, fileCount, found, folderCount, folders, size);
                for (int i = 0; i < found.Count(); ++i) files << found[i];
                for (int i = 0; i < folders.Count(); ++i)
                    FDirectoryList << withoutTrailingSlash(folders[i]);
                break;
            }
            default: break;
        }
    }
    files = sortedUnique(files);
    if (files.isEmpty() && FDirectoryList.isEmpty()) return false;
    FExternStringList = files;
    return true;
}

bool ClickwardenRun::CopyExternListToTarget() {
    FLastError = 0;
    // The target is taken as the user chose it (a link on its way included); below it the run
    // creates folders only through the held target, never through a link found there.
    QDir().mkpath(FMoveTarget);
    const platform::UniqueFd targetFd(
        ::open(native(FMoveTarget).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!targetFd.ok()) {
        ui_.ShowMessage(QStringLiteral("Vellumtrex Rirozere - Sicheres Verschieben"),
                        QStringLiteral("Der Zielordner kann nicht angelegt werden:\n%1").arg(FMoveTarget),
                        MessageIcon::Error);
        return false;
    }
    AddMiniLog(QStringLiteral("Kopieren"),
               QStringLiteral("Die Dateien werden zunächst an den neuen Ort kopiert"), kGreen);
    ui_.SetAction(QStringLiteral("Kopieren der Daten"));

    const QStringList folders = FDirectoryList;
    bool madeFolders = false;
    if (!folders.isEmpty()) {
        QStringList relative = folders;
        QString root;
        if (GetCommonRootFolder(relative, root, false, true, true)) {
            for (int i = relative.size() - 1; i >= 0; --i)
                if (!makeFoldersBelow(targetFd.get(), relative[i])) return false;
            madeFolders = true;
        }
    }
    if (madeFolders && FExternStringList.isEmpty()) return true;

    QStringList targets = FExternStringList + folders;
    QString root;
    if (!GetCommonRootFolder(targets, root, folders.isEmpty(), true, false)) return false;
    if (targets.size() != FExternStringList.size()) return false;
    const QStringList relativeTargets = targets;
    for (QString& t : targets) t.prepend(FMoveTarget);
    FMoveTargetFileNames = targets;

    // A destination may be neither its own source nor any other file of the selection: a copy
    // landing on a source still waiting for its own copy would replace it, and the wipe would
    // then destroy both contents.
    std::set<std::pair<dev_t, ino_t>> sources;
    for (const QString& source : FExternStringList) {
        struct stat st {};
        if (::lstat(native(source).constData(), &st) == 0) sources.insert({st.st_dev, st.st_ino});
        if (::stat(native(source).constData(), &st) == 0) sources.insert({st.st_dev, st.st_ino});
    }
    auto isSource = [&](const QString& target) {
        struct stat st {};
        return (::lstat(native(target).constData(), &st) == 0 &&
                sources.count({st.st_dev, st.st_ino})) ||
               (::stat(native(target).constData(), &st) == 0 &&
                sources.count({st.st_dev, st.st_ino}));
    };
    for (int i = 0; i < targets.size(); ++i) {
        if (sameLocation(targets[i], FExternStringList[i]) || isSource(targets[i])) {
            FLastError = 100;
            ui_.ShowMessage(QStringLiteral("Fehler"), QStringLiteral("Quelle ist gleich Ziel!"),
                            MessageIcon::Error);
            return false;
        }
    }
    for (const QString& relativeTarget : relativeTargets) {
        const int slash = relativeTarget.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !makeFoldersBelow(targetFd.get(), relativeTarget.left(slash)))
            return false;
    }
    copiedSources_.clear();
    changedSources_.clear();
    for (const QString& source : FExternStringList) {
        SourceState state;
        if (sourceState(source, state)) copiedSources_[source] = state;
    }
    return ui_.CopyFiles(FExternStringList, targets, QStringLiteral("Erstelle zunächst Kopien"));
}

bool ClickwardenRun::sourceState(const QString& path, SourceState& state) {
    platform::HeldEntry held;
    struct stat st {};
    if (!holdSelected(path, held, st)) return false;
    state = {static_cast<int64_t>(st.st_dev),         static_cast<int64_t>(st.st_ino),
             static_cast<int64_t>(st.st_size),        static_cast<int64_t>(st.st_mtim.tv_sec),
             static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
             static_cast<int64_t>(st.st_ctim.tv_nsec)};
    return true;
}

void ClickwardenRun::OnShredProgress(const char16_t*, uint64_t total, uint64_t done,
                                     uint32_t percent, intptr_t ctx1, intptr_t) {
    auto* self = reinterpret_cast<ClickwardenRun*>(ctx1);
    if (!self) return;
    percent = std::min<uint32_t>(percent, 100);
    if (done == total && percent == 100) self->runningSum_ += static_cast<qint64>(total);
    if (self->grandTotal_ == 0) return;
    const double share = static_cast<double>(self->runningSum_) / self->grandTotal_ * 100.0;
    const int overall = std::min(100, static_cast<int>(std::ceil(share)));
    if (overall != self->shownOverall_ || static_cast<int>(percent) != self->shownFile_) {
        self->shownOverall_ = overall;
        self->shownFile_ = static_cast<int>(percent);
        self->ui_.SetProgress(self->shownFile_, overall);
    }
    self->ui_.PumpMessages();
}

void ClickwardenRun::OnShredError(const char16_t* text, int32_t, int32_t, intptr_t ctx1, intptr_t) {
    auto* self = reinterpret_cast<ClickwardenRun*>(ctx1);
    if (!self) return;
    self->AddMiniLog(QStringLiteral("Fehler"), QString::fromUtf16(text), kRed);
    self->ui_.PumpMessages();
}

void ClickwardenRun::removeFolders(const QStringList& folders, bool removeLinks) {
    for (const QString& folder : folders) {
        if (FbCancel) return;
        // Looked at through the walk: a folder of the list that is a link now, or has one on its
        // way, is not skipped as gone but refused below and reported.
        platform::HeldEntry held;
        struct stat st {};
        if (!holdSelected(folder, held, st) && errno == ENOENT) continue;
        if (RemoveEmptiedFolder(folder, removeLinks)) continue;
        AddMiniLog(QStringLiteral("Ordner nicht entfernt"),
                   folder + QStringLiteral(" enthält noch Dateien, die nicht gelöscht wurden"),
                   kLightRed);
        // What keeps it may be nothing a wipe was tried on (a pipe, a socket, a link to a
        // folder, a mounted volume): then the folder itself is what the user must hear of.
        const QString inside = withoutTrailingSlash(folder) + QLatin1Char('/');
        const bool explained =
            std::any_of(FCopyErrorFiles.begin(), FCopyErrorFiles.end(),
                        [&](const QString& failed) { return failed.startsWith(inside); });
        if (!explained) FCopyErrorFiles << withoutTrailingSlash(folder);
    }
}

bool ClickwardenRun::ShredList() {
    if (FExternStringList.isEmpty()) return false;
    const ShredderSettings settings = ReadShredderSettings(FUserDataPath + "Rirozere.ini");
    FbShowListWithCopyErrorFiles = settings.ShowListWithCopyErrorFiles;
    FbSignal = settings.Signal;
    FEraseMethod = settings.EraseMethod;
    FRoundsFiles = settings.RoundsFiles;
    ui_.SetAction(QStringLiteral("Löschen der Daten"));
    vx::base::TStringList sized(FExternStringList);
    grandTotal_ = vx::base::GetFilesSizeOfList(&sized, true);
    runningSum_ = 0;
    shownFile_ = shownOverall_ = -1;
    FCopyErrorFiles.clear();
    AddMiniLog(QStringLiteral("Es sind %1 Dateien zu löschen").arg(FExternStringList.size()),
               QString(), kGreen);

    for (int i = FExternStringList.size() - 1; i >= 0; --i) {
        const QString file = FExternStringList[i];
        int32_t result;
        struct stat st {};
        SourceState now;
        const auto copied = copiedSources_.find(file);
        if (FModus == TShredderMode::smMove &&
            (copied == copiedSources_.end() || !sourceState(file, now) || now != copied->second)) {
            // Changed since its copy was taken (or never copied): the copy does not hold what
            // the wipe would destroy.
            AddMiniLog(QStringLiteral("Fehler"),
                       QStringLiteral("Die Datei wurde nach dem Kopieren verändert und bleibt: ") +
                           file,
                       kLightRed);
            FCopyErrorFiles << file;
            changedSources_ << file;
            FExternStringList.removeAt(i);
            continue;
        }
        platform::HeldEntry held;
        if (!holdSelected(file, held, st) && errno == ELOOP) {
            // A folder on the way became a link after the list was made: what it leads to was
            // never selected.
            AddMiniLog(QStringLiteral("Fehler"),
                       QStringLiteral("Ein Ordner auf dem Weg ist ein Verweis: ") + file,
                       kLightRed);
            result = -1;
        } else if (held.folder.ok() && S_ISLNK(st.st_mode)) {
            // A link holds no data of its own: the link goes, never what it points to.
            result = platform::removeEntryIf(held.folder.get(), held.name, st.st_dev,
                                             st.st_ino) == 0
                         ? 0
                         : -1;
        } else {
            const std::u16string path = file.toStdU16String();
            result = fnShredder(path.c_str(), FRoundsFiles, 0, 0, -1, 0, FEraseMethod,
                                &OnShredProgress, &OnShredError, reinterpret_cast<intptr_t>(this), 0);
        }
        if (result == 0) {
            AddMiniLog(ResultText(0), QString(), kGreen);
            AddMiniLog(file, QString(), kGreen);
        } else {
            AddMiniLog(QStringLiteral("Fehler"), ResultText(result) + QStringLiteral(": ") + file,
                       kLightRed);
            FCopyErrorFiles << file;
        }
        FExternStringList.removeAt(i);
        ui_.PumpMessages();
        if (FbCancel) {
            fnShredderStop(-1);
            ui_.CloseWindow();
            break;
        }
    }

    if (!FEmptyDirectories.isEmpty() && !FbCancel && FCopyErrorFiles.isEmpty())
        removeFolders(FEmptyDirectories, true);
    if (FbCancel) {
        fnShredderStop(-1);
        ui_.CloseWindow();
    }
    if (FbSignal) ui_.PlaySignal();
    for (int i = 0; i < EndPauseSteps; ++i) {
        ui_.PumpMessages();
        QThread::msleep(100);
    }
    return true;
}

bool ClickwardenRun::DeleteAtReboot(const QString& path, QString* why) {
    auto fail = [&](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!FbAdmin) return fail(QStringLiteral("Dafür sind Administratorrechte nötig."));
    switch (base::RequestDeleteAtReboot(path, kDelayedDeleteTimeoutMs)) {
    case base::TDelayedDeleteResult::Marked:
        return true;
    case base::TDelayedDeleteResult::PathTooLong:
        return fail(QStringLiteral("Der Pfad ist für eine Vormerkung zu lang: %1").arg(path));
    case base::TDelayedDeleteResult::NotDelivered:
        return fail(QStringLiteral("Der Dienst für das Löschen beim Systemstart ist nicht "
                                   "verfügbar."));
    case base::TDelayedDeleteResult::Declined:
        break;
    }
    return fail(QStringLiteral("Der Dienst hat die Vormerkung abgelehnt."));
}

void ClickwardenRun::handleFailures() {
    bool markAccepted = false, markedAll = false, showMarked = false;
    if (FbAdmin) {
        markAccepted = ui_.AskYesNo(
            QStringLiteral("Fehler beim Löschen"),
            QStringLiteral("Beim Löschen sind Fehler aufgetreten.\r\nEinige Dateien lassen sich im "
                           "laufenden System nicht löschen, sie sind blockiert. Sollen die Dateien "
                           "vorgemerkt und beim nächsten Systemstart gelöscht werden?"),
            MessageIcon::Question);
        if (markAccepted) {
            markedAll = true;
            QString why;
            for (const QString& file : FCopyErrorFiles) {
                const EntryKind kind = kindOf(file);
                if (kind == EntryKind::Missing) continue;
                if (kind != EntryKind::File) {
                    // Only files can be marked; a folder that stays would be claimed as marked.
                    why = QStringLiteral("%1 ist keine Datei.").arg(file);
                    markedAll = false;
                    break;
                }
                if (changedSources_.contains(file)) {
                    // Its new content is in no copy: deleting it at restart would lose it.
                    why = QStringLiteral("%1 wurde nach dem Kopieren verändert.").arg(file);
                    markedAll = false;
                    break;
                }
                if (!DeleteAtReboot(file, &why)) {
                    markedAll = false;
                    break;
                }
            }
            if (markedAll)
                showMarked = ui_.AskYesNo(
                    QStringLiteral("Vormerken"),
                    QStringLiteral("Die Dateien wurden vorgemerkt und werden beim nächsten Booten "
                                   "gelöscht\r\n\r\nSoll eine Liste der vorgemerkten Dateien "
                                   "angezeigt werden?"),
                    MessageIcon::Info);
            else
                ui_.ShowMessage(QStringLiteral("Fehler beim Vormerken"),
                                QStringLiteral("Die Dateien konnten nicht für Löschen beim Booten "
                                               "vorgemerkt werden\r\n") +
                                    why,
                                MessageIcon::Error);
        }
    } else {
        ui_.ShowMessage(QStringLiteral("Fehler beim Löschen"),
                        QStringLiteral("Beim Löschen sind Fehler aufgetreten\r\nEinige Dateien "
                                       "lassen sich mit Ihren Nutzerrechten nicht löschen. Es "
                                       "könnte helfen, die entsprechende Funktion in der (Admin) "
                                       "Version aufzurufen!"),
                        MessageIcon::Warning);
    }

    if (!FbShowListWithCopyErrorFiles) return;
    std::string name;
    int fd = -1;
    if (!CShredderShlExt::GetTempListFileName("VXS_", name, fd, ".txt")) return;
    QString text = showMarked ? QStringLiteral("Folgende Dateien wurden für das Löschen beim "
                                               "nächsten Booten vorgemerkt:")
                              : QStringLiteral("Beim Löschen sind folgende Fehler aufgetreten:");
    text += QStringLiteral("\r\n") + QString(60, QLatin1Char('=')) + QStringLiteral("\r\n");
    for (const QString& file : FCopyErrorFiles) text += file + QStringLiteral("\r\n");
    QFile out;
    bool saved = out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    if (saved) saved = out.write(text.toUtf8()) >= 0 && out.flush();
    out.close();
    FFailureListFile = QFile::decodeName(name.c_str());
    platform::giveToInvokingUser(name);
    if (!saved) return;
    if (!(markAccepted && markedAll && !showMarked)) ui_.ShowFailureList(FFailureListFile);
}

void ClickwardenRun::Run(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        ui_.ShowMessage(QStringLiteral("Fehler"),
                        QStringLiteral("Es wurde keine Liste ausgewählter Dateien übergeben."),
                        MessageIcon::Error);
        return;
    }
    FExternDataFile = arguments.first();
    QString error;
    if (!ReadContextListFile(FExternDataFile, FModus, FSelectedPaths, error)) {
        ui_.ShowMessage(QStringLiteral("Fehler"), error, MessageIcon::Error);
        return;
    }
    // Only full paths, without a trailing slash: a relative line would name a file wherever the
    // helper runs, and "link/" would make a link to a folder count as that folder.
    QStringList selected;
    for (const QString& line : FSelectedPaths) {
        if (line.isEmpty()) continue;
        if (!line.startsWith(QLatin1Char('/'))) {
            AddMiniLog(QStringLiteral("Übergangen"),
                       QStringLiteral("Kein vollständiger Pfad: ") + line, kLightRed);
            continue;
        }
        selected << withoutTrailingSlash(line);
    }
    FSelectedPaths = selected;
    FExternStringList = FSelectedPaths;
    bool copied = false;
    try {
        if (FExternStringList.isEmpty()) {
            // nothing selected: nothing to do
        } else if (FModus == TShredderMode::smMove) {
            QString target;
            if (!ui_.ChooseMoveTarget(target) || target.isEmpty()) return;
            FMoveTarget = vx::base::IncludeTrailingBackslash(target);
            if (ExpandFolderList() && !FbCancel) {
                copied = CopyExternListToTarget();
                if (copied) {
                    if (!FbCancel) ShredList();
                    // Only what the wipe emptied goes: a folder that still holds a file that could
                    // not be wiped stays with it.
                    if (!FbCancel) {
                        QStringList selectedFolders;
                        for (const QString& line : FSelectedPaths)
                            if (kindOf(line) == EntryKind::Folder)
                                selectedFolders << line;
                        removeFolders(selectedFolders, false);
                    }
                }
                if ((!copied || FbCancel) && FLastError != 100 && QFileInfo(FMoveTarget).isDir())
                    ui_.ShowMessage(
                        QStringLiteral("Vellumtrex Rirozere - Sicheres Verschieben"),
                        QStringLiteral("Beim Verschieben sind Fehler aufgetreten!\r\nEnweder "
                                       "konnten nicht alle Dateien in das \r\nZielverzeichnis "
                                       "kopiert werden, oder es konnten \r\nDatein im "
                                       "Quellverzeichnis nicht gelöscht werden!"),
                        MessageIcon::Error);
            }
        } else if (ui_.ConfirmDelete(QStringLiteral("Sind Sie sicher, dass Sie die ausgewählten "
                                                    "Dateien unwiderruflich \r\nlöschen möchten?"))) {
            if (ExpandFileList()) {
                if (!FbCancel) ShredList();
            } else if (!FbCancel && FCopyErrorFiles.isEmpty()) {
                removeFolders(FEmptyDirectories, true);
            }
        }
    } catch (const std::exception& e) {
        ui_.ShowMessage(QStringLiteral("Fehler"), QString::fromLocal8Bit(e.what()),
                        MessageIcon::Error);
    }
    if (!FCopyErrorFiles.isEmpty() && !FbCancel) handleFailures();
}

}  // namespace vx::shell
