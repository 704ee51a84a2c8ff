#include "tasks/jobtender/analog_clock.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vx::tasks {

namespace {

void drawFace(QPainter& p, int side, const QColor& rim, const QColor& face) {
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(side / 2.0, side / 2.0);
    p.scale(side / 200.0, side / 200.0);
    p.setPen(QPen(rim, 8));
    p.setBrush(face);
    p.drawEllipse(QPointF(0, 0), 92, 92);
}

void drawHand(QPainter& p, double degrees, double length, double width, const QColor& color) {
    p.save();
    p.rotate(degrees);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 10), QPointF(0, -length));
    p.restore();
}

}  // namespace

TAnalogClock::TAnalogClock(QWidget* Parent) : QWidget(Parent), time_(QTime::currentTime()) {
    setMinimumSize(64, 64);
}

void TAnalogClock::SetTime(const QTime& Time) {
    time_ = Time;
    update();
}

void TAnalogClock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int side = qMin(width(), height());
    p.translate((width() - side) / 2.0, (height() - side) / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    drawFace(p, side, ink, palette().color(QPalette::Base));
    p.setPen(QPen(ink, 4));
    for (int mark = 0; mark < 12; ++mark) {
        p.drawLine(QPointF(0, -78), QPointF(0, mark % 3 == 0 ? -64 : -70));
        p.rotate(30);
    }
    const double minutes = time_.minute() + time_.second() / 60.0;
    drawHand(p, 30.0 * (time_.hour() % 12 + minutes / 60.0), 48, 8, ink);
    drawHand(p, 6.0 * minutes, 70, 5, ink);
    drawHand(p, 6.0 * time_.second(), 76, 2, palette().color(QPalette::Highlight));
}

QIcon StarterTrayIcon(int Index) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor rim = Index == 1 ? QColor(0x2e, 0x9e, 0x4f) : QColor(0x80, 0x80, 0x80);
    drawFace(p, 32, rim, Qt::white);
    drawHand(p, 300, 50, 14, rim.darker(150));
    drawHand(p, 60, 70, 10, rim.darker(150));
    return QIcon(pixmap);
}

}  // namespace vx::tasks
