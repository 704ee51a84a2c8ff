#pragma once
// A path field with a button that picks the path in a folder or file dialog, and the detail label
// under a path list that shows a long entry shortened in the middle.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vx::ui {

class TPathEdit : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { Folder, File };
    // DialogTitle is the caption of the dialog the button opens.
    TPathEdit(Kind Kind, const QString& DialogTitle, QWidget* parent = nullptr);

    QString Path() const;
    void SetPath(const QString& Path);
    QLineEdit* Edit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }
    // Opens the dialog at the field's path; a chosen path replaces the field's text.
    void Browse();

  signals:
    void PathChosen(const QString& Path);

  private:
    Kind kind_;
    QString title_;
    QLineEdit* edit_;
    QToolButton* browse_;
};

// The label shows the whole text as its tip and as much as fits, shortened in the middle.
void ShowPathInLabel(QLabel* Label, const QString& Text);

}  // namespace vx::ui
