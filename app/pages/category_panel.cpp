#include "app/pages/category_panel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace vx::app {

TCategoryPanel::TCategoryPanel(const QString& Name, const QString& Caption, QWidget* parent)
    : QWidget(parent), text_(Caption) {
    setObjectName(Name);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    caption_ = new QToolButton(this);
    caption_->setObjectName(Name + QStringLiteral("Caption"));
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    caption_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    connect(caption_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
    box->addWidget(caption_);
    contents_ = new QWidget(this);
    contentsLayout_ = new QVBoxLayout(contents_);
    contentsLayout_->setContentsMargins(6, 4, 6, 4);
    box->addWidget(contents_);
    caption_->setText(QStringLiteral("▾ ") + text_);
}

void TCategoryPanel::SetCollapsed(bool Collapsed) {
    if (Collapsed == collapsed_) return;
    collapsed_ = Collapsed;
    contents_->setVisible(!Collapsed);
    caption_->setText((Collapsed ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) + text_);
    emit collapsedChanged(Collapsed);
}

}  // namespace vx::app
