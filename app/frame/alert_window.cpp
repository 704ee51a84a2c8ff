#include "app/frame/alert_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "base/ui/theme_adaptor.h"

namespace vx::app {

TAlertWindow::TAlertWindow(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("thePopUp"));
    setProperty("tag", 99);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(11);
    setFont(f);
    auto* box = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::RichText);
    box->addWidget(text_);
    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    // Opacity 100 to 250 of 255 in steps of 2.
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(100.0 / 255);
    fade_->setEndValue(250.0 / 255);
    fade_->setDuration(10 * 75);
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setWindowOpacity(v.toDouble()); });
    vx::ui::TThemeAdaptor::AdaptAdvAlertWindow(this);
}

void TAlertWindow::SetMessage(const QString& Html) { text_->setText(Html); }

QString TAlertWindow::Message() const { return text_->text(); }

void TAlertWindow::Show() {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 8, area.bottom() - height() - 8);
    }
    show();
    fade_->start();
    hideTimer_->start(DisplayTimeMs);
}

}  // namespace vx::app
