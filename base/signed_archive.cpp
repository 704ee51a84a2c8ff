#include "base/signed_archive.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <memory>

#include <minizip/unzip.h>

#include "platform/file_save.h"

#ifndef VX_UPDATE_PUBLIC_KEY
#define VX_UPDATE_PUBLIC_KEY ""
#endif

namespace vx::base {

namespace {

std::optional<QByteArray> keyOverride;

constexpr qint64 kMaxUnpacked = qint64(1) << 30;
constexpr int kMaxEntries = 10000;

}  // namespace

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

bool ReadCheckedArchive(const QString& File, std::vector<TArchiveEntry>& Entries, QString& Error) {
    const QString& file = File;
    std::vector<TArchiveEntry>& entries = Entries;
    QString& error = Error;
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
        TArchiveEntry entry;
        entry.Name = QString::fromUtf8(name);
        const quint32 unixMode = quint32(info.external_fa >> 16);
        const bool madeOnUnix = (info.version >> 8) == 3;
        // Nothing may land outside the program folder or point elsewhere.
        const QStringList parts = entry.Name.split(QLatin1Char('/'));
        bool bad = entry.Name.isEmpty() || entry.Name.startsWith(QLatin1Char('/')) ||
                   entry.Name.contains(QLatin1Char('\\')) || entry.Name.contains(QChar(0)) ||
                   entry.Name.contains(QLatin1Char(':'));
        for (int i = 0; i < parts.size(); ++i) {
            const QString& part = parts[i];
            if (part == QLatin1String("..") || part == QLatin1String(".") ||
                (part.isEmpty() && i != parts.size() - 1))
                bad = true;
        }
        if (bad) {
            error = QStringLiteral("Das Archiv enthält einen unzulässigen Namen: %1").arg(entry.Name);
            return false;
        }
        if (madeOnUnix && unixMode != 0 && !S_ISREG(unixMode) && !S_ISDIR(unixMode)) {
            error = QStringLiteral("Das Archiv enthält eine Verknüpfung oder Sonderdatei: %1")
                        .arg(entry.Name);
            return false;
        }
        entry.Folder = entry.Name.endsWith(QLatin1Char('/')) || (madeOnUnix && S_ISDIR(unixMode));
        entry.Executable = madeOnUnix && (unixMode & 0111);
        if (!entry.Folder) {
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
                if (entry.Data.size() + n > declared) {
                    fits = false;
                    break;
                }
                entry.Data.append(chunk, n);
            }
            const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
            if (!fits || n < 0 || entry.Data.size() != declared || !crcOk) {
                error = QStringLiteral("Ein Eintrag des Archivs ist beschädigt: %1").arg(entry.Name);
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

TPrivateFolder::TPrivateFolder(const QString& Temp, const QString& Prefix) {
    for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
        const QString candidate = QStringLiteral("%1/%2-%3")
                                      .arg(Temp, Prefix)
                                      .arg(QRandomGenerator::system()->generate64(), 16, 16,
                                           QLatin1Char('0'));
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

TPrivateFolder::~TPrivateFolder() {
    if (path_.isEmpty()) return;
    vx::platform::UniqueFd dir(
        vx::platform::openEntry(parent_.folder.get(), parent_.name, O_RDONLY | O_DIRECTORY));
    if (dir.ok())
        for (const std::string& name : files_) unlinkat(dir.get(), name.c_str(), 0);
    unlinkat(parent_.folder.get(), parent_.name.c_str(), AT_REMOVEDIR);
}

QString TPrivateFolder::Save(const QString& Name, const QByteArray& Data) {
    files_.push_back(Name.toStdString());
    const QString file = path_ + QLatin1Char('/') + Name;
    vx::platform::SaveOptions options;
    options.newFileMode = 0600;
    return vx::platform::saveFile(QFile::encodeName(file).toStdString(), Data.constData(),
                                  size_t(Data.size()), options) == 0
               ? file
               : QString();
}

QByteArray ReadFileNoFollow(const QString& File) {
    const QString& file = File;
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

}  // namespace vx::base
