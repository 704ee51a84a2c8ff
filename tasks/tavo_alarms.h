#pragma once
// TTavoAlarms: a window-less component that keeps named alarms (due time, repetition, active flag)
// and calls one handler when an alarm is due. It looks at its list about once a second on the
// thread it lives in, moves repeating alarms on by their period and drops one-shot alarms after
// they fired. It knows nothing of tasks: an alarm is found by its name.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/date_time.h"

class QIODevice;
class QTimer;

namespace vx::tasks {

using vx::base::TDateTime;

enum TTavoTriggerKind : uint8_t {
    tkOneShot,
    tkEachSecond,
    tkEachMinute,
    tkEachHour,
    tkEachDay,
    tkEachWeek,
    tkEachMonth,
    tkEachYear
};

// A position outside the list.
class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};
// A stream that does not hold an alarm collection.
class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The due time one step after Time (a calendar month keeps the day where the target month has
// it, else takes its last day). Time itself for tkOneShot.
TDateTime StepAlarmTime(TDateTime Time, TTavoTriggerKind Kind);

class TTavoAlarmItems;

class TTavoAlarmItem {
public:
    QString Name;
    TDateTime Time = 0;
    TTavoTriggerKind Kind = tkOneShot;
    bool Active = false;
    int32_t Indicator = 0;  // the owner's; the component never reads it

    int32_t ID() const { return id_; }
    // Position in its collection; -1 once it was removed.
    int Index() const;
    void Assign(const TTavoAlarmItem& Source);

private:
    friend class TTavoAlarmItems;
    TTavoAlarmItem(TTavoAlarmItems* Collection, int32_t Id) : collection_(Collection), id_(Id) {}
    TTavoAlarmItems* collection_;
    int32_t id_;
};

class TTavoAlarmItems {
public:
    TTavoAlarmItems() = default;
    TTavoAlarmItems(const TTavoAlarmItems&) = delete;
    TTavoAlarmItems& operator=(const TTavoAlarmItems&) = delete;

    int Count() const { return int(items_.size()); }
    TTavoAlarmItem* Add();
    // The item at a position; EListError outside the list.
    TTavoAlarmItem* Items(int Index) const;
    // Assigns Source's values into the item at that position.
    void SetItems(int Index, const TTavoAlarmItem& Source);
    void Delete(int Index);
    void Clear();
    TTavoAlarmItem* FindID(int32_t Id) const;
    int IndexOf(const TTavoAlarmItem* Item) const;
    // Empties the list, then appends a copy of every item of Source in order (new identifiers).
    void Assign(const TTavoAlarmItems& Source);

    // Grows with every change of membership (add, delete, clear, assign); a check pass compares it
    // to see whether its handler changed the list.
    uint64_t Generation() const { return generation_; }

private:
    friend class TTavoAlarms;
    void remove(size_t Index);
    // While a check pass runs, removed items are kept alive until it ends, so the item its handler
    // holds never dangles and no new item can take its address.
    void holdRemoved(bool Hold);

    std::vector<std::unique_ptr<TTavoAlarmItem>> items_;
    std::vector<std::unique_ptr<TTavoAlarmItem>> removed_;
    int holds_ = 0;
    int32_t nextId_ = 0;
    uint64_t generation_ = 0;
};

// Where the component takes the time from; tests drive it by hand.
struct TTavoClock {
    std::function<uint32_t()> Ticks;   // system milliseconds, wrapping at 2^32
    std::function<TDateTime()> Now;    // local wall-clock time
    static TTavoClock System();
};

class TTavoAlarms;
using TTavoOnAlarm = std::function<void(TTavoAlarms* Sender, TTavoAlarmItem* Alarm,
                                        TDateTime TriggerTime)>;

class TTavoAlarms : public QObject {
    Q_OBJECT
public:
    explicit TTavoAlarms(QObject* AOwner = nullptr, TTavoClock Clock = TTavoClock::System());
    ~TTavoAlarms() override;

    int32_t Add(const QString& AName, TDateTime ATime, TTavoTriggerKind AKind, bool AbActive);
    // EListError for a position outside the list.
    void Delete(unsigned Idx);
    bool DeleteByID(int32_t ID);
    bool ToggleActive(int32_t ID, bool bActivate);
    bool ToggleActive(const QString& AName, bool bActivate);
    // The first item of that name (any case); -1 when there is none.
    int32_t GetAlarmID(const QString& AName);
    int32_t GetAlarmID(int idx) const;
    bool GetAlarmActive(int32_t ID);
    bool GetAlarmActive(const QString& AName);

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool Running() const { return FRunning; }
    bool TimerEnabled() const;

    TTavoAlarmItems& Alarms() { return FAlarms; }
    void SetAlarms(const TTavoAlarmItems& Value) { FAlarms.Assign(Value); }

    TTavoOnAlarm OnAlarm;

    // A collection marker, then per item its name, time, kind, active flag and indicator. Loading
    // checks the whole stream before it replaces the list: a stream that is not a collection
    // raises EReadError and leaves the list as it was.
    void SaveCollectionToStream(QIODevice& Stream) const;
    void LoadCollectionFromStream(QIODevice& Stream);
    // The file is written whole (a fresh file renamed over the name), never through a link.
    // EReadError for a file that cannot be read, vx::base::EInOutError for one that cannot be
    // written.
    void SaveCollectionToFile(const QString& FileName) const;
    void LoadCollectionFromFile(const QString& FileName);

    // One check pass: what the 500 ms timer runs. Exceptions of the handler leave it.
    void CheckAlarms();

private:
    void restoreTimer();
    void setTimer(bool Enabled);
    void onTimer();

    TTavoAlarmItems FAlarms;
    bool FActive = false;
    bool FRunning = false;
    QTimer* FTimer;
    int64_t FLast;
    bool FTimerBusy = false;
    TTavoClock clock_;
};

}  // namespace vx::tasks
