#pragma once
// The zone monitor's log and what each record does to the monitor: the newest block on top, 2000
// items at most (the 2001st makes room by dropping the 101 oldest), a picture and a colour per
// kind, the four switches that decide which records are shown, and the totals, the status line
// and the queue gauge that move whatever the switches say. A list model without widgets: the
// window shows it, the tests read it.
#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "zones/zone_query_record.h"

namespace vx::zones {

class TWipezoneLog : public QAbstractListModel {
    Q_OBJECT
public:
    // The picture of an item (0-7, -1 for none).
    static constexpr int PictureRole = Qt::UserRole + 1;
    static constexpr int kMaxItems = 2000;
    static constexpr int kItemsDropped = 101;
    static inline const QString Separator = QStringLiteral("--------------------------------------");

    explicit TWipezoneLog(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A block: the caption with its picture, the date and time, the non-empty lines (L[n] on top)
    // and an empty item above them when there are lines.
    void AddLogEntry(const QStringList& Lines, const QString& Caption, int Kind);
    // What a record leaving the info queue does. True when the tray should show the deleting
    // pictures (an approved overwrite).
    bool ShowLog(const ZoneQueryRecord& Record);
    void Clear();

    QString ItemText(int row) const;
    int ItemPicture(int row) const;
    QStringList AllTexts() const;

    static int PictureOfKind(int Kind);
    // The colour of an item by its picture; false for the list's plain white.
    static bool ItemColour(int Picture, QColor& Colour);
    // The path a log line names: from its first "/" to its end; empty when it has none.
    static QString PathOfLine(const QString& Text);

    // The switches (slider on = shown).
    bool tsMonitoringApp = true;
    bool tsDeletionOutOfZone = true;
    bool tsPhysicalDeletion = true;
    bool tsDeletionInZone = true;

    int32_t FDeletedFilesTotal = 0;
    int64_t FDeletedBytes = 0;
    QString WipingStatus = QStringLiteral("Löschstatus: Warte auf Löschaufträge ...");
    int ProgressMaximum = 100;
    int ProgressPosition = 0;

    // "<b>Total:</b> <FONT color="#FF0000" >n Datei(en) - size</FONT>"
    QString TotalsText() const;
    void ResetTotals();

signals:
    void entryAdded(const QString& caption, int kind, const QStringList& lines);

private:
    struct Item {
        QString text;
        int picture;
    };
    void insertTop(const QString& text, int picture);
    QList<Item> items_;
};

}  // namespace vx::zones
