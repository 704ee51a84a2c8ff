#pragma once
// Window-less timers (TTavoSimpleTimer): light timer objects without owner or window of their
// own. All timers of a process share one handler object in the thread that made the first timer,
// which receives the Qt timer events and calls the right timer's event.
#include <QObject>
#include <QHash>
#include <cstdint>
#include <functional>
#include <memory>

namespace vx::base {

class TTavoSimpleTimer;
using TSimpleTimerEvent = std::function<void(TTavoSimpleTimer* Sender)>;

class TTavoSimpleTimer {
public:
    // Create: 1000 ms, no event. CreateEx: the given interval and event. Both start disabled.
    TTavoSimpleTimer();
    TTavoSimpleTimer(uint32_t Interval, TSimpleTimerEvent OnTimer);
    static std::unique_ptr<TTavoSimpleTimer> CreateEx(uint32_t Interval, TSimpleTimerEvent OnTimer);
    ~TTavoSimpleTimer();
    TTavoSimpleTimer(const TTavoSimpleTimer&) = delete;
    TTavoSimpleTimer& operator=(const TTavoSimpleTimer&) = delete;

    // Identifies this timer at the shared handler.
    quintptr Id() const { return reinterpret_cast<quintptr>(this); }

    bool Enabled() const { return fEnabled; }
    // True starts (restarts a running timer; nothing with interval 0), False stops.
    void SetEnabled(bool Value);
    uint32_t Interval() const { return fInterval; }
    // A running timer restarts with the new period; 0 pauses it (Enabled stays True).
    void SetInterval(uint32_t Value);
    bool AutoDisable() const { return fAutoDisable; }
    void SetAutoDisable(bool Value) { fAutoDisable = Value; }
    const TSimpleTimerEvent& OnTimer() const { return fOnTimer; }
    // Removing the event from a running timer pauses it; assigning one does not resume it.
    void SetOnTimer(TSimpleTimerEvent Value);

private:
    friend class TTavoSimpleTimerHandler;
    void start();
    void kill();
    void tick();

    bool fEnabled = false;
    uint32_t fInterval = 1000;
    bool fAutoDisable = false;
    TSimpleTimerEvent fOnTimer;
    int fSystemTimer = 0;  // Qt timer id at the handler; 0 = none
};

// The one handler of the process; exists while at least one timer exists.
class TTavoSimpleTimerHandler : public QObject {
public:
    static TTavoSimpleTimerHandler* Current();  // null when no timer exists
    static TTavoSimpleTimerHandler* AddTimer();
    static void RemoveTimer();
    uint32_t RefCount() const { return fRefCount; }

    int SetTimer(TTavoSimpleTimer* Timer, uint32_t Interval);  // 0 on failure
    void KillTimer(int SystemTimer);

protected:
    void timerEvent(QTimerEvent* Event) override;

private:
    TTavoSimpleTimerHandler() = default;
    uint32_t fRefCount = 0;
    int fDispatching = 0;
    QHash<int, TTavoSimpleTimer*> fTimers;
};

}  // namespace vx::base
