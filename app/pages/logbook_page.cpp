#include "app/pages/logbook_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/frame/logbook.h"
#include "base/ui/theme_adaptor.h"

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

    lvReport = new QListView(this);
    lvReport->setObjectName(QStringLiteral("lvReport"));
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReport->setUniformItemSizes(true);
    // Its own colours, whatever the style: the suite keeps the logbook a console. The style's
    // adaptation leaves it alone; it gave the list the light style's dark text on this black.
    lvReport->setProperty("tag", vx::ui::TThemeAdaptor::TagKeepOut);
    QPalette console = lvReport->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        console.setColor(group, QPalette::Base, Qt::black);
        console.setColor(group, QPalette::Text, QColor(0x90, 0xEE, 0x90));
    }
    lvReport->setPalette(console);
    lvReport->setStyleSheet(QStringLiteral(
        "QListView#lvReport { background: #000000; color: #90EE90; "
        "font-family: Consolas, 'DejaVu Sans Mono', monospace; font-size: 13px; }"));
    lvReport->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvReport, 1);

    pmlvReport = new QMenu(this);
    pmlvReport->setObjectName(QStringLiteral("pmlvReport"));
    miLoeschen = pmlvReport->addAction(QStringLiteral("Löschen"));
    miLoeschen->setObjectName(QStringLiteral("miLoeschen"));
    connect(lvReport, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmlvReport->popup(lvReport->viewport()->mapToGlobal(at));
    });
    connect(miLoeschen, &QAction::triggered, this, &TLogbookPage::clearClicked);

    edtCommand = new QLineEdit(this);
    edtCommand->setObjectName(QStringLiteral("edtCommand"));
    layout->addWidget(edtCommand);
    connect(edtCommand, &QLineEdit::returnPressed, this,
            [this] { emit commandEntered(edtCommand->text()); });
    connect(lblGoto, &QPushButton::clicked, this, &TLogbookPage::gotoBackClicked);
}

void TLogbookPage::SetLogbook(TLogbook* Logbook) { lvReport->setModel(Logbook); }

}  // namespace vx::app
