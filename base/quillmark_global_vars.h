#pragma once
// uQuillmarkGlobalVars: the main program's folder variables, plug-in categories and web endpoints.
#include <QString>
#include <QStringList>

namespace vx::base {

// Folder variables: empty until the main program's start fills them; each ends with the path
// separator. Written only during start-up, read afterwards (main thread).
extern QString LanguageFolder;  // where the language documents are looked up: the program's folder
extern QString ProgramFolder;   // the main program's own folder
extern QString DataFolder;      // settings file, log and data files (the program folder when portable)
extern QString UserDataFolder;  // VXQuillmark (portable: VXRoamkit8) below the application-data folder

// Plug-in categories in their order; the plug-ins page groups the plug-ins under these names.
extern const QStringList PluginCategories;

// Web endpoints. control.inf, shreddernew.ini and the folder "plugins" (plugins.ini,
// compact.zip) lie in one folder of the maker's web server.
extern const QString WebHomePage;
extern const QString WebPluginEditorPage;
extern const QString WebUpdateControlFile;   // .../control.inf
extern const QString WebFeedbackMail;        // mailto:
extern const QString WebPluginList;          // .../plugins/plugins.ini
extern const QString WebNewVersionInfo;      // .../shreddernew.ini
extern const QString WebPluginArchive;       // .../plugins/compact.zip

}  // namespace vx::base
