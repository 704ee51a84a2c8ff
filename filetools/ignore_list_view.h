#pragma once
// One ignore list of a settings tab: the list, the label that shows the chosen line in full, the
// field (a folder or file picker, or plain text for names) with its add button, and the list's
// "Löschen" menu. The page that owns the list decides what may be added.
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace vx::ui {
class TPathEdit;
}

namespace vx::filetools {

class TIgnoreListView : public QWidget {
    Q_OBJECT
  public:
    enum class Entry { Folder, File, Name };
    // DialogTitle is the picker's caption (unused for names).
    TIgnoreListView(Entry Kind, const QString& Caption, const QString& DialogTitle,
                    QWidget* parent = nullptr);

    // The add button's rule; true when the list took the entry.
    std::function<bool(const QString& Entry)> Add;
    // Runs after a line was deleted through the menu.
    std::function<void()> Deleted;

    // The add button: the field's text through Add; a taken entry empties the field.
    bool AddFromField();
    // The menu's "Löschen": the selected line goes, and the detail label empties.
    void DeleteSelected();
    // The detail label follows the selected line.
    void ShowSelected();

    QListWidget* List = nullptr;
    QLabel* Detail = nullptr;
    vx::ui::TPathEdit* Picker = nullptr;  // folders and files
    QLineEdit* NameEdit = nullptr;        // names
    QToolButton* AddButton = nullptr;

  private:
    QString fieldText() const;
};

// The two lists both scanner pages keep: folders ("Diese Pfade ignorieren") and files ("Diese
// Dateien ignorieren"), each with its picker and the page's rule for adding.
struct TPathIgnoreViews {
    TIgnoreListView* Paths;
    TIgnoreListView* Files;
};
TPathIgnoreViews MakePathIgnoreViews(QWidget* Parent, std::function<bool(const QString&)> AddPath,
                                     std::function<bool(const QString&)> AddFile);

// Gives the parts their names on the window (list, detail label, field, add button).
void NameIgnoreList(TIgnoreListView& View, const char* ListName, const char* DetailName,
                    const char* FieldName, const char* ButtonName);

}  // namespace vx::filetools
