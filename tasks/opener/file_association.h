#pragma once
// The association of one-click task files (".qmt", class "ShredderTask") with the handler: the
// class keys in the suite's registry store and, for the desktop, a shared-mime-info type, a desktop
// entry naming the handler and the user's default in mimeapps.list. Removing takes away only what
// still names the handler's program file, so an association another program (or a moved copy)
// owns stays.
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace vx::tasks {

inline constexpr char kTaskMimeType[] = "application/x-vellumtrex-shreddertask";
inline constexpr char kTaskDesktopId[] = "vellumtrex-jobopener.desktop";

class EAssocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing for 0; otherwise raises EAssocError "Error creating file association:\r\n%d - %s".
// Registry codes get the registry's text, others (file errors) the system's.
void RaiseAssocError(int Code, bool RegistryCode = true);

// Where the desktop's part lies for the current environment.
struct TAssociationFiles {
    std::string MimeFolder;         // $XDG_DATA_HOME/mime
    std::string MimePackage;        // .../mime/packages/vellumtrex-shreddertask.xml
    std::string ApplicationsFolder; // $XDG_DATA_HOME/applications
    std::string DesktopEntry;       // .../applications/vellumtrex-jobopener.desktop
    std::string MimeAppsList;       // $XDG_CONFIG_HOME/mimeapps.list
};
TAssociationFiles AssociationFiles();

class TFileAssociation {
public:
    // ProgramFile: the handler's own program file (absolute).
    explicit TFileAssociation(QString ProgramFile);

    // The quoted program and "%1", as the open command of the class stores it.
    QString CommandText() const;
    // What this program writes into the desktop entry and the MIME package.
    std::string DesktopEntryText() const;
    std::string MimePackageText() const;

    // Writes the keys in order, then the desktop's files, then refreshes the desktop's caches.
    // EAssocError at the first failure (what was written stays).
    void RegisterFileAssociation();
    // Removes what still names this program. False when something of ours could not be removed
    // or the caches not be refreshed; Problems says what.
    bool UnregisterFileAssociation(QStringList* Problems = nullptr);

private:
    void registerDesktop();
    bool unregisterDesktop(QStringList& problems);
    bool refreshCaches(QStringList& problems, bool mime, bool applications);

    QString programFile_;
};

}  // namespace vx::tasks
