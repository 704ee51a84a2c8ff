// The scanner's panel on the options tab "Systemfehler": the ignore list and the folders searched
// for program shortcuts.
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/scan_config.h"

namespace vx::app {

using namespace vx::regscan;

namespace {
const QString kMissingFolderMark = QStringLiteral(" (Ordner nicht vorhanden)");
}

void TRegistryCleanerPage::buildSettingsPanel() {
    pnlRegScanSettings = new QWidget(this);
    pnlRegScanSettings->setObjectName(QStringLiteral("pnlRegScanSettings"));
    pnlRegScanSettings->hide();  // the options page adopts it onto its tab
    auto* column = new QVBoxLayout(pnlRegScanSettings);

    auto* ignore = new QGroupBox(QStringLiteral("Ignorierte Schlüssel und Werte"), pnlRegScanSettings);
    auto* grid = new QGridLayout(ignore);
    lvIgnoreKeys = new QTreeWidget(ignore);
    lvIgnoreKeys->setObjectName(QStringLiteral("lvIgnoreKeys"));
    lvIgnoreKeys->setHeaderLabels({QStringLiteral("Schlüssel"), QStringLiteral("Wert")});
    lvIgnoreKeys->setRootIsDecorated(false);
    // The key is the long part: it takes the width the value name does not need.
    lvIgnoreKeys->header()->setStretchLastSection(false);
    lvIgnoreKeys->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvIgnoreKeys->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    lvIgnoreKeys->header()->resizeSection(1, 180);
    lvIgnoreKeys->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(lvIgnoreKeys, 0, 0, 1, 3);
    edtRegKey = new QLineEdit(ignore);
    edtRegKey->setObjectName(QStringLiteral("edtRegKey"));
    edtRegKey->setPlaceholderText(QStringLiteral("Schlüssel (HKCU\\...)"));
    edtRegValue = new QLineEdit(ignore);
    edtRegValue->setObjectName(QStringLiteral("edtRegValue"));
    edtRegValue->setPlaceholderText(QStringLiteral("Wert"));
    btnAddToRegScanIgnoreList = new QPushButton(QStringLiteral("Hinzufügen"), ignore);
    btnAddToRegScanIgnoreList->setObjectName(QStringLiteral("btnAddToRegScanIgnoreList"));
    btnAddToRegScanIgnoreList->setEnabled(false);
    grid->addWidget(edtRegKey, 1, 0);
    grid->addWidget(edtRegValue, 1, 1);
    grid->addWidget(btnAddToRegScanIgnoreList, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    column->addWidget(ignore, 2);

    connect(edtRegKey, &QLineEdit::textChanged, this, &TRegistryCleanerPage::updateIgnoreAddButton);
    connect(edtRegValue, &QLineEdit::textChanged, this, &TRegistryCleanerPage::updateIgnoreAddButton);
    connect(btnAddToRegScanIgnoreList, &QPushButton::clicked, this, [this] {
        auto* item = new QTreeWidgetItem(lvIgnoreKeys, {ExpandRegistryRootName(edtRegKey->text()).toUpper(),
                                                        edtRegValue->text().toUpper()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        edtRegKey->clear();
        edtRegValue->clear();
        FRegScanIgnoreListChanged = true;
        edtRegKey->setFocus();
    });
    // lvIgnoreKeysDblClick: the entry goes back into the edits.
    connect(lvIgnoreKeys, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString key = item->text(0), value = item->text(1);
        delete item;
        FRegScanIgnoreListChanged = true;
        if (lvIgnoreKeys->topLevelItemCount() > 0)
            lvIgnoreKeys->setCurrentItem(lvIgnoreKeys->topLevelItem(lvIgnoreKeys->topLevelItemCount() - 1));
        edtRegKey->setText(key);
        edtRegValue->setText(value);
        btnAddToRegScanIgnoreList->setEnabled(true);
    });
    // A click may have changed a check box.
    connect(lvIgnoreKeys, &QTreeWidget::itemChanged, this, [this] { FRegScanIgnoreListChanged = true; });
    connect(lvIgnoreKeys, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("Lösche Eintrag"));
        remove->setObjectName(QStringLiteral("Deletekey1"));
        remove->setEnabled(lvIgnoreKeys->currentItem() != nullptr);
        if (menu.exec(lvIgnoreKeys->viewport()->mapToGlobal(at)) != remove) return;
        delete lvIgnoreKeys->currentItem();
        FRegScanIgnoreListChanged = true;
        if (lvIgnoreKeys->topLevelItemCount() > 0)
            lvIgnoreKeys->setCurrentItem(lvIgnoreKeys->topLevelItem(lvIgnoreKeys->topLevelItemCount() - 1));
    });

    auto* shortcuts = new QGroupBox(QStringLiteral("Verzeichnisse mit Programmverknüpfungen"), pnlRegScanSettings);
    auto* rows = new QGridLayout(shortcuts);
    lvShortcuts = new QListWidget(shortcuts);
    lvShortcuts->setObjectName(QStringLiteral("lvShortcuts"));
    btnAddShortCutDir = new QPushButton(QStringLiteral("+"), shortcuts);
    btnAddShortCutDir->setObjectName(QStringLiteral("btnAddShortCutDir"));
    btnDelShortCutDir = new QPushButton(QStringLiteral("-"), shortcuts);
    btnDelShortCutDir->setObjectName(QStringLiteral("btnDelShortCutDir"));
    btnDelShortCutDir->setEnabled(false);
    rows->addWidget(lvShortcuts, 0, 0, 3, 1);
    rows->addWidget(btnAddShortCutDir, 0, 1);
    rows->addWidget(btnDelShortCutDir, 1, 1);
    column->addWidget(shortcuts, 1);
    connect(lvShortcuts, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { btnDelShortCutDir->setEnabled(current != nullptr); });
    connect(lvShortcuts, &QListWidget::itemChanged, this, [this] { FShortCutChanged = true; });
    connect(btnDelShortCutDir, &QPushButton::clicked, this, [this] {
        delete lvShortcuts->currentItem();
        FShortCutChanged = true;
    });
    connect(btnAddShortCutDir, &QPushButton::clicked, this, [this] {
        const QString folder =
            ShortcutFolderDialog ? ShortcutFolderDialog()
                                 : QFileDialog::getExistingDirectory(this, QStringLiteral("Verzeichnis Startmenü"),
                                                                     vx::base::GetTempDir());
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
        for (int i = 0; i < lvShortcuts->count(); ++i)
            if (lvShortcuts->item(i)->data(Qt::UserRole).toString() == folder) return;
        auto* item = new QListWidgetItem(folder, lvShortcuts);
        item->setData(Qt::UserRole, folder);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        FShortCutChanged = true;
    });
}

void TRegistryCleanerPage::updateIgnoreAddButton() {
    btnAddToRegScanIgnoreList->setEnabled(IsRegistryRootPath(edtRegKey->text()) &&
                                          !IsInIgnoreListView(edtRegKey->text(), edtRegValue->text()));
}

bool TRegistryCleanerPage::IsInIgnoreListView(const QString& KeyPath, const QString& ValueName) const {
    const QString key = ExpandRegistryRootName(KeyPath);
    for (int i = 0; i < lvIgnoreKeys->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvIgnoreKeys->topLevelItem(i);
        if (item->text(0).compare(key, Qt::CaseInsensitive) == 0 &&
            item->text(1).compare(ValueName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TRegistryCleanerPage::LoadRegScanIgnoreList() {
    session_->FIgnoreList.clear();
    const QSignalBlocker quiet(lvIgnoreKeys);
    lvIgnoreKeys->clear();
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return;
    const QVector<TIgnoreEntry> entries = ReadIgnoreEntries(*ini);
    for (const TIgnoreEntry& entry : entries) {
        auto* item = new QTreeWidgetItem(lvIgnoreKeys, {entry.Key, entry.ValueName});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.Active ? Qt::Checked : Qt::Unchecked);
    }
    session_->FIgnoreList = ActiveIgnoreList(entries);
}

bool TRegistryCleanerPage::SaveRegScanIgnoreList(bool KeepMemoryList) {
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FRegScanIgnoreListChanged};
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return false;
    QVector<TIgnoreEntry> entries;
    for (int i = 0; i < lvIgnoreKeys->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvIgnoreKeys->topLevelItem(i);
        entries.append({item->text(0), item->text(1), item->checkState(0) == Qt::Checked});
    }
    if (!KeepMemoryList) session_->FIgnoreList = ActiveIgnoreList(entries);
    try {
        WriteIgnoreEntries(*ini, entries);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TRegistryCleanerPage::AddRegScanIgnoreEntry(const QString& KeyPath, const QString& ValueName) {
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return;
    const QString key = ExpandRegistryRootName(KeyPath.toUpper()).toUpper();
    const QString value = ValueName.toUpper();
    if (session_->IsRegScanIgnored(key, value)) return;
    const QSignalBlocker quiet(lvIgnoreKeys);
    auto* item = new QTreeWidgetItem(lvIgnoreKeys, {key, value});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    try {
        AppendIgnoreEntry(*ini, key, value);
    } catch (const std::exception&) {
    }
}

void TRegistryCleanerPage::LoadShortcutDirList() {
    const QSignalBlocker quiet(lvShortcuts);
    lvShortcuts->clear();
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return;
    for (const TShortcutDir& dir : ReadShortcutDirs(*ini)) {
        // A folder that is gone stays in the list, marked, so the user sees why nothing is found
        // there; the item keeps the folder's name apart from what it shows.
        auto* item = new QListWidgetItem(dir.Exists ? dir.Folder : dir.Folder + kMissingFolderMark, lvShortcuts);
        item->setData(Qt::UserRole, dir.Folder);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(dir.Active ? Qt::Checked : Qt::Unchecked);
        if (!dir.Exists) {
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            item->setToolTip(QStringLiteral("Dieser Ordner existiert nicht: in ihm wird nicht nach Programmverknüpfungen "
                                            "gesucht. Entfernen Sie ihn mit \"-\" oder legen Sie ihn an."));
        }
    }
}

bool TRegistryCleanerPage::SaveShortcutDirList() {
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FShortCutChanged};
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return false;
    QVector<TShortcutDir> dirs;
    for (int i = 0; i < lvShortcuts->count(); ++i) {
        const QListWidgetItem* item = lvShortcuts->item(i);
        const QString folder = item->data(Qt::UserRole).toString();
        dirs.append({folder.isEmpty() ? item->text() : folder, item->checkState() == Qt::Checked});
    }
    try {
        WriteShortcutDirs(*ini, dirs);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace vx::app
