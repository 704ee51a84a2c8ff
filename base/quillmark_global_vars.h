#pragma once
// uQuillmarkGlobalVars: the main program's plug-in categories and web endpoints, constants that need
// no running program (the program's folders belong to its frame, which finds them at its start).
#include <QString>
#include <QStringList>

namespace vx::base {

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
