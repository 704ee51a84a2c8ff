#include "app/frame/update_install.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <vector>

#include "base/signed_archive.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::app {

namespace {

const QRegularExpression kVersion(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));

}  // namespace

std::optional<TUpdateInfo> ParseUpdateControlFile(const QByteArray& Text) {
    if (Text.size() > 64 * 1024) return std::nullopt;
    TUpdateInfo info;
    bool inSection = false;
    for (QByteArray raw : Text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1String("[Update]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("version")) info.Version = value;
        else if (key == QLatin1String("archive")) info.Archive = QUrl(value, QUrl::StrictMode);
        else if (key == QLatin1String("signature")) info.Signature = QUrl(value, QUrl::StrictMode);
    }
    auto https = [](const QUrl& url) {
        return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    };
    if (!kVersion.match(info.Version).hasMatch() || !https(info.Archive) || !https(info.Signature))
        return std::nullopt;
    return info;
}

bool IsNewerVersion(const QString& Offered, const QString& Running) {
    if (!kVersion.match(Offered).hasMatch() || !kVersion.match(Running).hasMatch()) return false;
    const QStringList a = Offered.split(QLatin1Char('.'));
    const QStringList b = Running.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const qint64 x = i < a.size() ? a[i].toLongLong() : 0;
        const qint64 y = i < b.size() ? b[i].toLongLong() : 0;
        if (x != y) return x > y;
    }
    return false;
}

QString CheckUpdateArchive(const QString& File) {
    std::vector<vx::base::TArchiveEntry> entries;
    QString error;
    return vx::base::ReadCheckedArchive(File, entries, error) ? QString() : error;
}

TInstallResult InstallUpdateArchive(const QByteArray& Archive, const QByteArray& Signature,
                                    const QString& ProgramFolder, const QString& TempFolder) {
    TInstallResult result;
    const QByteArray key = UpdatePublicKey();
    if (key.size() != 32) {
        result.Error = QStringLiteral("Dieses Programm kennt keinen Schlüssel für Aktualisierungen; "
                                      "die Aktualisierung wird nicht installiert.");
        return result;
    }
    vx::base::TPrivateFolder folder(TempFolder, QStringLiteral("vx-update"));
    if (!folder.Ok()) {
        result.Error = QStringLiteral("Kein privater temporärer Ordner für die Aktualisierung");
        return result;
    }
    const QString file = folder.Save(QStringLiteral("update.zip"), Archive);
    if (file.isEmpty()) {
        result.Error = QStringLiteral("Die Aktualisierung konnte nicht gespeichert werden");
        return result;
    }
    // What is checked is what lies in the folder and is then unpacked.
    const QByteArray stored = vx::base::ReadFileNoFollow(file);
    if (stored != Archive || !VerifyUpdateSignature(stored, Signature, key)) {
        result.Error = QStringLiteral("Die Aktualisierung ist nicht vom Hersteller signiert und "
                                      "wurde gelöscht.");
        return result;
    }
    std::vector<vx::base::TArchiveEntry> entries;
    if (!vx::base::ReadCheckedArchive(file, entries, result.Error)) return result;

    const QString root = ProgramFolder.endsWith(QLatin1Char('/')) ? ProgramFolder
                                                                   : ProgramFolder + QLatin1Char('/');
    for (const vx::base::TArchiveEntry& entry : entries) {
        const QString target = root + entry.Name;
        if (entry.Folder) {
            if (vx::platform::makeFolders(QFile::encodeName(target).toStdString(), 0755) != 0) {
                result.Error = QStringLiteral("Ordner %1 konnte nicht angelegt werden").arg(entry.Name);
                return result;
            }
            continue;
        }
        const int slash = target.lastIndexOf(QLatin1Char('/'));
        vx::platform::makeFolders(QFile::encodeName(target.left(slash)).toStdString(), 0755);
        vx::platform::SaveOptions options;
        options.newFileMode = entry.Executable ? 0755 : 0644;
        const int rc = vx::platform::saveFile(QFile::encodeName(target).toStdString(),
                                              entry.Data.constData(), size_t(entry.Data.size()),
                                              options);
        if (rc != 0) {
            result.Error = QStringLiteral("%1 konnte nicht ersetzt werden: %2")
                               .arg(entry.Name, QString::fromStdString(vx::platform::errorText(rc)));
            return result;
        }
        ++result.FilesReplaced;
    }
    result.Ok = true;
    return result;
}

}  // namespace vx::app
