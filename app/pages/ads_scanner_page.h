#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TADSScannerPage : public TMainPage {
    Q_OBJECT
public:
    explicit TADSScannerPage(IMainFrame& frame, QWidget* parent = nullptr);
    void Stop() {}
    bool Scanning() const { return false; }
    void FreeStreamScannerLists() {}
};

}  // namespace vx::app
