#include "base/ui/path_edit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace vx::ui {

TPathEdit::TPathEdit(Kind Kind, const QString& DialogTitle, QWidget* parent)
    : QWidget(parent), kind_(Kind), title_(DialogTitle) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(DialogTitle);
    row->addWidget(edit_, 1);
    row->addWidget(browse_);
    connect(browse_, &QToolButton::clicked, this, [this] { Browse(); });
}

QString TPathEdit::Path() const { return edit_->text().trimmed(); }

void TPathEdit::SetPath(const QString& Path) { edit_->setText(Path); }

void TPathEdit::Browse() {
    // Our own dialog, not the desktop's: it looks the same everywhere and keeps its title.
    QFileDialog dialog(this, title_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (kind_ == Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!Path().isEmpty()) dialog.setDirectory(Path());
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!Path().isEmpty()) {
            dialog.setDirectory(QFileInfo(Path()).path());
            dialog.selectFile(Path());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = dialog.selectedFiles().constFirst();
    edit_->setText(chosen);
    emit PathChosen(chosen);
}

void ShowPathInLabel(QLabel* Label, const QString& Text) {
    Label->setToolTip(Text);
    const int width = std::max(Label->width(), 200);
    Label->setText(Label->fontMetrics().elidedText(Text, Qt::ElideMiddle, width));
}

}  // namespace vx::ui
