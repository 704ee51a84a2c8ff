#pragma once
// thePopUp: the small notice window at the bottom right of the screen. It shows one HTML message,
// fades in, stays two seconds and hides itself; it never takes the focus.
#include <QFrame>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace vx::app {

class TAlertWindow : public QFrame {
    Q_OBJECT
  public:
    explicit TAlertWindow(QWidget* parent = nullptr);

    // The first message item.
    void SetMessage(const QString& Html);
    QString Message() const;
    void Show();
    int DisplayTimeMs = 2000;

  private:
    QLabel* text_ = nullptr;
    QTimer* hideTimer_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};

}  // namespace vx::app
