#pragma once
// Newer builds of the program: our update control file names the newest version and where its
// archive and the archive's signature lie. An archive is installed only when its Ed25519
// signature over all its bytes checks out against the suite's public key (a build setting); it
// is kept in a private temporary folder until then, deleted afterwards in any case, and unpacked
// only when every entry is a plain file or folder inside the program folder. The files replace the
// program folder's files one by one, each written beside its target and renamed onto it.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "base/signed_archive.h"

namespace vx::app {

// The control file:
//   [Update]
//   Version=8.1.0.0
//   Archive=https://.../Quillmark-8.1.0.0.zip
//   Signature=https://.../Quillmark-8.1.0.0.zip.sig
struct TUpdateInfo {
    QString Version;
    QUrl Archive;
    QUrl Signature;
};
// None when the text is not such a file, the version is not dotted numbers or an address is not
// https.
std::optional<TUpdateInfo> ParseUpdateControlFile(const QByteArray& Text);
// Dotted numbers compared part by part ("8.10" > "8.9"); false for anything else.
bool IsNewerVersion(const QString& Offered, const QString& Running);

// The key and the signature check are shared with the plug-in download.
using vx::base::SetUpdatePublicKeyForTesting;
using vx::base::UpdatePublicKey;
using vx::base::VerifyUpdateSignature;

// The checks an archive passes before anything of it is used (names, kinds, sizes, checksums of
// every entry): empty when it may be unpacked, else the reason for the user.
QString CheckUpdateArchive(const QString& File);

struct TInstallResult {
    bool Ok = false;
    QString Error;  // German, for the user
    int FilesReplaced = 0;
};

// Checks and installs a downloaded archive into ProgramFolder. The archive is first written to
// a private folder below TempFolder and removed again whatever the outcome.
TInstallResult InstallUpdateArchive(const QByteArray& Archive, const QByteArray& Signature,
                                    const QString& ProgramFolder, const QString& TempFolder);

}  // namespace vx::app
