#include "app/pages/logbook_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::app {

TLogbookPage::TLogbookPage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgLogbook, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lblGoto = new QPushButton(QStringLiteral("Zurück"), this);
    lblGoto->setObjectName(QStringLiteral("lblGoto"));
    lblGoto->setVisible(false);
    row->addWidget(lblGoto);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(lblGoto, &QPushButton::clicked, this, &TLogbookPage::gotoBackClicked);
}

}  // namespace vx::app
