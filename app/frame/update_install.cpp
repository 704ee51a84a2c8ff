#include "app/frame/update_install.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include <minizip/unzip.h>

#include "platform/descriptor_walk.h"
#include "platform/file_save.h"

#ifndef VX_UPDATE_PUBLIC_KEY
#define VX_UPDATE_PUBLIC_KEY ""
#endif

namespace vx::app {

namespace {

std::optional<QByteArray> keyOverride;

const QRegularExpression kVersion(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));

constexpr qint64 kMaxUnpacked = qint64(1) << 30;
constexpr int kMaxEntries = 10000;

struct Entry {
    QString name;
    QByteArray data;
    bool folder = false;
    bool executable = false;
};

// The entries of the archive, all checked before one of them is used.
bool readArchive(const QString& file, std::vector<Entry>& entries, QString& error) {
    unzFile zip = unzOpen64(QFile::encodeName(file).constData());
    if (!zip) {
        error = QStringLiteral("Das Archiv ist kein ZIP-Archiv");
        return false;
    }
    std::unique_ptr<void, int (*)(unzFile)> closer(zip, unzClose);
    qint64 total = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        if (int(entries.size()) >= kMaxEntries) {
            error = QStringLiteral("Das Archiv enthält zu viele Einträge");
            return false;
        }
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            error = QStringLiteral("Ein Eintrag des Archivs ist nicht lesbar");
            return false;
        }
        Entry entry;
        entry.name = QString::fromUtf8(name);
        const quint32 unixMode = quint32(info.external_fa >> 16);
        const bool madeOnUnix = (info.version >> 8) == 3;
        // Nothing may land outside the program folder or point elsewhere.
        const QStringList parts = entry.name.split(QLatin1Char('/'));
        bool bad = entry.name.isEmpty() || entry.name.startsWith(QLatin1Char('/')) ||
                   entry.name.contains(QLatin1Char('\\')) || entry.name.contains(QChar(0)) ||
                   entry.name.contains(QLatin1Char(':'));
        for (int i = 0; i < parts.size(); ++i) {
            const QString& part = parts[i];
            if (part == QLatin1String("..") || part == QLatin1String(".") ||
                (part.isEmpty() && i != parts.size() - 1))
                bad = true;
        }
        if (bad) {
            error = QStringLiteral("Das Archiv enthält einen unzulässigen Namen: %1").arg(entry.name);
            return false;
        }
        if (madeOnUnix && unixMode != 0 && !S_ISREG(unixMode) && !S_ISDIR(unixMode)) {
            error = QStringLiteral("Das Archiv enthält eine Verknüpfung oder Sonderdatei: %1")
                        .arg(entry.name);
            return false;
        }
        entry.folder = entry.name.endsWith(QLatin1Char('/')) || (madeOnUnix && S_ISDIR(unixMode));
        entry.executable = madeOnUnix && (unixMode & 0111);
        if (!entry.folder) {
            total += qint64(info.uncompressed_size);
            if (total > kMaxUnpacked) {
                error = QStringLiteral("Das Archiv ist zu groß");
                return false;
            }
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                error = QStringLiteral("Ein Eintrag des Archivs ist nicht lesbar");
                return false;
            }
            // The declared size is only a claim of the archive: the entry grows with what really
            // comes out of it, and more than declared is as damaged as less.
            const qint64 declared = qint64(info.uncompressed_size);
            bool fits = true;
            int n = 0;
            char chunk[64 * 1024];
            while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
                if (entry.data.size() + n > declared) {
                    fits = false;
                    break;
                }
                entry.data.append(chunk, n);
            }
            const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
            if (!fits || n < 0 || entry.data.size() != declared || !crcOk) {
                error = QStringLiteral("Ein Eintrag des Archivs ist beschädigt: %1").arg(entry.name);
                return false;
            }
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        error = QStringLiteral("Das Archiv ist leer");
        return false;
    }
    return true;
}

