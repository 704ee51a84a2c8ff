#pragma once
// The plug-ins page's download of a newer plug-in set: asks for administrator rights where the
// plug-in folder needs them, checks and installs through cleaning/plugin_update.h with the
// window's progress, and rebuilds the tree after a complete installation.
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace vx::app {

class IMainFrame;
class IPluginsHost;

class TPluginDownload : public QObject {
    Q_OBJECT
public:
    // Registers the elevated restart's action "CPI", which repeats the download.
    TPluginDownload(IMainFrame& Frame, IPluginsHost& Host, std::function<QString()> PluginPath,
                    std::function<void()> RecreateDefaultPlugins, QObject* Parent);

    void btnSearchPluginsFromInternetClick();

    QUrl ListUrl;
    QUrl DefaultArchive;
    QString TempFolder;
    int ConnectTimeoutMs = 15000;
    int TransferTimeoutMs = 30000;

private:
    IMainFrame& frame_;
    IPluginsHost& host_;
    std::function<QString()> pluginPath_;
    std::function<void()> recreate_;
};

}  // namespace vx::app
