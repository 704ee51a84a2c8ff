#pragma once
// What the tests of signed downloads make for themselves: an Ed25519 key pair and zip archives
// whose entries carry the modes the test gives them.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/evp.h>

#include <minizip/zip.h>

#include <tuple>
#include <vector>

namespace vxtest {

// An Ed25519 key pair made for the test.
struct SigningKey {
    EVP_PKEY* key = nullptr;
    SigningKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    QByteArray publicKey() const {
        QByteArray out(32, '\0');
        size_t n = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &n);
        return out;
    }
    QByteArray sign(const QByteArray& data) const {
        QByteArray out(64, '\0');
        size_t n = 64;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return out;
    }
};

// A zip archive of (name, content, unix mode) entries, made on "unix" so the modes count; its
// bytes are returned.
inline QByteArray makeZip(const QString& file, const std::vector<std::tuple<QString, QByteArray, int>>& entries) {
    zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
    for (const auto& [name, data, mode] : entries) {
        zip_fileinfo info{};
        info.external_fa = uLong(mode) << 16;
        zipOpenNewFileInZip4_64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, 6, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 0);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace vxtest
