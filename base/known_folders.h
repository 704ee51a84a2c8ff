#pragma once
// The special folders of the user and the system: by CSIDL number (TTavoSpecialFolderInfo), as
// named properties (TTavoDirectories) and by known-folder identifier (GetKnownFolderPath). All of
// them answer from the shell-folder table of the platform layer (XDG locations).
#include "platform/shell_folders.h"

#include <QObject>
#include <QString>

#include <stdexcept>

namespace vx::base {

// A folder identifier outside the CSIDL table.
class ETavoShellFolders : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// CSIDL value of a constant name ("CSIDL_APPDATA"), ignoring the case of A-Z; -1 when unknown.
int CSIDLFromName(const QString& Name);

class TTavoSpecialFolderInfo : public QObject {
public:
    // Starts on the desktop (CSIDL 0).
    explicit TTavoSpecialFolderInfo(QObject* Owner = nullptr);

    int FolderID() const { return fFolderID; }
    // The same value: nothing happens. A value outside the table raises ETavoShellFolders
    // ("Invalid special folder ID") and leaves the object unchanged. Otherwise stores and refreshes.
    void SetFolderID(int Value);

    const QString& Path() const { return fPath; }  // no trailing "/"; empty for a virtual folder
    const QString& DisplayName() const { return fDisplayName; }
    bool IsVirtual() const { return fIsVirtual; }
    bool IsSupported() const { return fIsSupported; }

    // Asks the shell-folder table again. A folder with a path that does not exist is not
    // supported (the shell answers the same for a folder that is missing).
    virtual void Refresh();

private:
    int fFolderID = 0;
    QString fPath;
    QString fDisplayName;
    bool fIsVirtual = false;
    bool fIsSupported = false;
};

// Named folders. Every getter answers with a trailing "/" (except the system folders, which have
// none, and CurrentDirectory, which is given as the system gives it); empty when the folder has no
// counterpart here. Nothing raises.
class TTavoDirectories : public QObject {
public:
    explicit TTavoDirectories(QObject* Owner = nullptr) : QObject(Owner) {}

    // Entries of the per-user folder table, in this order.
    enum UserFolder {
        ufApplicationData, ufCache, ufCDBurning, ufCookies, ufDesktop, ufFavorites, ufFonts,
        ufHistory, ufLocalAppdata, ufLocalSettings, ufNetHood, ufPersonal, ufPrograms, ufRecent,
        ufSendTo, ufStartMenu, ufStartup, ufTemplates, ufCount
    };
    // Entries of the common-folder table, in this order.
    enum CommonFolder {
        cfCommonAdminTools, cfCommonAppData, cfCommonDesktop, cfCommonDocuments,
        cfCommonPrograms, cfCommonStartMenu, cfCommonStartup, cfCommonTemplates, cfCommonPersonal,
        cfAllUsersFavorites, cfCount
    };

    QString CurrentDirectory() const;
    QString WindowsDirectory() const;  // no trailing "/"
    QString SystemDirectory() const;   // no trailing "/"
    QString TempPath() const { return GetTempPath(); }
    QString GetTempPath() const;
    QString ProgramFiles() const;

    // Index out of range: empty.
    QString GetUserFolder(int Index) const;
    QString GetCommonFolder(int Index) const;
    // The AllUsers forms read the same entries as the Common ones.
    QString GetAllUsersFolder(int Index) const { return GetCommonFolder(Index); }

    QString LocalAppdata() const { return GetUserFolder(ufLocalAppdata); }
    QString ApplicationData() const { return GetUserFolder(ufApplicationData); }
    QString Personal() const { return GetUserFolder(ufPersonal); }
    QString Desktop() const { return GetUserFolder(ufDesktop); }
};

// The path of a known folder. True with Path set when the identifier is one we map and the folder
// exists; False with an empty Path otherwise (virtual and missing folders fail, as in the shell).
bool GetKnownFolderPath(const vx::platform::FolderGuid& FolderId, QString& Path);

}  // namespace vx::base
