#pragma once
// The Edge button of the online-traces page ("Edge Browser vorbereiten"): it switches Edge's
// background start and pre-loading off or back on in the registry store and tells the user to
// restart. Shown only where that Edge exists (Windows 10 from build 17134); on this system it
// stays hidden, and its routines keep working for the setup wizard and the tests.
#include <QObject>

class QCommandLinkButton;
class QWidget;

namespace vx::app {
class IMainFrame;
}

namespace vx::cleaning {

class TEdgePrepareView : public QObject {
public:
    // The button is made as a child of Parent (hidden unless Show).
    TEdgePrepareView(vx::app::IMainFrame& Frame, QWidget* Parent, bool Show);

    // The hint follows the registry: "Änderungen zurücknehmen!" while Edge is prepared.
    void UpdateEdgePrepareHint();
    void btnPrepareEdgeClick();

    QCommandLinkButton* btnPrepareEdge = nullptr;

private:
    vx::app::IMainFrame& frame_;
};

}  // namespace vx::cleaning