// A private folder below the temporary folder, made with no link followed; removed with all its
// files when it goes.
class PrivateFolder {
  public:
    explicit PrivateFolder(const QString& temp) {
        for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
            const QString candidate =
                QStringLiteral("%1/vx-update-%2").arg(temp).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
            vx::platform::HeldEntry held;
            if (!vx::platform::holdEntry(QFile::encodeName(candidate).toStdString(), held)) return;
            if (mkdirat(held.folder.get(), held.name.c_str(), 0700) == 0) {
                parent_ = std::move(held);
                path_ = candidate;
            } else if (errno != EEXIST) {
                return;
            }
        }
    }
    ~PrivateFolder() {
        if (path_.isEmpty()) return;
        vx::platform::UniqueFd dir(vx::platform::openEntry(parent_.folder.get(), parent_.name,
                                                           O_RDONLY | O_DIRECTORY));
        if (dir.ok())
            for (const std::string& name : files_) unlinkat(dir.get(), name.c_str(), 0);
        unlinkat(parent_.folder.get(), parent_.name.c_str(), AT_REMOVEDIR);
    }
    bool ok() const { return !path_.isEmpty(); }
    QString save(const QString& name, const QByteArray& data) {
        files_.push_back(name.toStdString());
        const QString file = path_ + QLatin1Char('/') + name;
        vx::platform::SaveOptions options;
        options.newFileMode = 0600;
        return vx::platform::saveFile(QFile::encodeName(file).toStdString(), data.constData(),
                                      size_t(data.size()), options) == 0
                   ? file
                   : QString();
    }

  private:
    vx::platform::HeldEntry parent_;
    QString path_;
    std::vector<std::string> files_;
};

QByteArray readBack(const QString& file) {
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(QFile::encodeName(file).toStdString(), O_RDONLY));
    QByteArray data;
    if (!fd.ok()) return data;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        data.append(buffer, n);
    }
    return data;
}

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

QByteArray UpdatePublicKey() {
    if (keyOverride) return *keyOverride;
    return QByteArray::fromHex(QByteArrayLiteral(VX_UPDATE_PUBLIC_KEY));
}

void SetUpdatePublicKeyForTesting(std::optional<QByteArray> Key) { keyOverride = std::move(Key); }

bool VerifyUpdateSignature(const QByteArray& Data, const QByteArray& Signature,
                           const QByteArray& PublicKey) {
    if (PublicKey.size() != 32) return false;
    QByteArray signature = Signature;
    if (signature.size() != 64) signature = QByteArray::fromBase64(Signature.trimmed());
    if (signature.size() != 64) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(PublicKey.constData()), 32);
    if (!key) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                               64, reinterpret_cast<const unsigned char*>(Data.constData()),
                               size_t(Data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

QString CheckUpdateArchive(const QString& File) {
    std::vector<Entry> entries;
    QString error;
    return readArchive(File, entries, error) ? QString() : error;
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
    PrivateFolder folder(TempFolder);
    if (!folder.ok()) {
        result.Error = QStringLiteral("Kein privater temporärer Ordner für die Aktualisierung");
        return result;
    }
    const QString file = folder.save(QStringLiteral("update.zip"), Archive);
    if (file.isEmpty()) {
        result.Error = QStringLiteral("Die Aktualisierung konnte nicht gespeichert werden");
        return result;
    }
    // What is checked is what lies in the folder and is then unpacked.
    const QByteArray stored = readBack(file);
    if (stored != Archive || !VerifyUpdateSignature(stored, Signature, key)) {
        result.Error = QStringLiteral("Die Aktualisierung ist nicht vom Hersteller signiert und "
                                      "wurde gelöscht.");
        return result;
    }
    std::vector<Entry> entries;
    if (!readArchive(file, entries, result.Error)) return result;

    const QString root = ProgramFolder.endsWith(QLatin1Char('/')) ? ProgramFolder
                                                                   : ProgramFolder + QLatin1Char('/');
    for (const Entry& entry : entries) {
        const QString target = root + entry.name;
        if (entry.folder) {
            if (vx::platform::makeFolders(QFile::encodeName(target).toStdString(), 0755) != 0) {
                result.Error = QStringLiteral("Ordner %1 konnte nicht angelegt werden").arg(entry.name);
                return result;
            }
            continue;
        }
        const int slash = target.lastIndexOf(QLatin1Char('/'));
        vx::platform::makeFolders(QFile::encodeName(target.left(slash)).toStdString(), 0755);
        vx::platform::SaveOptions options;
        options.newFileMode = entry.executable ? 0755 : 0644;
        const int rc = vx::platform::saveFile(QFile::encodeName(target).toStdString(),
                                              entry.data.constData(), size_t(entry.data.size()),
                                              options);
        if (rc != 0) {
            result.Error = QStringLiteral("%1 konnte nicht ersetzt werden: %2")
                               .arg(entry.name, QString::fromLocal8Bit(std::strerror(rc)));
            return result;
        }
        ++result.FilesReplaced;
    }
    result.Ok = true;
    return result;
}

}  // namespace vx::app
