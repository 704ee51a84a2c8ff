#pragma once
// Helpers of the page navigation (the navigation itself is TfmMain's, in navigation.cpp): the
// balloon that announces the way back, and whether an installed copy keeps a stored build for
// the portable version.
#include <QLabel>
#include <QTimer>

namespace vx::app {

// How long the back hint stays.
constexpr int BackHintTime = 3000;

// A hint window that stays for its time whatever happens in the window below: a tooltip vanished
// with the release of the click that changed the page, or with the focus moving to the new page.
// It goes early only with its window.
class TBalloonHint : public QLabel {
    Q_OBJECT
  public:
    explicit TBalloonHint(QWidget* owner);
    // Shows Text just below the middle of Anchor for Milliseconds.
    void ShowHint(const QString& Text, const QWidget* Anchor, int Milliseconds);
    QTimer HideTimer;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The program folder holds a stored build ("ver32" or "ver64") from which a portable copy is made.
bool HasStoredPortableBuild(const QString& ProgramFolder);

}  // namespace vx::app
