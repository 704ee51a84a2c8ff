#pragma once
// The main program's folders. The frame owns them and finds them at its start (the folder of the
// program file, then the data folders of a portable or installed copy); a page reads them through
// IMainFrame::Folders() when it uses them, never while it is built: until the start has run they
// are empty. Each one set ends with "/".
#include <QString>

namespace vx::app {

struct TProgramFolders {
    QString ProgramFolder;   // the main program's own folder
    QString DataFolder;      // settings file, log and data files (the program folder when portable)
    QString UserDataFolder;  // VXQuillmark (portable: VXRoamkit8) below the application-data folder
    QString LanguageFolder;  // where the language documents are looked up: the program's folder
};

}  // namespace vx::app
