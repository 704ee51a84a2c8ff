#include "zones/monitor/wipezone_log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QLocale>

#include <cmath>

#include "base/text_utils.h"

namespace vx::zones {
namespace {

QString fieldText(const char16_t (&field)[kZoneTextUnits]) {
    return QString::fromUtf16(field, static_cast<qsizetype>(zoneTextLength(field)));
}

}  // namespace

TWipezoneLog::TWipezoneLog(QObject* parent) : QAbstractListModel(parent) {}

int TWipezoneLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TWipezoneLog::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const Item& item = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return item.text;
    case PictureRole:
        return item.picture;
    case Qt::ForegroundRole: {
        QColor colour;
        return ItemColour(item.picture, colour) ? QVariant(colour) : QVariant(QColor(Qt::white));
    }
    case Qt::FontRole: {
        QColor colour;
        if (!ItemColour(item.picture, colour)) return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

int TWipezoneLog::PictureOfKind(int Kind) {
    switch (Kind) {
    case zrkOutOfZone: return 2;
    case zrkInZone: return 1;
    case zrkPhysicalDeletion: return 3;
    case zrkMonitoringApp: return 4;
    case zrkFileWhitelisted: return 5;
    case zrkAppWhitelisted: return 6;
    case zrkStartFailure: return 7;
    default: return 0;
    }
}

bool TWipezoneLog::ItemColour(int Picture, QColor& Colour) {
    switch (Picture) {
    case 1: Colour = QColor(0, 255, 0); return true;
    case 2:
    case 5:
    case 6: Colour = QColor(255, 138, 138); return true;
    case 3: Colour = QColor(255, 17, 255); return true;
    case 4: Colour = QColor(2, 253, 240); return true;
    case 7: Colour = QColor(255, 0, 0); return true;
    default: return false;
    }
}

QString TWipezoneLog::PathOfLine(const QString& Text) {
    const qsizetype slash = Text.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : Text.mid(slash);
}

void TWipezoneLog::insertTop(const QString& text, int picture) {
    beginInsertRows(QModelIndex(), 0, 0);
    items_.prepend({text, picture});
    endInsertRows();
}

void TWipezoneLog::AddLogEntry(const QStringList& Lines, const QString& Caption, int Kind) {
    if (items_.size() > kMaxItems) {
        const int first = static_cast<int>(items_.size()) - kItemsDropped;
        beginRemoveRows(QModelIndex(), first, static_cast<int>(items_.size()) - 1);
        items_.erase(items_.begin() + first, items_.end());
        endRemoveRows();
    }
    insertTop(Caption, PictureOfKind(Kind));
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    insertTop(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                  locale.toString(now.time(), QLocale::LongFormat),
              -1);
    for (const QString& line : Lines)
        if (!line.isEmpty()) insertTop(line, -1);
    if (!Lines.isEmpty()) insertTop(QString(), -1);
    emit entryAdded(Caption, Kind, Lines);
}

bool TWipezoneLog::ShowLog(const ZoneQueryRecord& Record) {
    const QString F = fieldText(Record.FileName);
    const QString X = fieldText(Record.ProgramName);
    const QStringList block = {Separator, QStringLiteral("Datei: ") + F,
                               QStringLiteral("Anwendung: ") + X, Separator};
    switch (Record.RecordType) {
    case zrkAppWhitelisted:
        if (tsDeletionOutOfZone)
            AddLogEntry(block, QStringLiteral("Löschanforderung nicht angetastet-Anwendung ist Ausnahme"),
                        zrkAppWhitelisted);
        return false;
    case zrkFileWhitelisted:
        if (tsDeletionOutOfZone)
            AddLogEntry(block, QStringLiteral("Löschanforderung nicht angetastet-Datei ist Ausnahme"),
                        zrkFileWhitelisted);
        return false;
    case zrkOutOfZone:
        if (tsDeletionOutOfZone)
            AddLogEntry(block, QStringLiteral("Löschanforderung außerhalb Sicherer Löschzonen"),
                        zrkOutOfZone);
        return false;
    case zrkInZone:
        if (tsDeletionInZone)
            AddLogEntry(block, QStringLiteral("Löschanforderung innerhalb Sicherer Löschzonen"),
                        zrkInZone);
        WipingStatus = QStringLiteral("Datei wurde gelöscht: %1 von %2")
                           .arg(F, QFileInfo(X).fileName());
        ++FDeletedFilesTotal;
        FDeletedBytes += Record.FileSize;
        return true;
    case zrkMonitoringApp:
        if (tsMonitoringApp)
            AddLogEntry({F, X}, QStringLiteral("Programm Überwachung aktiviert"), zrkMonitoringApp);
        return false;
    case zrkPhysicalDeletion: {
        if (tsPhysicalDeletion)
            AddLogEntry({F, X}, QStringLiteral("Physikalisches Löschen mittels Rirozere"),
                        zrkPhysicalDeletion);
        const int64_t waiting = Record.FileSize;
        if (waiting > ProgressMaximum && waiting < (int64_t(1) << 30))
            ProgressMaximum = static_cast<int>(std::ceil(static_cast<double>(waiting) * 1.2));
        ProgressPosition = waiting == 1 ? 0 : static_cast<int>(std::min<int64_t>(waiting, ProgressMaximum));
        if (waiting < 100) ProgressMaximum = 100;
        return false;
    }
    default:
        return false;
    }
}

void TWipezoneLog::Clear() {
    beginResetModel();
    items_.clear();
    endResetModel();
}

QString TWipezoneLog::ItemText(int row) const {
    return row >= 0 && row < items_.size() ? items_[row].text : QString();
}
int TWipezoneLog::ItemPicture(int row) const {
    return row >= 0 && row < items_.size() ? items_[row].picture : -1;
}

QStringList TWipezoneLog::AllTexts() const {
    QStringList out;
    for (const Item& item : items_) out << item.text;
    return out;
}

QString TWipezoneLog::TotalsText() const {
    return QStringLiteral("<b>Gesamt:</b> <FONT color=\"#FF0000\" >%1 Datei(en) - %2</FONT>")
        .arg(FDeletedFilesTotal)
        .arg(base::SizeToText(FDeletedBytes, 0, true));
}

void TWipezoneLog::ResetTotals() {
    FDeletedFilesTotal = 0;
    FDeletedBytes = 0;
}

}  // namespace vx::zones
