#pragma once
// The logbook and the log file of the main program, apart from any widget: the rows of the
// logbook list (newest at the top, at most about 2000), the lines of VXShredder.log, and the two
// switches that decide which output an entry reaches. The logbook page shows the rows.
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace vx::base {
class TLogit;
}

namespace vx::app {

// Image indices of the rows the entry routine adds itself.
constexpr int LogImageDetail = 10;
constexpr int LogImageWarning = 11;
constexpr int LogImageError = 12;
constexpr int LogImageTimestamp = 13;
constexpr int LogImageTracert = 32;
// Rows the list may hold before an entry drops the three oldest.
constexpr int LogbookRowLimit = 2000;
// How often long work lets the window handle its events: often enough to repaint and take a
// click on "Abbruch", not so often that painting outweighs the work.
constexpr int PendingMessagesIntervalMs = 20;

enum TLogKind { lkPlain = 0, lkWarning = 1, lkError = 2 };

struct TLogRow {
    QString Caption;
    int ImageIndex = -1;
};

class TLogbook : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit TLogbook(QObject* parent = nullptr);
    ~TLogbook() override;

    // The options "Logbuch führen" and "Logdatei schreiben", as they stand now.
    std::function<bool()> LogbookOn = [] { return true; };
    std::function<bool()> LogFileOn = [] { return false; };
    // The text of a time-stamp row; the user's regional date and time unless replaced.
    std::function<QString()> TimestampText;
    // Runs pending events after an entry (at most every PendingMessagesIntervalMs), so the list
    // repaints during long actions.
    std::function<void()> ProcessPendingMessages;
    // The picture of an image index (the view's image list); none unless set.
    std::function<QVariant(int)> Decoration;

    // The entry routine of both outputs. ItemText marks a message that names an item the user
    // destroys or searches (a shredded file, a searched folder): it reaches the log file only
    // while "Logdatei schreiben" is checked now.
    void AddLogEntryEx(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
                       bool WithTimestamp, int Kind, bool ItemText = false);
    void AddLogEntry(const QString& Msg, const QString& Detail = QString(), bool WithDetail = false,
                     bool WithTimestamp = false, int Kind = lkPlain) {
        AddLogEntryEx(Msg, -1, Detail, WithDetail, WithTimestamp, Kind);
    }

    // Frees the log writer in any case; with Active starts DataFolder + "VXShredder.log" afresh
    // and writes the start entries. A file that cannot be opened leaves the log file off and says
    // so in the logbook.
    void SetLogFileActive(bool Active, const QString& DataFolder, const QString& ApplicationTitle);
    bool LogFileActive() const { return writer_ != nullptr; }
    base::TLogit* LogWriter() const { return writer_.get(); }

    // Error entries since the program started (also while neither output is on): a run tells
    // its own from the difference.
    int ErrorEntries() const { return errorEntries_; }

    // "Löschen": all rows go; the log file is not touched.
    void Clear();
    int RowCount() const { return int(rows_.size()); }
    const TLogRow& Row(int Index) const { return rows_[size_t(Index)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void insertTop(const QString& caption, int image);
    QElapsedTimer pumped_;
    int errorEntries_ = 0;
    void writeLine(const QString& line);

    std::deque<TLogRow> rows_;
    std::unique_ptr<base::TLogit> writer_;
};

}  // namespace vx::app
