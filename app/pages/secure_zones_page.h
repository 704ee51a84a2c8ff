#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TSecureZonesPage : public TMainPage {
    Q_OBJECT
public:
    explicit TSecureZonesPage(IMainFrame& frame, QWidget* parent = nullptr);
    // False: no zones were loaded.
    bool LoadZones(const QString& /*FileName*/) { return false; }
};

}  // namespace vx::app
