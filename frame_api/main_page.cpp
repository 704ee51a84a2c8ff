#include "frame_api/main_page.h"

namespace vx::app {

TMainPage::TMainPage(IMainFrame& frame, int pageIndex, QWidget* parent)
    : QWidget(parent), frame_(frame), pageIndex_(pageIndex) {
    setObjectName(QString::fromLatin1(Info().ControlName));
    SetTag(0);
}

int TMainPage::Tag() const { return property("tag").toInt(); }

void TMainPage::SetTag(int tag) { setProperty("tag", tag); }

void TMainPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FirstShown();
}

}  // namespace vx::app
