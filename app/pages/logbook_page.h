#pragma once
#include <QString>

#include "app/main_page.h"

class QPushButton;

namespace vx::app {

// The logbook page. Its list and the log file are not built yet; the "Zurück" button
// that returns from a page-menu jump is here.
class TLogbookPage : public TMainPage {
    Q_OBJECT
public:
    explicit TLogbookPage(IMainFrame& frame, QWidget* parent = nullptr);

    QPushButton* lblGoto = nullptr;  // "Zurück"

signals:
    void gotoBackClicked();
};

}  // namespace vx::app
