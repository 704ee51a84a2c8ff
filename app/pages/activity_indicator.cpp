#include "app/pages/activity_indicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace vx::app {

TActivityIndicator::TActivityIndicator(const QString& Name, QWidget* parent) : QWidget(parent) {
    setObjectName(Name);
    setProperty("tag", 0);
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    timer_ = new QTimer(this);
    timer_->setInterval(60);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void TActivityIndicator::SetBusy(bool Busy) {
    busy_ = Busy;
    if (Busy)
        timer_->start();
    else
        timer_->stop();
    update();
}

void TActivityIndicator::SetCircleColor(const QColor& Color) {
    circle_ = Color;
    update();
}

void TActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(circle_.darker(130), 1));
    p.setBrush(circle_);
    p.drawEllipse(outer);
    const QRectF inner = outer.adjusted(7, 7, -7, -7);
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(inner);
    if (busy_) {
        p.setPen(QPen(QColor(0x1B, 0xA1, 0xE2), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(outer.adjusted(3, 3, -3, -3), -angle_ * 16, 90 * 16);
    }
}

void TActivityIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) emit clicked(event->button());
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vx::app
