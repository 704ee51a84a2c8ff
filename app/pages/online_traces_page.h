#pragma once
#include <QString>

#include "frame_api/main_page.h"

namespace vx::app {

class TOnlineTracesPage : public TMainPage {
    Q_OBJECT
public:
    explicit TOnlineTracesPage(IMainFrame& frame, QWidget* parent = nullptr);
    // The trace-cleaning services the frame calls; they do nothing until trace cleaning is built.
    void BuildOnlineTree() {}
    void UpdateThumbnailCacheButton() {}
    void AddFirefoxProfilesToOnlineTree() {}
    bool DetectGoogleChrome() { return false; }
    void ApplyOnlineProfile() {}
    QString GetOperaMainPath() const { return QString(); }
    // With an Opera folder: the engine's "%OPERADB%" and the watcher's lock file; without one
    // the Opera branch leaves the online tree.
    void ApplyOperaFolder(const QString& /*OperaFolder*/) {}
    void SwitchOnlineWatcher(bool) {}
    // False: nothing was saved.
    bool SaveTreeProfile(const QString& /*FileName*/, const QString& /*ProfileName*/) { return false; }
};

}  // namespace vx::app
