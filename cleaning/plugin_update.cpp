#include "cleaning/plugin_update.h"

#include <QFile>
#include <QStringList>

#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/quillmark_global_vars.h"
#include "base/signed_archive.h"
#include "base/web_copy.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"


namespace vx::cleaning {

namespace {

bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

QUrl PluginListUrl() { return QUrl(vx::base::WebPluginList, QUrl::StrictMode); }

QUrl DefaultPluginArchiveUrl() { return QUrl(vx::base::WebPluginArchive, QUrl::StrictMode); }

std::optional<TPluginList> ParsePluginList(const QByteArray& Text, const QUrl& DefaultArchive) {
    if (Text.size() > 64 * 1024) return std::nullopt;
    TPluginList list;
    QString section;
    QString url;
    bool urlSeen = false;
    for (const QByteArray& raw : Text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (section == QLatin1String("compact")) list.HasCompact = true;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("header") && key == QLatin1String("versionnr")) {
            bool ok = false;
            const int version = value.toInt(&ok);
            list.VersionNr = ok ? version : 0;
        } else if (section == QLatin1String("compact") && key == QLatin1String("url")) {
            url = value;
            urlSeen = true;
        }
    }
    if (!list.HasCompact) return list;
    list.ArchiveUrl = urlSeen ? QUrl(url, QUrl::StrictMode) : DefaultArchive;
    if (!isHttps(list.ArchiveUrl)) return std::nullopt;
    return list;
}

QString ExtractUrlFileName(const QString& Url) {
    const int cut = std::max(Url.lastIndexOf(QLatin1Char('/')), Url.lastIndexOf(QLatin1Char('\\')));
    return Url.mid(cut + 1);
}

namespace {

namespace vp = vx::platform;

std::string native(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// A folder of our own beside the plug-in folder, on its volume, so that its files move into the
// plug-in folder by rename; removed with everything below it at the end.
class TStagingFolder {
public:
    explicit TStagingFolder(const QString& Target) {
        QString target = Target;
        while (target.size() > 1 && target.endsWith(QLatin1Char('/'))) target.chop(1);
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) return;
        const QString parent = slash == 0 ? QStringLiteral("/") : target.left(slash);
        parent_.reset(vp::openNoFollow(native(parent), O_PATH | O_DIRECTORY));
        if (!parent_.ok()) return;
        for (int attempt = 0; attempt < 16 && name_.empty(); ++attempt) {
            const std::string name = "." + native(target.mid(slash + 1)) + ".vx-new-" +
                                     std::to_string(QRandomGenerator::system()->generate64());
            if (::mkdirat(parent_.get(), name.c_str(), 0700) == 0) name_ = name;
            else if (errno != EEXIST) return;
        }
        if (name_.empty()) return;
        fd_.reset(vp::openEntry(parent_.get(), name_, O_RDONLY | O_DIRECTORY));
        path_ = (parent == QLatin1String("/") ? QString() : parent) + QLatin1Char('/') +
                QFile::decodeName(name_.c_str());
    }
    ~TStagingFolder() {
        if (!fd_.ok()) return;
        removeBelow(fd_.get());
        fd_.reset();
        ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
    }
    TStagingFolder(const TStagingFolder&) = delete;
    TStagingFolder& operator=(const TStagingFolder&) = delete;

    bool Ok() const { return fd_.ok(); }
    const QString& Path() const { return path_; }

private:
    // Only what this program put there: plain files and folders, no link followed.
    static void removeBelow(int dir) {
        vp::UniqueFd copy(::dup(dir));
        DIR* listing = copy.ok() ? ::fdopendir(copy.get()) : nullptr;
        if (!listing) return;
        copy.release();
        std::vector<std::pair<std::string, bool>> entries;
        while (dirent* e = ::readdir(listing)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                entries.emplace_back(name, S_ISDIR(st.st_mode));
        }
        ::closedir(listing);
        for (const auto& [name, folder] : entries) {
            if (folder) {
                vp::UniqueFd sub(vp::openEntry(dir, name, O_RDONLY | O_DIRECTORY));
                if (sub.ok()) removeBelow(sub.get());
            }
            ::unlinkat(dir, name.c_str(), folder ? AT_REMOVEDIR : 0);
        }
    }

    vp::UniqueFd parent_, fd_;
    std::string name_;
    QString path_;
};

// Moves the staged files over into the plug-in folder: each file that stands there already goes
// into the staging folder under a name of its own first, so that a step that fails can put back
// every file and take out every one added. 0 or the errno of the step that failed.
class TSetMove {
public:
    TSetMove(const QString& Staging, const QString& Target) : staging_(Staging), target_(Target) {}
    ~TSetMove() {
        if (!committed_) rollBack();
    }
    TSetMove(const TSetMove&) = delete;
    TSetMove& operator=(const TSetMove&) = delete;

