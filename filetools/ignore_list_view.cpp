#include "filetools/ignore_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/ui/path_edit.h"

namespace vx::filetools {

TIgnoreListView::TIgnoreListView(Entry Kind, const QString& Caption, const QString& DialogTitle,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(Caption, this));
    List = new QListWidget(this);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(List, 1);
    Detail = new QLabel(this);
    if (Kind != Entry::Name) layout->addWidget(Detail);
    else Detail->hide();

    auto* row = new QHBoxLayout;
    if (Kind == Entry::Name) {
        NameEdit = new QLineEdit(this);
        row->addWidget(NameEdit, 1);
    } else {
        Picker = new vx::ui::TPathEdit(
            Kind == Entry::Folder ? vx::ui::TPathEdit::Kind::Folder : vx::ui::TPathEdit::Kind::File,
            DialogTitle, this);
        row->addWidget(Picker, 1);
    }
    AddButton = new QToolButton(this);
    AddButton->setText(QStringLiteral("+"));
    AddButton->setToolTip(QStringLiteral("In die Liste übernehmen"));
    row->addWidget(AddButton);
    layout->addLayout(row);

    connect(AddButton, &QToolButton::clicked, this, [this] { AddFromField(); });
    connect(List, &QListWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
    connect(List, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Löschen"), [this] { DeleteSelected(); });
        menu.exec(List->viewport()->mapToGlobal(at));
    });
}

QString TIgnoreListView::fieldText() const {
    return Picker ? Picker->Path() : NameEdit->text().trimmed();
}

bool TIgnoreListView::AddFromField() {
    const QString entry = fieldText();
    if (entry.isEmpty() || !Add || !Add(entry)) return false;
    if (Picker) Picker->SetPath(QString());
    else NameEdit->clear();
    return true;
}

void TIgnoreListView::DeleteSelected() {
    const int row = List->currentRow();
    if (row < 0 || !List->item(row)->isSelected()) return;
    delete List->takeItem(row);
    List->clearSelection();
    vx::ui::ShowPathInLabel(Detail, QString());
    if (Deleted) Deleted();
}

void TIgnoreListView::ShowSelected() {
    const QList<QListWidgetItem*> chosen = List->selectedItems();
    vx::ui::ShowPathInLabel(Detail, chosen.isEmpty() ? QString() : chosen.constFirst()->text());
}

TPathIgnoreViews MakePathIgnoreViews(QWidget* Parent, std::function<bool(const QString&)> AddPath,
                                     std::function<bool(const QString&)> AddFile) {
    TPathIgnoreViews views{
        new TIgnoreListView(TIgnoreListView::Entry::Folder, QStringLiteral("Diese Pfade ignorieren"),
                            QStringLiteral("Verzeichnis auswählen"), Parent),
        new TIgnoreListView(TIgnoreListView::Entry::File, QStringLiteral("Diese Dateien ignorieren"),
                            QStringLiteral("Datei auswählen"), Parent)};
    views.Paths->Add = std::move(AddPath);
    views.Files->Add = std::move(AddFile);
    return views;
}

void NameIgnoreList(TIgnoreListView& View, const char* ListName, const char* DetailName,
                    const char* FieldName, const char* ButtonName) {
    View.List->setObjectName(QLatin1String(ListName));
    View.Detail->setObjectName(QLatin1String(DetailName));
    (View.Picker ? View.Picker->Edit() : View.NameEdit)->setObjectName(QLatin1String(FieldName));
    View.AddButton->setObjectName(QLatin1String(ButtonName));
}

}  // namespace vx::filetools
