#pragma once
#include <QString>

#include "app/frame/companions.h"
#include "frame_api/main_page.h"

class QPushButton;

namespace vx::app {

class TTaskPlanerPage : public TMainPage {
    Q_OBJECT
  public:
    explicit TTaskPlanerPage(IMainFrame& frame, QWidget* parent = nullptr);

    // The portable copy marks the buttons with the tag 2: they say so and start nothing.
    void InitStartState() override;
    // "Aufgabe planen" starts the planner or brings it to the front; "Zeitüberwachung starten"
    // starts the task starter.
    void btnTaskPlanerClick(QWidget* Sender);
    void btnZeitueberwachungClick(QWidget* Sender);

    TCompanions& Companions() { return FCompanions; }

    QPushButton* btnTaskPlaner = nullptr;
    QPushButton* btnZeitueberwachung = nullptr;

  private:
    TCompanions FCompanions;
};

}  // namespace vx::app
