#include "cleaning/plugin_update.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/quillmark_global_vars.h"
#include "base/signed_archive.h"
#include "base/web_copy.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"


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

TUnzipResult UnzipArchive(const QString& ZipFile, const QString& TargetDir,
                          const TUnzipEvents& Events) {
    TUnzipResult result;
    if (!vx::platform::UniqueFd(
             vx::platform::openNoFollow(QFile::encodeName(ZipFile).toStdString(), O_RDONLY))
             .ok()) {
        result.Error = QStringLiteral("Das Plug-In Archiv fehlt: %1").arg(ZipFile);
        return result;
    }
    // Every entry is read and checked before the first one is written, so a refused archive leaves
    // the plug-in folder as it was.
    std::vector<vx::base::TArchiveEntry> entries;
    if (!vx::base::ReadCheckedArchive(ZipFile, entries, result.Error)) return result;

    const QString root =
        TargetDir.endsWith(QLatin1Char('/')) ? TargetDir : TargetDir + QLatin1Char('/');
    const int total = int(entries.size());
    int current = 1;
    for (const vx::base::TArchiveEntry& entry : entries) {
        if (Events.EntryStarted) Events.EntryStarted(entry.Name);
        const QString target = root + entry.Name;
        if (entry.Folder) {
            if (vx::platform::makeFolders(QFile::encodeName(target).toStdString(), 0755) != 0) {
                result.Error =
                    QStringLiteral("Ordner %1 konnte nicht angelegt werden").arg(entry.Name);
                return result;
            }
        } else {
            const int slash = target.lastIndexOf(QLatin1Char('/'));
            vx::platform::makeFolders(QFile::encodeName(target.left(slash)).toStdString(), 0755);
            // Plug-ins are text the engine reads; nothing of them is started as a program file.
            vx::platform::SaveOptions options;
            options.newFileMode = 0644;
            const int rc = vx::platform::saveFile(QFile::encodeName(target).toStdString(),
                                                  entry.Data.constData(),
                                                  size_t(entry.Data.size()), options);
            if (rc != 0) {
                result.Error = QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                   .arg(entry.Name, QString::fromLocal8Bit(std::strerror(rc)));
                return result;
            }
            ++result.FilesWritten;
        }
        if (Events.Progress) Events.Progress(int(std::lround(double(current) / total * 100)));
        ++current;
    }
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
