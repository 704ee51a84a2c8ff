#pragma once
// TLogit: appends lines to one log file (the main program's "VXShredder.log"), optionally stamped
// with the local date and time "dd/mm/yy hh:nn:ss" (the user's locale separators) and three blanks.
// The file is UTF-8 text without a byte-order mark, every line ends with CR LF. Each line is in the file when the
// write returns; it reaches the disk with fdatasync, batched when lines come faster than the sync
// interval (the pending sync runs from a timer of the caller's event loop, at the next write after
// the interval, or when the writer is destroyed). Main thread only.
#include <QObject>
#include <QString>

#include <functional>

#include "base/date_time.h"

class QTimer;

namespace vx::base {

class TLogit : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<TDateTime()>;

    // Created inactive; opens nothing. Destroyed with its owner.
    explicit TLogit(QObject* owner = nullptr);
    ~TLogit() override;

    bool Active() const { return active_; }
    // True opens the file: continued when AppendToLog and it exists, else created or emptied.
    // Raises std::runtime_error "Log name not set" without a LogName and EInOutError when the file
    // cannot be opened; Active then stays False. False only stops writing; the file stays open.
    void SetActive(bool active);

    const QString& LogName() const { return logName_; }
    void SetLogName(const QString& name) { logName_ = name; }
    bool AppendToLog() const { return appendToLog_; }
    void SetAppendToLog(bool append) { appendToLog_ = append; }
    bool DateTimeStamp() const { return dateTimeStamp_; }
    void SetDateTimeStamp(bool stamp) { dateTimeStamp_ = stamp; }

    // Writes message as one line (dropped while inactive). Raises EInOutError when writing fails.
    void WriteLogln(const QString& message);
    // The same, shaped as a handler of a notification with a sender (which is ignored).
    void WriteMsg(QObject* sender, const QString& message);

    // The stamp of a moment with the current locale's separators, e.g. "16.12.26 14:20:56".
    static QString FormatStamp(TDateTime moment);

    // Seams: where the time of a stamp comes from, and how long syncs may wait to be batched.
    void SetClock(Clock clock);
    void SetSyncIntervalMs(int milliseconds) { syncIntervalMs_ = milliseconds; }
    // Brings every written line to the disk now. Raises EInOutError when that fails.
    void SyncNow();
    // Whether written lines still wait for their sync to the disk.
    bool SyncPending() const { return syncPending_; }

private:
    void closeFile();
    void writeAll(const QByteArray& bytes);
    void scheduleSync();

    bool active_ = false;
    QString logName_;
    bool appendToLog_ = false;
    bool dateTimeStamp_ = false;
    int fd_ = -1;
    bool syncPending_ = false;
    qint64 lastSyncMs_ = 0;
    int syncIntervalMs_ = 100;
    Clock clock_;
    QTimer* syncTimer_ = nullptr;
};

}  // namespace vx::base