    int Move(const QString& Name) {
        const qsizetype slash = Name.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : Name.left(slash);
        const std::string leaf = native(Name.mid(slash + 1));
        vp::UniqueFd from(vp::openNoFollow(native(below(staging_, folder)), O_PATH | O_DIRECTORY));
        if (!from.ok()) return errno;
        const QString liveFolder = below(target_, folder);
        if (const int error = makeLiveFolders(folder)) return error;
        vp::UniqueFd to(vp::openNoFollow(native(liveFolder), O_PATH | O_DIRECTORY));
        if (!to.ok()) return errno;
        Step step{Name, std::string(), false};
        struct stat old {};
        if (::fstatat(to.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
            // A folder, link or device where the set has a file is not the set's to replace.
            if (!S_ISREG(old.st_mode)) return EISDIR;
            step.kept = ".vx-old-" + std::to_string(steps_.size());
            if (const int error = vp::renameEntryNoReplace(to.get(), leaf, root(), step.kept)) return error;
        } else if (errno != ENOENT) {
            return errno;
        }
        const int error = vp::renameEntryNoReplace(from.get(), leaf, to.get(), leaf);
        step.placed = error == 0;
        steps_.push_back(step);
        return error;
    }
    void Commit() { committed_ = true; }

private:
    struct Step {
        QString name;
        std::string kept;  // the name of the file it replaced in the staging folder's top
        bool placed;
    };

    static QString below(const QString& Top, const QString& Folder) {
        return Folder.isEmpty() ? Top : Top + QLatin1Char('/') + Folder;
    }

    int root() {
        if (!rootFd_.ok()) rootFd_.reset(vp::openNoFollow(native(staging_), O_PATH | O_DIRECTORY));
        return rootFd_.get();
    }

    // The set's sub-folders that the plug-in folder lacks, made and noted for a roll-back.
    int makeLiveFolders(const QString& Folder) {
        if (Folder.isEmpty()) return 0;
        QString path;
        for (const QString& part : Folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
            const std::string full = native(target_ + QLatin1Char('/') + path);
            struct stat st {};
            vp::HeldEntry held;
            if (!vp::holdEntry(full, held)) return errno;
            if (::fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            if (::mkdirat(held.folder.get(), held.name.c_str(), 0755) != 0) return errno;
            madeFolders_.push_back(full);
        }
        return 0;
    }

    void rollBack() {
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            const qsizetype slash = step->name.lastIndexOf(QLatin1Char('/'));
            const QString folder = slash < 0 ? QString() : step->name.left(slash);
            const std::string leaf = native(step->name.mid(slash + 1));
            vp::UniqueFd to(vp::openNoFollow(native(below(target_, folder)), O_PATH | O_DIRECTORY));
            vp::UniqueFd from(vp::openNoFollow(native(below(staging_, folder)), O_PATH | O_DIRECTORY));
            if (!to.ok() || !from.ok()) continue;
            if (step->placed) vp::renameEntryNoReplace(to.get(), leaf, from.get(), leaf);
            if (!step->kept.empty()) vp::renameEntryNoReplace(root(), step->kept, to.get(), leaf);
        }
        for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) ::rmdir(folder->c_str());
    }

