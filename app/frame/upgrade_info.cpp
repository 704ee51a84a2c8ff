#include "app/frame/upgrade_info.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::app {

namespace {
std::function<int(TfmUpgradeInfo&)> showHook;
}

QVariant TUpgradeViewer::loadResource(int, const QUrl&) { return {}; }

TfmUpgradeInfo::TfmUpgradeInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmUpgradeInfo"));
    setWindowTitle(QStringLiteral("Neue Hauptversion"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(682, 436);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    HTMLViewer1 = new TUpgradeViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setFrameShape(QFrame::NoFrame);
    HTMLViewer1->setOpenLinks(false);
    HTMLViewer1->setOpenExternalLinks(false);
    HTMLViewer1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QFont serif(QStringLiteral("Times New Roman"));
    HTMLViewer1->document()->setDefaultFont(serif);
    connect(HTMLViewer1, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { HTMLViewer1HotSpotClick(url); });
    box->addWidget(HTMLViewer1, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    auto* row = new QHBoxLayout(Panel1);
    Label1 = new QLabel(QStringLiteral("<b>Diese Nachricht nie mehr anzeigen?</b>"), Panel1);
    cbDoNeverShow = new QCheckBox(Panel1);
    cbDoNeverShow->setObjectName(QStringLiteral("cbDoNeverShow"));
    btnUpdate2 = new QPushButton(QStringLiteral("&OK"), Panel1);
    btnUpdate2->setObjectName(QStringLiteral("btnUpdate2"));
    connect(btnUpdate2, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(Label1);
    row->addWidget(cbDoNeverShow);
    row->addStretch(1);
    row->addWidget(btnUpdate2);
    box->addWidget(Panel1);
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void TfmUpgradeInfo::LoadHtml(const QString& Html) { HTMLViewer1->setHtml(Html); }

bool TfmUpgradeInfo::HTMLViewer1HotSpotClick(const QUrl& Target) {
    if (Target.scheme() == QLatin1String("https") && !Target.host().isEmpty() && OpenUrl)
        OpenUrl(Target);
    return true;
}

int TfmUpgradeInfo::ShowModal() { return showHook ? showHook(*this) : exec(); }

void TfmUpgradeInfo::SetShowHook(std::function<int(TfmUpgradeInfo&)> Hook) {
    showHook = std::move(Hook);
}

}  // namespace vx::app
