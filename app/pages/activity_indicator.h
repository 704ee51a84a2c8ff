#pragma once
// The circular activity indicator of the home page's status panel: an outer circle in the
// scheme's colour, and while busy an arc that turns. Its dynamic property "tag" says whether the
// component it stands for runs (1) or not (0); clicks are reported with their button.
#include <QColor>
#include <QWidget>

class QTimer;

namespace vx::app {

class TActivityIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit TActivityIndicator(const QString& Name, QWidget* parent = nullptr);

    // SetCircularProgressBusy
    void SetBusy(bool Busy);
    bool Busy() const { return busy_; }
    void SetCircleColor(const QColor& Color);
    QColor CircleColor() const { return circle_; }
    QSize sizeHint() const override { return {40, 40}; }

  signals:
    void clicked(Qt::MouseButton Button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool busy_ = false;
    int angle_ = 0;
    QColor circle_{0x8B, 0xCD, 0xF6};
    QTimer* timer_ = nullptr;
};

}  // namespace vx::app
