#include "regscan/registry_viewer_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/registry_root_names.h"
#include "platform/registry.h"
#include "regscan/registry_quarantine.h"

namespace vx::app {

namespace reg = vx::platform::registry;

namespace {

constexpr int kRootRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kPendingRole = Qt::UserRole + 2;

// Keys as they are written, Wow6432Node included: the viewer shows where a value really lies.
constexpr uint32_t kReadOnly = reg::KEY_READ | reg::KEY_WOW64_64KEY;

bool openForReading(reg::RootKey Root, const QString& Path, reg::Key& Key) {
    return reg::openKey(Root, Path.toStdString(), kReadOnly, Key) == reg::ERROR_SUCCESS;
}

QString typeName(uint32_t Type) {
    switch (Type) {
    case reg::REG_NONE: return QStringLiteral("REG_NONE");
    case reg::REG_SZ: return QStringLiteral("REG_SZ");
    case reg::REG_EXPAND_SZ: return QStringLiteral("REG_EXPAND_SZ");
    case reg::REG_BINARY: return QStringLiteral("REG_BINARY");
    case reg::REG_DWORD: return QStringLiteral("REG_DWORD");
    case reg::REG_MULTI_SZ: return QStringLiteral("REG_MULTI_SZ");
    case reg::REG_QWORD: return QStringLiteral("REG_QWORD");
    default: return QStringLiteral("0x%1").arg(Type, 0, 16);
    }
}

QString utf16Text(const std::vector<uint8_t>& Data) {
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Data.data()), qsizetype(Data.size() / 2));
    while (text.endsWith(QChar(0))) text.chop(1);
    return text;
}

QString dataText(uint32_t Type, const std::vector<uint8_t>& Data) {
    if (Type == reg::REG_SZ || Type == reg::REG_EXPAND_SZ) return utf16Text(Data);
    if (Type == reg::REG_MULTI_SZ) return utf16Text(Data).split(QChar(0)).join(QStringLiteral(" | "));
    if (Type == reg::REG_DWORD && Data.size() == 4) {
        const quint32 v = quint32(Data[0]) | quint32(Data[1]) << 8 | quint32(Data[2]) << 16 | quint32(Data[3]) << 24;
        return QStringLiteral("0x%1 (%2)").arg(v, 8, 16, QLatin1Char('0')).arg(v);
    }
    if (Type == reg::REG_QWORD && Data.size() == 8) {
        quint64 v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | Data[size_t(i)];
        return QStringLiteral("0x%1 (%2)").arg(v, 16, 16, QLatin1Char('0')).arg(v);
    }
    // Long binary values would only make the row unreadable; the start identifies them.
    constexpr size_t kShown = 256;
    QString text;
    for (size_t i = 0; i < Data.size() && i < kShown; ++i)
        text += QStringLiteral("%1 ").arg(Data[i], 2, 16, QLatin1Char('0'));
    if (Data.size() > kShown) text += QStringLiteral("…");
    return text.trimmed();
}

}  // namespace

TRegistryViewer::TRegistryViewer(QWidget* Parent) : QWidget(Parent, Qt::Window) {
    setObjectName(QStringLiteral("RegistryViewer"));
    setWindowTitle(QStringLiteral("Registrierung (nur lesen)"));
    auto* layout = new QVBoxLayout(this);
    edtKeyPath = new QLineEdit(this);
    edtKeyPath->setObjectName(QStringLiteral("edtKeyPath"));
    edtKeyPath->setReadOnly(true);
    layout->addWidget(edtKeyPath);
    auto* splitter = new QSplitter(this);
    tvKeys = new QTreeWidget(splitter);
    tvKeys->setObjectName(QStringLiteral("tvKeys"));
    tvKeys->setHeaderLabel(QStringLiteral("Schlüssel"));
    lvValues = new QTableWidget(0, 3, splitter);
    lvValues->setObjectName(QStringLiteral("lvValues"));
    lvValues->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Typ"), QStringLiteral("Daten")});
    lvValues->horizontalHeader()->setStretchLastSection(true);
    lvValues->verticalHeader()->hide();
    lvValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvValues->setSelectionMode(QAbstractItemView::SingleSelection);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    resize(900, 560);

    for (reg::RootKey root : {reg::HKEY_CLASSES_ROOT, reg::HKEY_CURRENT_USER, reg::HKEY_LOCAL_MACHINE,
                              reg::HKEY_USERS, reg::HKEY_CURRENT_CONFIG}) {
        auto* item = new QTreeWidgetItem(tvKeys, {vx::base::RootKeyToName(root)});
        item->setData(0, kRootRole, quint32(root));
        item->setData(0, kPathRole, QString());
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        item->setData(0, kPendingRole, true);
    }
    connect(tvKeys, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillChildren(item); });
    connect(tvKeys, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showValues(item); });
}

