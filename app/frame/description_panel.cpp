// The description panel that introduces a page when it is entered, at most once per page and run,
// and for good when the user ticks "Diesen Hinweis nicht mehr anzeigen".
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/fm_main.h"
#include "frame_api/main_page.h"

namespace vx::app {

void TfmMain::buildDescriptionPanel() {
    pnlDescriptionMain = new QFrame(this);
    pnlDescriptionMain->setObjectName(QStringLiteral("pnlDescriptionMain"));
    pnlDescriptionMain->setFrameShape(QFrame::StyledPanel);
    pnlDescriptionMain->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pnlDescriptionMain);
    auto* header = new QHBoxLayout;
    imgDescription = new QLabel(pnlDescriptionMain);
    imgDescription->setObjectName(QStringLiteral("imgDescription"));
    lblDescriptionTitle = new QLabel(pnlDescriptionMain);
    lblDescriptionTitle->setObjectName(QStringLiteral("lblDescriptionTitle"));
    QFont titleFont = lblDescriptionTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblDescriptionTitle->setFont(titleFont);
    cbDescriptionDoNotShow =
        new QCheckBox(QStringLiteral("Diesen Hinweis nicht mehr anzeigen"), pnlDescriptionMain);
    cbDescriptionDoNotShow->setObjectName(QStringLiteral("cbDescriptionDoNotShow"));
    header->addWidget(imgDescription);
    header->addWidget(lblDescriptionTitle, 1);
    header->addWidget(cbDescriptionDoNotShow);
    layout->addLayout(header);
    hstDescriptionText = new QLabel(pnlDescriptionMain);
    hstDescriptionText->setObjectName(QStringLiteral("hstDescriptionText"));
    hstDescriptionText->setTextFormat(Qt::RichText);
    hstDescriptionText->setWordWrap(true);
    hstDescriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(hstDescriptionText, 1);
    auto* buttons = new QHBoxLayout;
    btnCloseDescription = new QPushButton(QStringLiteral("OK"), pnlDescriptionMain);
    btnCloseDescription->setObjectName(QStringLiteral("btnCloseDescription"));
    buttons->addStretch(1);
    buttons->addWidget(btnCloseDescription);
    layout->addLayout(buttons);
    pnlDescriptionMain->hide();
    connect(btnCloseDescription, &QPushButton::clicked, this, &TfmMain::btnCloseDescription_Click);
    // Closed from the keyboard too: Escape, or Enter as on a dialog's default button.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return),
                                   QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, pnlDescriptionMain);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, btnCloseDescription, &QPushButton::click);
    }
    connect(hstDescriptionText, &QLabel::linkActivated, this,
            &TfmMain::hstDescriptionTextAnchorClick);
}

void TfmMain::ShowPageDescription(int PageIndex) {
    if (PageIndex < 1 || PageIndex > TQuillmarkSettings::InfoPanelCount || !PageEnabled(PageIndex))
        return;
    if (!FCategoryManagers[size_t(PageIndex)].bHasPanelInfo ||
        !FSettings.CategoryInfoShowArray[size_t(PageIndex - 1)])
        return;
    lblDescriptionTitle->setText(StripAccelerator(FCaptionHolder[PageIndex]));
    imgDescription->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(QSize(32, 32)));
    hstDescriptionText->setText(PageDescriptionText(PageIndex));
    cbDescriptionDoNotShow->setChecked(false);
    descriptionPage_ = PageIndex;
    QWidget* page = Page(PageIndex);
    pnlDescriptionMain->setParent(page);
    pnlDescriptionMain->setGeometry(page->rect());
    pnlDescriptionMain->raise();
    pnlDescriptionMain->show();
    // The box takes the keyboard, also when the page is shown only after this call.
    btnCloseDescription->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, btnCloseDescription, [this] {
        if (pnlDescriptionMain->isVisible()) btnCloseDescription->setFocus(Qt::OtherFocusReason);
    });
}

void TfmMain::btnCloseDescription_Click() {
    const int index = descriptionPage_;
    if (index >= 1 && index <= TQuillmarkSettings::InfoPanelCount) {
        FSettings.CategoryInfoShowArray[size_t(index - 1)] = !cbDescriptionDoNotShow->isChecked();
        FCategoryManagers[size_t(index)].bHasPanelInfo = false;
    }
    pnlDescriptionMain->lower();
    pnlDescriptionMain->hide();
}

void TfmMain::hstDescriptionTextAnchorClick(const QString& Link) {
    if (Link == QLatin1String("diskspartitions") || Link == QLatin1String("boot") ||
        Link == QLatin1String("structures"))
        GotoPage(pgDiskAndPartition, false, false);
    else if (Link == QLatin1String("recycler"))
        GotoPage(pgPlugins, false, false);
}

}  // namespace vx::app
