#pragma once
#include <QString>

#include "frame_api/main_page.h"

class QLineEdit;
class QListView;
class QMenu;
class QAction;
class QPushButton;

namespace vx::app {

class TLogbook;

// The logbook page: the list lvReport of the logbook's rows (newest at the top), its context menu
// with "Löschen", the command field edtCommand and the "Zurück" button that returns from a jump.
class TLogbookPage : public TMainPage {
    Q_OBJECT
public:
    explicit TLogbookPage(IMainFrame& frame, QWidget* parent = nullptr);

    // Shows the rows of this logbook.
    void SetLogbook(TLogbook* Logbook);

    QListView* lvReport = nullptr;
    QMenu* pmlvReport = nullptr;
    QAction* miLoeschen = nullptr;     // "Löschen"
    QLineEdit* edtCommand = nullptr;
    QPushButton* lblGoto = nullptr;    // "Zurück"

signals:
    void gotoBackClicked();
    void clearClicked();
    // Enter in the command field, with the field's text.
    void commandEntered(const QString& Command);
};

}  // namespace vx::app
