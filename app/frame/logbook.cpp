#include "app/frame/logbook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <stdexcept>

#include "base/in_out_error.h"
#include "base/log_writer.h"

namespace vx::app {

namespace {
const QString kWarningMarker = QStringLiteral("!WARNUNG!");
const QString kErrorMarker = QStringLiteral("!FEHLER!");
const QString kNoticeMarker = QStringLiteral("!HINWEIS!");
}  // namespace

TLogbook::TLogbook(QObject* parent) : QAbstractListModel(parent) {
    TimestampText = [] {
        return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    };
    ProcessPendingMessages = [] { QCoreApplication::processEvents(); };
}

TLogbook::~TLogbook() = default;

void TLogbook::AddLogEntryEx(const QString& Msg, int ImageIndex, const QString& Detail,
                             bool WithDetail, bool WithTimestamp, int Kind, bool ItemText) {
    if (Kind == lkError) ++errorEntries_;
    const bool fileOn = LogFileOn && LogFileOn();
    if (writer_ && (!ItemText || fileOn)) {
        if (Kind == lkWarning) writeLine(kWarningMarker);
        if (Kind == lkError) writeLine(kErrorMarker);
        writeLine(Msg);
        if (WithDetail && fileOn) {
            writeLine(kNoticeMarker);
            writeLine(Detail);
        }
    }
    if (LogbookOn && LogbookOn()) {
        if (int(rows_.size()) > LogbookRowLimit) {
            const int first = int(rows_.size()) - 3;
            beginRemoveRows(QModelIndex(), first, int(rows_.size()) - 1);
            rows_.resize(rows_.size() - 3);
            endRemoveRows();
        }
        if (WithTimestamp) insertTop(TimestampText ? TimestampText() : QString(), LogImageTimestamp);
        if (Kind == lkWarning) insertTop(kWarningMarker, LogImageWarning);
        if (Kind == lkError) insertTop(kErrorMarker, LogImageError);
        insertTop(Msg, ImageIndex);
        if (WithDetail) insertTop(Detail, LogImageDetail);
        if (ProcessPendingMessages && (!pumped_.isValid() || pumped_.elapsed() >= PendingMessagesIntervalMs)) {
            pumped_.start();
            ProcessPendingMessages();
        }
    }
}

void TLogbook::writeLine(const QString& line) {
    if (!writer_) return;
    try {
        writer_->WriteLogln(line);
    } catch (const std::exception& error) {
        // A file that can no longer be written ends the log file for this session; the logbook
        // says why instead of the lines going nowhere unnoticed.
        writer_.reset();
        insertTop(QStringLiteral("Die Logdatei wird nicht mehr geschrieben: %1")
                      .arg(QString::fromLocal8Bit(error.what())),
                  -1);
        insertTop(kErrorMarker, LogImageError);
    }
}

void TLogbook::SetLogFileActive(bool Active, const QString& DataFolder,
                                const QString& ApplicationTitle) {
    if (writer_) {
        try {
            writer_.reset();
        } catch (...) {
            // Its lines were written; the last sync is all that could fail.
        }
    }
    if (!Active) return;
    auto writer = std::make_unique<base::TLogit>();
    writer->SetLogName(DataFolder + QStringLiteral("VXShredder.log"));
    writer->SetAppendToLog(false);
    writer->SetDateTimeStamp(true);
    try {
        writer->SetActive(true);
    } catch (const std::exception& error) {
        AddLogEntry(QStringLiteral("Die Logdatei kann nicht geschrieben werden: %1")
                        .arg(QString::fromLocal8Bit(error.what())),
                    QString(), false, false, lkError);
        return;
    }
    writer_ = std::move(writer);
    AddLogEntry(QStringLiteral("Start") + ApplicationTitle, QString(), false, true);
    AddLogEntry(QString(39, QLatin1Char('*')));
}

void TLogbook::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void TLogbook::insertTop(const QString& caption, int image) {
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.push_front({caption, image});
    endInsertRows();
}

int TLogbook::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TLogbook::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TLogRow& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.Caption;
    case ImageIndexRole:
        return row.ImageIndex;
    case Qt::DecorationRole:
        return Decoration && row.ImageIndex >= 0 ? Decoration(row.ImageIndex) : QVariant();
    default:
        return {};
    }
}

}  // namespace vx::app
