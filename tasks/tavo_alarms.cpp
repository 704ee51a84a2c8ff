#include "tasks/tavo_alarms.h"

#include <QTimer>

#include <chrono>
#include <cmath>
#include <exception>

namespace vx::tasks {

using namespace vx::base;

namespace {

// The values the date routines can carry: years 1 to 9999.
constexpr double kFirstDay = -693593.0;
constexpr double kPastLastDay = 2958466.0;

bool isCalendarTime(TDateTime Time) {
    return std::isfinite(Time) && Time >= kFirstDay && Time < kPastLastDay;
}

qint64 fixedPeriodMs(TTavoTriggerKind Kind) {
    switch (Kind) {
        case tkEachSecond: return 1000;
        case tkEachMinute: return 60 * 1000;
        case tkEachHour: return 60 * 60 * 1000;
        case tkEachDay: return MSecsPerDay;
        case tkEachWeek: return 7 * MSecsPerDay;
        default: return 0;
    }
}

// The first due time after Now that whole steps from Time reach. An alarm that was several
// periods behind (a machine asleep, a handler that blocked the passes) has fired once for all of
// them; firing it again for every missed period would run the same work back to back. False when
// the calendar cannot carry the alarm that far.
bool firstDueAfter(TDateTime Time, TTavoTriggerKind Kind, TDateTime Now, TDateTime& Next) {
    if (!isCalendarTime(Time) || !isCalendarTime(Now)) return false;
    try {
        if (const qint64 period = fixedPeriodMs(Kind)) {
            Next = IncMilliSecond(Time, period);
            if (Next <= Now) {
                const qint64 behind = MilliSecondsBetween(Now, Time);
                Next = IncMilliSecond(Time, (behind / period + 1) * period);
                while (Next <= Now) Next = IncMilliSecond(Next, period);
            }
            return isCalendarTime(Next);
        }
        // Month by month: a day that the shorter month lacks stays clamped from then on.
        Next = Time;
        do {
            const TDateTime stepped = StepAlarmTime(Next, Kind);
            if (!(stepped > Next)) return false;
            Next = stepped;
        } while (Next <= Now);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TDateTime StepAlarmTime(TDateTime Time, TTavoTriggerKind Kind) {
    switch (Kind) {
        case tkOneShot: return Time;
        case tkEachMonth: return IncMonth(Time, 1);
        case tkEachYear: return IncMonth(Time, 12);
        default: return IncMilliSecond(Time, fixedPeriodMs(Kind));
    }
}

TTavoClock TTavoClock::System() {
    TTavoClock clock;
    clock.Ticks = [] {
        using namespace std::chrono;
        return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    clock.Now = [] { return vx::base::Now(); };
    return clock;
}

// ---- items and the collection

int TTavoAlarmItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void TTavoAlarmItem::Assign(const TTavoAlarmItem& Source) {
    Name = Source.Name;
    Time = Source.Time;
    Kind = Source.Kind;
    Active = Source.Active;
    Indicator = Source.Indicator;
}

TTavoAlarmItem* TTavoAlarmItems::Add() {
    items_.push_back(std::unique_ptr<TTavoAlarmItem>(new TTavoAlarmItem(this, nextId_++)));
    ++generation_;
    return items_.back().get();
}

TTavoAlarmItem* TTavoAlarmItems::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return items_[size_t(Index)].get();
}

void TTavoAlarmItems::SetItems(int Index, const TTavoAlarmItem& Source) {
    Items(Index)->Assign(Source);
}

void TTavoAlarmItems::remove(size_t Index) {
    std::unique_ptr<TTavoAlarmItem> item = std::move(items_[Index]);
    items_.erase(items_.begin() + std::ptrdiff_t(Index));
    item->collection_ = nullptr;
    if (holds_ > 0) removed_.push_back(std::move(item));
    ++generation_;
}

void TTavoAlarmItems::Delete(int Index) {
    Items(Index);  // refuses a position outside the list
    remove(size_t(Index));
}

void TTavoAlarmItems::Clear() {
    while (!items_.empty()) remove(items_.size() - 1);
    ++generation_;
}

TTavoAlarmItem* TTavoAlarmItems::FindID(int32_t Id) const {
    for (const auto& item : items_)
        if (item->id_ == Id) return item.get();
    return nullptr;
}

int TTavoAlarmItems::IndexOf(const TTavoAlarmItem* Item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Item) return int(i);
    return -1;
}

void TTavoAlarmItems::Assign(const TTavoAlarmItems& Source) {
    if (&Source == this) return;
    Clear();
    for (const auto& item : Source.items_) Add()->Assign(*item);
}

void TTavoAlarmItems::holdRemoved(bool Hold) {
    if (Hold) {
        ++holds_;
    } else if (--holds_ == 0) {
        removed_.clear();
    }
}

// ---- the component

TTavoAlarms::TTavoAlarms(QObject* AOwner, TTavoClock Clock)
    : QObject(AOwner), FTimer(new QTimer(this)), clock_(std::move(Clock)) {
    if (!clock_.Ticks || !clock_.Now) clock_ = TTavoClock::System();
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, &TTavoAlarms::onTimer);
    FLast = clock_.Ticks();
}

TTavoAlarms::~TTavoAlarms() = default;

bool TTavoAlarms::TimerEnabled() const { return FTimer->isActive(); }

void TTavoAlarms::setTimer(bool Enabled) {
    // Left alone when it already is so: restarting it would push the next pass back each time.
    if (Enabled && !FTimer->isActive()) FTimer->start();
    if (!Enabled && FTimer->isActive()) FTimer->stop();
}

void TTavoAlarms::restoreTimer() {
    FRunning = FActive && FAlarms.Count() > 0;
    setTimer(FRunning);
}

void TTavoAlarms::SetActive(bool Value) {
    FActive = Value;
    restoreTimer();
}

int32_t TTavoAlarms::Add(const QString& AName, TDateTime ATime, TTavoTriggerKind AKind,
                         bool AbActive) {
    TTavoAlarmItem* item = FAlarms.Add();
    item->Name = AName;
    item->Time = ATime;
    item->Kind = AKind;
    item->Active = AbActive;
    FRunning = FActive;
    setTimer(FRunning);
    return item->ID();
}

void TTavoAlarms::Delete(unsigned Idx) {
    if (Idx > unsigned(INT32_MAX)) throw EListError("List index out of bounds");
    try {
        FAlarms.Delete(int(Idx));
    } catch (...) {
        restoreTimer();
        throw;
    }
    restoreTimer();
}

bool TTavoAlarms::DeleteByID(int32_t ID) {
    TTavoAlarmItem* item = FAlarms.FindID(ID);
    if (item) FAlarms.Delete(FAlarms.IndexOf(item));
    restoreTimer();
    return item != nullptr;
}

bool TTavoAlarms::ToggleActive(int32_t ID, bool bActivate) {
    TTavoAlarmItem* item = FAlarms.FindID(ID);
    if (item) item->Active = bActivate;
    restoreTimer();
    return item != nullptr;
}

bool TTavoAlarms::ToggleActive(const QString& AName, bool bActivate) {
    const int32_t id = GetAlarmID(AName);
    return id != -1 && ToggleActive(id, bActivate);
}

int32_t TTavoAlarms::GetAlarmID(const QString& AName) {
    int32_t id = -1;
    for (int i = 0; i < FAlarms.Count(); ++i)
        if (FAlarms.Items(i)->Name.compare(AName, Qt::CaseInsensitive) == 0) {
            id = FAlarms.Items(i)->ID();
            break;
        }
    restoreTimer();
    return id;
}

int32_t TTavoAlarms::GetAlarmID(int idx) const {
    return idx >= 0 && idx < FAlarms.Count() ? FAlarms.Items(idx)->ID() : -1;
}

bool TTavoAlarms::GetAlarmActive(int32_t ID) {
    const TTavoAlarmItem* item = FAlarms.FindID(ID);
    restoreTimer();
    return item && item->Active;
}

bool TTavoAlarms::GetAlarmActive(const QString& AName) {
    const int32_t id = GetAlarmID(AName);
    return id != -1 && GetAlarmActive(id);
}

void TTavoAlarms::onTimer() {
    // The timer's event must not carry an exception into the event loop.
    try {
        CheckAlarms();
    } catch (const std::exception& error) {
        qWarning("Alarm: %s", error.what());
    } catch (...) {
        qWarning("Alarm: unknown error");
    }
}

void TTavoAlarms::CheckAlarms() {
    if (FTimerBusy) return;
    FTimerBusy = true;
    FAlarms.holdRemoved(true);
    struct PassEnd {
        TTavoAlarms* self;
        ~PassEnd() {
            self->FAlarms.holdRemoved(false);
            self->FTimerBusy = false;
        }
    } passEnd{this};

    if (FAlarms.Count() == 0) return;
    const uint32_t ticks = clock_.Ticks();
    const TDateTime now = clock_.Now();
    // Unsigned difference: the tick counter's wrap after 49.7 days does not stop the passes.
    if (uint32_t(ticks - uint32_t(FLast)) < 1000) return;
    FLast = ticks;

    // The alarm added last is checked first.
    for (int i = FAlarms.Count() - 1; i >= 0; --i) {
        TTavoAlarmItem* item = FAlarms.Items(i);
        if (!item->Active) continue;
        const TTavoTriggerKind kind = item->Kind;
        const TDateTime time = item->Time;
        if (!(now >= time)) continue;

        const uint64_t before = FAlarms.Generation();
        if (OnAlarm) OnAlarm(this, item, now);
        // The handler may have rebuilt the list: the item is found by itself, never by a
        // position that may now hold another alarm.
        const bool listChanged = FAlarms.Generation() != before;
        const int at = FAlarms.IndexOf(item);
        if (at >= 0) {
            if (kind == tkOneShot) {
                Delete(unsigned(at));
            } else {
                TDateTime next = 0;
                if (firstDueAfter(time, kind, now, next)) {
                    item->Time = next;
                } else {
                    // A time the calendar cannot move on would fire in every pass.
                    qWarning("Alarm %s cannot be moved past its time; switched off.",
                             qPrintable(item->Name));
                    item->Active = false;
                }
            }
        }
        // The other positions may hold other alarms now: they wait for the next pass, so none is
        // fired or moved twice and none added by the handler is passed over.
        if (listChanged) return;
    }
}

}  // namespace vx::tasks
