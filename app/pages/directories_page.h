#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TDirectoriesPage : public TMainPage {
    Q_OBJECT
public:
    explicit TDirectoriesPage(IMainFrame& frame, QWidget* parent = nullptr);
    // False: no folder list was loaded.
    bool LoadFolderList(const QString& /*FileName*/) { return false; }
};

}  // namespace vx::app
