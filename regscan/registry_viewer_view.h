#pragma once
// A window that shows the registry store as a tree of keys and the values of the chosen key, for
// looking at a finding where it lives. It opens every key for reading only: nothing a user does
// here can change the store.
#include <QString>
#include <QWidget>

class QLineEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::app {

class TRegistryViewer : public QWidget {
    Q_OBJECT
public:
    explicit TRegistryViewer(QWidget* Parent = nullptr);

    // The key a jump shows: a finding of the 32-bit view below HKEY_LOCAL_MACHINE\Software\ is
    // shown below Wow6432Node when that key holds the value (its default value for an empty
    // name) there, since that is where the 32-bit view keeps it; every other path as it stands.
    static QString JumpTarget(const QString& KeyPath, const QString& ValueName, bool b64BitView);

    // Unfolds the tree down to KeyPath ("HKEY_CURRENT_USER\Software\X" or "HKCU\..."), selects
    // the deepest key that exists and in its values ValueName (the default value for an empty
    // name). False when the key itself is not there (the nearest existing parent is selected).
    bool OpenAt(const QString& KeyPath, const QString& ValueName);

    // The full path of the key shown ("HKEY_CURRENT_USER\Software\X"); empty for none.
    QString CurrentKeyPath() const;

    QLineEdit* edtKeyPath = nullptr;
    QTreeWidget* tvKeys = nullptr;
    QTableWidget* lvValues = nullptr;

private:
    void fillChildren(QTreeWidgetItem* Item);
    void showValues(QTreeWidgetItem* Item);
    QTreeWidgetItem* childNamed(QTreeWidgetItem* Parent, const QString& Name);
};

}  // namespace vx::app