    QString staging_, target_;
    vp::UniqueFd rootFd_;
    std::vector<Step> steps_;
    std::vector<std::string> madeFolders_;
    bool committed_ = false;
};

}  // namespace

TUnzipResult UnzipArchive(const QString& ZipFile, const QString& TargetDir,
                          const TUnzipEvents& Events) {
    TUnzipResult result;
    if (!vp::UniqueFd(vp::openNoFollow(native(ZipFile), O_RDONLY)).ok()) {
        result.Error = QStringLiteral("Das Plug-In Archiv fehlt: %1").arg(ZipFile);
        return result;
    }
    // Every entry is read and checked before the first one is written, so a refused archive leaves
    // the plug-in folder as it was.
    std::vector<vx::base::TArchiveEntry> entries;
    if (!vx::base::ReadCheckedArchive(ZipFile, entries, result.Error)) return result;

    QString target = TargetDir;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/'))) target.chop(1);
    if (const int error = vp::makeFolders(native(target), 0755)) {
        result.Error = QStringLiteral("Der Plug-In Ordner %1 kann nicht angelegt werden: %2")
                           .arg(target, QString::fromStdString(vx::platform::errorText(error)));
        return result;
    }
    // The whole set is written beside the plug-in folder first: a download or a volume that
    // fails half-way leaves the folder as it was, never a mix of old and new plug-ins.
    TStagingFolder staging(target);
    if (!staging.Ok()) {
        result.Error = QStringLiteral("Neben dem Plug-In Ordner %1 kann kein Ordner zum Auspacken angelegt werden: %2")
                           .arg(target, QString::fromStdString(vx::platform::errorText(errno)));
        return result;
    }
    const int total = int(entries.size());
    int current = 1;
    QStringList files;
    for (const vx::base::TArchiveEntry& entry : entries) {
        if (Events.EntryStarted) Events.EntryStarted(entry.Name);
        const QString staged = staging.Path() + QLatin1Char('/') + entry.Name;
        if (entry.Folder) {
            if (vp::makeFolders(native(staged), 0755) != 0) {
                result.Error =
                    QStringLiteral("Ordner %1 konnte nicht angelegt werden").arg(entry.Name);
                return result;
            }
        } else {
            vp::makeFolders(native(staged.left(staged.lastIndexOf(QLatin1Char('/')))), 0755);
            // Plug-ins are text the engine reads; nothing of them is started as a program file.
            vp::SaveOptions options;
            options.newFileMode = 0644;
            const int rc = vp::saveFile(native(staged), entry.Data.constData(), size_t(entry.Data.size()), options);
            if (rc != 0) {
                result.Error = QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                   .arg(entry.Name, QString::fromStdString(vx::platform::errorText(rc)));
                return result;
            }
            files << entry.Name;
        }
        if (Events.Progress) Events.Progress(int(std::lround(double(current) / total * 100)));
        ++current;
    }
    // Everything is written: the set moves in, or, when one step fails, everything goes back.
    TSetMove move(staging.Path(), target);
    for (const QString& file : files) {
        if (const int error = move.Move(file)) {
            result.Error = QStringLiteral("%1 konnte nicht in den Plug-In Ordner übernommen werden: %2")
                               .arg(file, QString::fromStdString(vx::platform::errorText(error)));
            return result;
        }
    }
    move.Commit();
    result.FilesWritten = int(files.size());
    result.Ok = true;
    return result;
}

TUnzipResult InstallPluginArchive(const QByteArray& Archive, const QByteArray& Signature,
                                  const QString& ArchiveName, const QString& PluginPath,
                                  const QString& TempFolder, const TUnzipEvents& Events) {
    TUnzipResult result;
    const QByteArray key = vx::base::UpdatePublicKey();
    if (key.size() != 32) {
        result.Error = QStringLiteral("Dieses Programm kennt keinen Schlüssel für Plug-In "
                                      "Archive; es wird nichts installiert");
        return result;
    }
    vx::base::TPrivateFolder folder(TempFolder, QStringLiteral("vx-plugins"));
    if (!folder.Ok()) {
        result.Error = QStringLiteral("Kein privater temporärer Ordner für die Plug-Ins");
        return result;
    }
    QString name = ArchiveName;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        name = QStringLiteral("plugins.zip");
    const QString file = folder.Save(name, Archive);
    if (file.isEmpty()) {
        result.Error = QStringLiteral("Das Plug-In Archiv konnte nicht gespeichert werden");
        return result;
    }
    // What is checked is what lies in the folder and is then unpacked.
    const QByteArray stored = vx::base::ReadFileNoFollow(file);
    if (stored != Archive || !vx::base::VerifyUpdateSignature(stored, Signature, key)) {
        result.Error = QStringLiteral("Das Plug-In Archiv ist nicht vom Hersteller signiert und "
                                      "wurde gelöscht");
        return result;
    }
    return UnzipArchive(file, PluginPath, Events);
}

QString DownloadErrorText(const vx::base::TWebCopy::Result& Result, const QUrl& Url, int& Kind) {
    Kind = 2;
    const int status = Result.HttpStatus;
    if (!vx::base::TWebCopy::IsAllowedUrl(Url) || status == 404 || status == 410) {
        Kind = 0;
        return QStringLiteral("Fehler: URL ungültig %1").arg(Url.toDisplayString(QUrl::RemoveUserInfo));
    }
    if (status == 0)
        return QStringLiteral("Fehler: Kann Verbindung zum Internet nicht herstellen");
    // A redirect is answered only when it was refused, which the reason says.
    if (status != 200 && (status < 300 || status > 399))
        return QStringLiteral("Fehler: - Fehlercode %1").arg(status);
    return QStringLiteral("Fehler: %1 - Fehlercode %2").arg(Result.Error).arg(status);
}

TPluginCheckResult CheckForNewPlugins(const TPluginCheckOptions& Options) {
    TPluginCheckResult result;
    auto fetch = [&Options](const QUrl& url) {
        vx::base::TWebCopy copy;
        copy.ConnectTimeoutMs = Options.ConnectTimeoutMs;
        copy.TransferTimeoutMs = Options.TransferTimeoutMs;
        if (Options.TransferRuns) Options.TransferRuns(&copy);
        vx::base::TWebCopy::Result fetched = copy.Get(url);
        if (Options.TransferRuns) Options.TransferRuns(nullptr);
        return fetched;
    };
    auto canceled = [&Options, &result](const vx::base::TWebCopy::Result* fetched = nullptr) {
        if (!(fetched && fetched->Canceled) &&
            !(Options.CancelRequested && Options.CancelRequested()))
            return false;
        result.Outcome = TPluginCheck::Canceled;
        result.Detail.clear();
        return true;
    };
    if (!isHttps(Options.ListUrl)) {
        result.Detail = DownloadErrorText({}, Options.ListUrl, result.DetailKind);
        return result;
    }
    if (canceled()) return result;
    const vx::base::TWebCopy::Result listed = fetch(Options.ListUrl);
    if (canceled(&listed)) return result;
    if (!listed.Ok) {
        result.Detail = DownloadErrorText(listed, Options.ListUrl, result.DetailKind);
        return result;
    }
    const std::optional<TPluginList> list = ParsePluginList(listed.Data, Options.DefaultArchive);
    if (!list) {
        result.Detail = QStringLiteral("Die Plug-In Liste nennt keine https-Adresse");
        return result;
    }
    result.Version = list->VersionNr;
    if (list->VersionNr == Options.LastVersion) {
        result.Outcome = TPluginCheck::UpToDate;
        return result;
    }
    if (!list->HasCompact) {
        result.Outcome = TPluginCheck::NoCompact;
        return result;
    }
    if (Options.ArchiveTransferStarts) Options.ArchiveTransferStarts();
    if (canceled()) return result;
    const vx::base::TWebCopy::Result archive = fetch(list->ArchiveUrl);
    if (canceled(&archive)) return result;
    if (!archive.Ok) {
        result.Outcome = TPluginCheck::TransferFailed;
        result.Detail = DownloadErrorText(archive, list->ArchiveUrl, result.DetailKind);
        return result;
    }
    QUrl signatureUrl = list->ArchiveUrl;
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    const vx::base::TWebCopy::Result signature = fetch(signatureUrl);
    if (canceled(&signature)) return result;
    if (Options.InstallStarts) Options.InstallStarts();
    if (!signature.Ok) {
        result.Outcome = TPluginCheck::InstallFailed;
        int kind = 2;
        result.Detail = QStringLiteral("Keine Signatur zum Plug-In Archiv: %1")
                            .arg(DownloadErrorText(signature, signatureUrl, kind));
        return result;
    }
    const TUnzipResult installed = InstallPluginArchive(
        archive.Data, signature.Data, ExtractUrlFileName(list->ArchiveUrl.path()),
        Options.PluginPath, Options.TempFolder, Options.Events);
    result.Outcome = installed.Ok ? TPluginCheck::Installed : TPluginCheck::InstallFailed;
    result.Detail = installed.Error;
    return result;
}

QString PluginCheckMessage(TPluginCheck Outcome) {
    switch (Outcome) {
    case TPluginCheck::ListFailed:
        return QStringLiteral(
            "Kann Informationen über Plugins nicht laden. Bitte stellen Sie sicher, dass kein "
            "Firewall oder Antivirenprogramm Vellumtrex Rirozere daran hindert, auf das Internet "
            "zuzugreifen!");
    case TPluginCheck::UpToDate:
        return QStringLiteral("Ihre Plug-Ins sind auf dem aktuellen Stand");
    case TPluginCheck::NoCompact:
    case TPluginCheck::Canceled:
        return {};
    case TPluginCheck::TransferFailed:
        return QStringLiteral("Bei der Übertragung der Plug-Ins sind Fehler aufgetreten");
    case TPluginCheck::InstallFailed:
        return QStringLiteral("Keine neueren Plugins gefunden oder Fehler bei der Installation");
    case TPluginCheck::Installed:
        return QStringLiteral("Die Übertragung der Plug-Ins ist abgeschlossen. Vellumtrex "
                              "Rirozere lädt jetzt die aktuellen Versionen");
    }
    return {};
}

}  // namespace vx::cleaning
