#pragma once
#include <QString>

#include "frame_api/main_page.h"

namespace vx::app {

class TPluginsPage : public TMainPage {
    Q_OBJECT
public:
    explicit TPluginsPage(IMainFrame& frame, QWidget* parent = nullptr);
    void LoadPlugins() {}
    // False: nothing was saved.
    bool SaveTreeProfile(const QString& /*FileName*/, const QString& /*ProfileName*/) { return false; }
};

}  // namespace vx::app