QString TRegistryViewer::JumpTarget(const QString& KeyPath, const QString& ValueName, bool b64BitView) {
    static const QString software = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\");
    if (b64BitView || !KeyPath.startsWith(software, Qt::CaseInsensitive)) return KeyPath;
    QString w = KeyPath;
    w.replace(software, software + QStringLiteral("Wow6432Node\\"), Qt::CaseInsensitive);
    vx::base::HKEY root = 0;
    QString sub;
    reg::Key key;
    if (!vx::regscan::SplitRegistryPath(w, root, sub) || !openForReading(reg::RootKey(root), sub, key)) return KeyPath;
    return reg::valueExists(key, ValueName.toStdString()) ? w : KeyPath;
}

void TRegistryViewer::fillChildren(QTreeWidgetItem* Item) {
    if (!Item->data(0, kPendingRole).toBool()) return;
    Item->setData(0, kPendingRole, false);
    const auto root = reg::RootKey(Item->data(0, kRootRole).toUInt());
    const QString path = Item->data(0, kPathRole).toString();
    reg::Key key;
    std::vector<std::string> names;
    if (!openForReading(root, path, key) || reg::subKeyNames(key, names) != reg::ERROR_SUCCESS) names.clear();
    for (const std::string& n : names) {
        const QString name = QString::fromStdString(n);
        auto* child = new QTreeWidgetItem(Item, {name});
        const QString childPath = path.isEmpty() ? name : path + QLatin1Char('\\') + name;
        child->setData(0, kRootRole, quint32(root));
        child->setData(0, kPathRole, childPath);
        reg::Key sub;
        reg::KeyInfo info;
        const bool hasChildren = reg::openKey(key, n, kReadOnly, sub) == reg::ERROR_SUCCESS &&
                                 reg::queryInfo(sub, info) == reg::ERROR_SUCCESS && info.subKeys > 0;
        child->setData(0, kPendingRole, hasChildren);
        child->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    if (names.empty()) Item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TRegistryViewer::showValues(QTreeWidgetItem* Item) {
    lvValues->setRowCount(0);
    edtKeyPath->setText(CurrentKeyPath());
    if (!Item) return;
    reg::Key key;
    std::vector<reg::ValueEntry> entries;
    if (!openForReading(reg::RootKey(Item->data(0, kRootRole).toUInt()), Item->data(0, kPathRole).toString(), key) ||
        reg::values(key, entries) != reg::ERROR_SUCCESS)
        return;
    lvValues->setRowCount(int(entries.size()));
    for (int r = 0; r < int(entries.size()); ++r) {
        const reg::ValueEntry& e = entries[size_t(r)];
        auto* name = new QTableWidgetItem(e.name.empty() ? QStringLiteral("(Standard)") : QString::fromStdString(e.name));
        name->setData(Qt::UserRole, QString::fromStdString(e.name));
        lvValues->setItem(r, 0, name);
        lvValues->setItem(r, 1, new QTableWidgetItem(typeName(e.type)));
        lvValues->setItem(r, 2, new QTableWidgetItem(dataText(e.type, e.data)));
    }
    lvValues->resizeColumnToContents(0);
    lvValues->resizeColumnToContents(1);
}

QTreeWidgetItem* TRegistryViewer::childNamed(QTreeWidgetItem* Parent, const QString& Name) {
    fillChildren(Parent);
    for (int i = 0; i < Parent->childCount(); ++i)
        if (Parent->child(i)->text(0).compare(Name, Qt::CaseInsensitive) == 0) return Parent->child(i);
    return nullptr;
}

bool TRegistryViewer::OpenAt(const QString& KeyPath, const QString& ValueName) {
    vx::base::HKEY root = 0;
    QString sub;
    const QString trimmed = KeyPath.trimmed();
    if (!vx::regscan::SplitRegistryPath(trimmed, root, sub)) {
        // A root alone ("HKEY_CURRENT_USER" or "HKEY_CURRENT_USER\") names no path below it.
        root = vx::base::NameToRootKey(trimmed.section(QLatin1Char('\\'), 0, 0));
        if (root == vx::base::InvalidRootKey) return false;
        sub.clear();
    }
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < tvKeys->topLevelItemCount() && !item; ++i)
        if (tvKeys->topLevelItem(i)->data(0, kRootRole).toUInt() == root) item = tvKeys->topLevelItem(i);
    if (!item) return false;
    bool complete = true;
    for (const QString& part : sub.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        QTreeWidgetItem* child = childNamed(item, part);
        if (!child) {
            complete = false;
            break;
        }
        item->setExpanded(true);
        item = child;
    }
    tvKeys->setCurrentItem(item);
    tvKeys->scrollToItem(item);
    if (complete) {
        for (int r = 0; r < lvValues->rowCount(); ++r)
            if (lvValues->item(r, 0)->data(Qt::UserRole).toString().compare(ValueName, Qt::CaseInsensitive) == 0) {
                lvValues->selectRow(r);
                lvValues->scrollToItem(lvValues->item(r, 0));
                break;
            }
    }
    return complete;
}

QString TRegistryViewer::CurrentKeyPath() const {
    const QTreeWidgetItem* item = tvKeys->currentItem();
    if (!item) return QString();
    const QString root = vx::base::RootKeyToName(item->data(0, kRootRole).toUInt());
    const QString path = item->data(0, kPathRole).toString();
    return path.isEmpty() ? root : root + QLatin1Char('\\') + path;
}

}  // namespace vx::app
