#pragma once
// A small analogue clock for the starter's window (display only), and the starter's tray icons.
#include <QIcon>
#include <QTime>
#include <QWidget>

namespace vx::tasks {

class TAnalogClock : public QWidget {
    Q_OBJECT
public:
    explicit TAnalogClock(QWidget* Parent = nullptr);
    // The time the hands show; the owner's timer sets it.
    void SetTime(const QTime& Time);
    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTime time_;
};

// Icon 1: the starter is active; icon 0: it is deactivated.
QIcon StarterTrayIcon(int Index);

}  // namespace vx::tasks
