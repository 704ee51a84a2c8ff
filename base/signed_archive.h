#pragma once
// Signed archives from our web server (program updates, the plug-in set): the Ed25519 check
// against the suite's public key (a build setting), a private folder the archive waits in, and the
// reading of an archive whose entries are all checked before one of them is used. Both installers
// share these, so an archive is judged by one set of rules wherever it comes from.
#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor_walk.h"

namespace vx::base {

// The suite's public key (32 bytes); empty when the build has none, and then nothing installs.
QByteArray UpdatePublicKey();
void SetUpdatePublicKeyForTesting(std::optional<QByteArray> Key);
// Ed25519 over Data; the signature as 64 raw bytes or their base64 text.
bool VerifyUpdateSignature(const QByteArray& Data, const QByteArray& Signature,
                           const QByteArray& PublicKey);

struct TArchiveEntry {
    QString Name;  // relative, '/'-separated, a folder ends in '/'
    QByteArray Data;
    bool Folder = false;
    bool Executable = false;
};

// Every entry of the ZIP archive, read and checked: a relative name without "..", ".", "\", ":"
// or NUL, only plain files and folders, sizes and checksums as declared, limits on count and total
// size. False with the reason (German, for the user) at the first entry that fails; then nothing
// of the archive may be used.
bool ReadCheckedArchive(const QString& File, std::vector<TArchiveEntry>& Entries, QString& Error);

// A folder of mode 0700 below Temp under a random name, made with no link followed; removed with
// the files saved in it when it goes.
class TPrivateFolder {
  public:
    explicit TPrivateFolder(const QString& Temp, const QString& Prefix);
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;
    bool Ok() const { return !path_.isEmpty(); }
    QString Path() const { return path_; }
    // The saved file's path, empty when it could not be written.
    QString Save(const QString& Name, const QByteArray& Data);

  private:
    vx::platform::HeldEntry parent_;
    QString path_;
    std::vector<std::string> files_;
};

// The file's bytes, read with no link followed; empty on any error.
QByteArray ReadFileNoFollow(const QString& File);

}  // namespace vx::base
